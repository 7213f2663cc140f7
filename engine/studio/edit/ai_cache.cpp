// The shoot's AI cache: people, moments, the couple and chapters, worked out from the whole
// shoot once and kept in the session until the shoot, its kind or its looked count changes.
#include "studio/studio.h"

namespace studio {

namespace {

const coverAnswers& standIn() {
  static const coverAnswers answers;
  return answers;
}

}  // namespace

const coverAnswers& Studio::coverParts() const { return cover ? *cover : standIn(); }

std::string Studio::shootKind() {
  if (!sess.kind.empty()) return sess.kind;
  if (sess.projectID.empty()) return "";
  auto record = library->Get(sess.projectID);
  return record ? record->kind : "";
}

bool Studio::aiCacheStale() {
  const peopleCache& c = sess.aiCache;
  // The shoot key changes whenever a shoot is opened, grows or is renumbered, which the counts
  // alone can miss.
  return !c.filled || c.shootKey != sess.shootKey || c.looked != sess.photoAI.looked ||
         c.people.inPhoto.size() != sess.shoot.size() || c.kind != shootKind();
}

void Studio::refreshAICache() {
  peopleCache c;
  const auto& shoot = sess.shoot;
  c.people = groupPeople(shoot);
  c.kind = shootKind();
  std::tie(c.moments, c.inMoments) = readMoments(shoot, c.kind);
  c.partners = coverParts().findCouple(c.people, c.kind, static_cast<int64_t>(shoot.size()));
  if (c.partners.known()) c.moments.Moments = withFaceMoments(c.moments.Moments);
  c.chapters.of.assign(shoot.size(), 0);
  if (sess.photoAI.looked > 0) {
    c.chapters = findChapters(shoot, c.moments.Kind, c.partners, c.people, c.inMoments, learnedChapterOrder());
  }
  c.moments.Chapters = c.chapters.list;
  c.looked = sess.photoAI.looked;
  c.shootKey = sess.shootKey;
  c.filled = true;
  sess.aiCache = std::move(c);
}

const peopleFound& Studio::people() {
  if (aiCacheStale()) refreshAICache();
  return sess.aiCache.people;
}

const peopleCache& Studio::moments() {
  if (aiCacheStale()) refreshAICache();
  return sess.aiCache;
}

const chaptersFound& Studio::chapters() {
  if (aiCacheStale()) refreshAICache();
  return sess.aiCache.chapters;
}

studio::couple Studio::couple() {
  if (aiCacheStale()) refreshAICache();
  return sess.aiCache.partners;
}

}  // namespace studio

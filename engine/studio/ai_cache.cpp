// The shoot's AI cache: people, moments, the couple and chapters, worked out from the whole
// shoot once and kept in the session until the shoot, its kind or its looked count changes.
#include <functional>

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

namespace {

// The cache was made for another shoot, kind or looked count than the session's.
bool madeForAnother(const peopleCache& c, const session& sess, const std::string& kind) {
  // The shoot key changes whenever a shoot is opened, grows or is renumbered, which the counts
  // alone can miss.
  return !c.filled || c.shootKey != sess.shootKey || c.looked != sess.photoAI.looked ||
         c.people.inPhoto.size() != sess.shoot.size() || c.kind != kind;
}

// The cache made from a shoot; pure over its arguments and the files it reads.
peopleCache madeFrom(const std::vector<photo::Photo>& shoot, const std::string& kind, int64_t looked,
                     const std::string& shootKey, const coverAnswers& cover,
                     const std::function<std::vector<std::string>()>& learnedOrder) {
  peopleCache c;
  c.people = groupPeople(shoot);
  c.kind = kind;
  std::tie(c.moments, c.inMoments) = readMoments(shoot, c.kind);
  c.partners = cover.findCouple(c.people, c.kind, static_cast<int64_t>(shoot.size()));
  if (c.partners.known()) c.moments.Moments = withFaceMoments(c.moments.Moments);
  c.chapters.of.assign(shoot.size(), 0);
  if (looked > 0) {
    c.chapters = findChapters(shoot, c.moments.Kind, c.partners, c.people, c.inMoments, learnedOrder());
  }
  c.moments.Chapters = c.chapters.list;
  c.looked = looked;
  c.shootKey = shootKey;
  c.filled = true;
  return c;
}

}  // namespace

bool Studio::aiCacheStale() { return madeForAnother(sess.aiCache, sess, shootKind()); }

void Studio::refreshAICache() {
  sess.aiCache = madeFrom(sess.shoot, shootKind(), sess.photoAI.looked, sess.shootKey, coverParts(),
                          [this] { return learnedChapterOrder(); });
}

void Studio::warmAICache() {
  std::lock_guard making(aiCacheMu);
  std::vector<photo::Photo> shoot;
  std::string kind, key;
  int64_t looked = 0;
  {
    std::lock_guard lock(mu);
    if (!aiCacheStale()) return;
    shoot = sess.shoot;
    kind = shootKind();
    key = sess.shootKey;
    looked = sess.photoAI.looked;
  }
  peopleCache c = madeFrom(shoot, kind, looked, key, coverParts(), [this] { return learnedChapterOrder(); });
  std::lock_guard lock(mu);
  // A cache made meanwhile under the lock (with a newer chapter order, say) stays; a shoot that
  // changed meanwhile is the next reader's to make the cache for.
  if (aiCacheStale() && !madeForAnother(c, sess, shootKind())) sess.aiCache = std::move(c);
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

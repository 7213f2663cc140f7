// The shoot's AI cache: people, moments, the couple and chapters, worked out from the whole
// shoot once and kept in the session until the shoot, its kind or its looked count changes.
#include <tuple>

#include "studio/edit/context.h"

namespace studio {

namespace {

const coverAnswers& standIn() {
  static const coverAnswers answers;
  return answers;
}

const peopleCache& freshCache(session& sess, const editContext& ctx) {
  if (aiCacheStale(sess, ctx)) refreshAICache(sess, ctx);
  return sess.aiCache;
}

}  // namespace

const coverAnswers& editContext::coverParts() const { return cover ? *cover : standIn(); }

std::string shootKind(const session& sess, const editContext& ctx) {
  if (!sess.kind.empty()) return sess.kind;
  if (sess.projectID.empty() || !ctx.record) return "";
  return ctx.record->kind;
}

bool aiCacheStale(const session& sess, const editContext& ctx) {
  const peopleCache& c = sess.aiCache;
  // The shoot key changes whenever a shoot is opened, grows or is renumbered, which the counts
  // alone can miss.
  return !c.filled || c.shootKey != sess.shootKey || c.looked != sess.photoAI.looked ||
         c.people.inPhoto.size() != sess.shoot.size() || c.kind != shootKind(sess, ctx);
}

void refreshAICache(session& sess, const editContext& ctx) {
  peopleCache c;
  const auto& shoot = sess.shoot;
  c.people = groupPeople(shoot);
  c.kind = shootKind(sess, ctx);
  std::tie(c.moments, c.inMoments) = readMoments(shoot, c.kind);
  c.partners = ctx.coverParts().findCouple(c.people, c.kind, static_cast<int64_t>(shoot.size()));
  if (c.partners.known()) c.moments.Moments = withFaceMoments(c.moments.Moments);
  c.chapters.of.assign(shoot.size(), 0);
  if (sess.photoAI.looked > 0) {
    const std::vector<std::string> order = ctx.chapterOrder ? ctx.chapterOrder() : std::vector<std::string>{};
    c.chapters = findChapters(shoot, c.moments.Kind, c.partners, c.people, c.inMoments, order);
  }
  c.moments.Chapters = c.chapters.list;
  c.looked = sess.photoAI.looked;
  c.shootKey = sess.shootKey;
  c.filled = true;
  sess.aiCache = std::move(c);
}

const peopleFound& people(session& sess, const editContext& ctx) { return freshCache(sess, ctx).people; }

const peopleCache& moments(session& sess, const editContext& ctx) { return freshCache(sess, ctx); }

const chaptersFound& chapters(session& sess, const editContext& ctx) { return freshCache(sess, ctx).chapters; }

}  // namespace studio

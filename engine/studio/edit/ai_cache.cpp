// The shoot's AI cache: people, moments, the couple and chapters, worked out from the whole
// shoot once and kept in the session until the shoot, its kind or its looked count changes.
#include <optional>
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

namespace {

// The cache was made for another shoot, kind or looked count than the session's.
bool madeForAnother(const peopleCache& c, const session& sess, const std::string& kind) {
  // The shoot key changes whenever a shoot is opened, grows or is renumbered, which the counts
  // alone can miss.
  return !c.filled || c.shootKey != sess.shootKey || c.looked != sess.photoAI.looked ||
         c.people.inPhoto.size() != sess.shoot.size() || c.kind != kind;
}

// Pure over its arguments and the files the context reads: no session is touched.
peopleCache madeFrom(const std::vector<photo::Photo>& shoot, const std::string& kind, int64_t looked,
                     const std::string& shootKey, const editContext& ctx) {
  peopleCache c;
  c.people = groupPeople(shoot);
  c.kind = kind;
  std::tie(c.moments, c.inMoments) = readMoments(shoot, c.kind);
  c.partners = ctx.coverParts().findCouple(c.people, c.kind, static_cast<int64_t>(shoot.size()));
  if (c.partners.known()) c.moments.Moments = withFaceMoments(c.moments.Moments);
  c.chapters.of.assign(shoot.size(), 0);
  if (looked > 0) {
    const std::vector<std::string> order = ctx.chapterOrder ? ctx.chapterOrder() : std::vector<std::string>{};
    c.chapters = findChapters(shoot, c.moments.Kind, c.partners, c.people, c.inMoments, order);
  }
  c.moments.Chapters = c.chapters.list;
  c.looked = looked;
  c.shootKey = shootKey;
  c.filled = true;
  return c;
}

}  // namespace

bool aiCacheStale(const session& sess, const editContext& ctx) {
  return madeForAnother(sess.aiCache, sess, shootKind(sess, ctx));
}

void refreshAICache(session& sess, const editContext& ctx) {
  sess.aiCache = madeFrom(sess.shoot, shootKind(sess, ctx), sess.photoAI.looked, sess.shootKey, ctx);
}

std::optional<aiCacheSource> staleAICacheSource(const session& sess, const editContext& ctx) {
  if (!aiCacheStale(sess, ctx)) return std::nullopt;
  return aiCacheSource{sess.shoot, shootKind(sess, ctx), sess.shootKey, sess.photoAI.looked};
}

peopleCache makeAICache(const aiCacheSource& from, const editContext& ctx) {
  return madeFrom(from.shoot, from.kind, from.looked, from.shootKey, ctx);
}

void putAICache(session& sess, const editContext& ctx, peopleCache made) {
  // A cache made meanwhile under the lock (with a newer chapter order, say) stays; a shoot that
  // changed meanwhile is the next reader's to make the cache for.
  const std::string kind = shootKind(sess, ctx);
  if (madeForAnother(sess.aiCache, sess, kind) && !madeForAnother(made, sess, kind)) sess.aiCache = std::move(made);
}

const peopleFound& people(session& sess, const editContext& ctx) { return freshCache(sess, ctx).people; }

const peopleCache& moments(session& sess, const editContext& ctx) { return freshCache(sess, ctx); }

const chaptersFound& chapters(session& sess, const editContext& ctx) { return freshCache(sess, ctx).chapters; }

}  // namespace studio

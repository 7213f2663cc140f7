#pragma once
// What album operations read beyond the open session: the open album's library record as it stands
// now, the cover engine's answers and the chapter order the photographer taught. The service makes
// one for each operation that needs it; the edit layer keeps none of it.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "pick/pick.h"
#include "projects/projects.h"
#include "studio/edit/analysis.h"
#include "studio/edit/session.h"

namespace studio {

struct editContext {
  // The open album's library record; none for a folder without one.
  std::optional<projects::Project> record;
  // What the cover engine tells the shoot's analysis; none: the default answers (the real couple).
  const coverAnswers* cover = nullptr;
  // The side chapter kinds in the order the photographer taught; read only when chapters are
  // worked out. None: no order was taught.
  std::function<std::vector<std::string>()> chapterOrder;

  // The cover engine's answers, or the default ones.
  const coverAnswers& coverParts() const;
};

// ---- the shoot's AI cache (studio/edit/ai_cache.cpp); the caller holds the album lock ----
// The session's shoot kind, else the library record's; empty when neither.
std::string shootKind(const session& sess, const editContext& ctx);
// The cache was never filled, or the shoot, its kind or its looked count changed since.
bool aiCacheStale(const session& sess, const editContext& ctx);
// Remakes the cache from the open shoot.
void refreshAICache(session& sess, const editContext& ctx);
// What the AI cache is made from, copied out of the session so that the cache can be made while
// the album is free for other requests.
struct aiCacheSource {
  std::vector<photo::Photo> shoot;
  std::string kind;
  std::string shootKey;
  int64_t looked = 0;
};
// What a stale cache is made from; none when the cache is up to date.
std::optional<aiCacheSource> staleAICacheSource(const session& sess, const editContext& ctx);
// The cache made from the copy. It reads no session: the album lock need not be held, but the
// context's record must not change while it runs.
peopleCache makeAICache(const aiCacheSource& from, const editContext& ctx);
// Puts a cache made from a copy in place, when the session's own is stale and the copy's shoot,
// kind and looked count are still the session's; otherwise the made cache is dropped.
void putAICache(session& sess, const editContext& ctx, peopleCache made);
// The readers refresh a stale cache first.
const peopleFound& people(session& sess, const editContext& ctx);
// The moments view with the couple's moments and chapters, and each photo's moment.
const peopleCache& moments(session& sess, const editContext& ctx);
const chaptersFound& chapters(session& sess, const editContext& ctx);

// ---- what the AI cache tells the album builder (studio/edit/who_and_moments.cpp) ----
// One entry per photo of the open shoot: 0 nobody of note, 1 one of the couple, 2 other people;
// empty when nothing is known.
pick::WhoList whoIsIn(session& sess, const editContext& ctx);
// The moment word of each photo of the open shoot ("" for none); empty when nothing is known.
std::vector<std::string> momentOfEach(session& sess, const editContext& ctx);
// The side chapter kinds in the order their spreads now stand in the open album.
std::vector<std::string> albumChapterKinds(session& sess, const editContext& ctx);

}  // namespace studio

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
  // What the cover engine tells the shoot's analysis; none: the stand-in, knowing no couple.
  const coverAnswers* cover = nullptr;
  // The side chapter kinds in the order the photographer taught; read only when chapters are
  // worked out. None: no order was taught.
  std::function<std::vector<std::string>()> chapterOrder;

  // The cover engine's answers, or the stand-in's.
  const coverAnswers& coverParts() const;
};

// ---- the shoot's AI cache (studio/edit/ai_cache.cpp); the caller holds the album lock ----
// The session's shoot kind, else the library record's; empty when neither.
std::string shootKind(const session& sess, const editContext& ctx);
// The cache was never filled, or the shoot, its kind or its looked count changed since.
bool aiCacheStale(const session& sess, const editContext& ctx);
// Remakes the cache from the open shoot.
void refreshAICache(session& sess, const editContext& ctx);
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

#pragma once
// Every design a spread could take, shown on that very spread before the photographer picks one.
// Each preview is the design really applied to the open album, as choosing it would, and taken
// back before the next. The caller holds the album lock and has checked the index.
#include <cstdint>
#include <map>
#include <string>

#include "album/album.h"
#include "covers/cover_title.h"
#include "studio/edit/context.h"
#include "studio/edit/session.h"

namespace studio {

// Design or look id → the spread as it would make it. For a cover: each featured design, "made"
// (the cover's own design started afresh) and "own" (a spread carrying only the colour the
// cover's catalogue design would take by itself). For a full spread: each finish and paper look
// that can be applied to it, as applying it leaves the spread. Opening and closing pages have none. A design that fails, or
// throws, is left out; the album, the spread's layout options and the cover's names and date are
// as they were afterwards, apart from the marks of what the cover's designs wrote (`fillWrote`).
std::map<std::string, album::Spread> designPreviews(session& sess, const editContext& ctx, int64_t index,
                                                    const covers::measurer& m = covers::fontMeasurer());

}  // namespace studio

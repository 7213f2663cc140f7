#pragma once
// Every design a spread could take, shown on that very spread before the photographer picks one.
// Each preview is the design really applied to the open album, as choosing it would, and taken
// back before the next. The caller holds the album lock and has checked the index.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "album/album.h"
#include "core/error.h"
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

// The previews of the named designs alone, for a photographer looking beyond the featured ones:
// each id the spread can take (catalogue designs and classic looks on a cover, the finishes and
// paper looks on a full spread) that succeeds, drawn as above; never "made" or "own". An id that
// names none of these fails the whole call before anything is drawn.
core::Result<std::map<std::string, album::Spread>> designPreviews(session& sess, const editContext& ctx, int64_t index,
                                                                  const std::vector<std::string>& only,
                                                                  const covers::measurer& m = covers::fontMeasurer());

}  // namespace studio

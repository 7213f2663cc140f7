#pragma once
// One page of a spread shuffled alone, and the shuffle button's walk over pairs of page options.
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "studio/edit/session.h"

namespace studio {

// Steps through the options of one page's photos, the other page left as it is.
core::Status shufflePage(session& sess, int64_t spread, std::string_view page, int64_t step);

// Walks pairs of page options on a spread whose pages show different scenes; false when the
// spread is not one for it.
bool shuffleBothPages(session& sess, int64_t spread, int64_t step);

// The photo ids on the page, ascending, and copies of the boxes on the other page.
core::Result<std::pair<std::vector<int64_t>, std::vector<album::PhotoBox>>> splitByPage(
    const session& sess, int64_t spread, std::string_view page);

// The page's options for those photos, asked of the engine once.
pageShuffle& pageOptions(session& sess, int64_t spread, std::string_view page, const std::vector<int64_t>& ids);

}  // namespace studio

#pragma once
// Photos dropped onto a spread, sent to another spread or page, and moved to the other page of
// their spread. Each lays out only what it has to and keeps the photographer's hand work.
#include <cstdint>
#include <string_view>
#include <vector>

#include "studio/edit/session.h"

namespace studio {

// Drops a photo at a point, in the reading order the point gives.
core::Status addArranged(session& sess, int64_t spread, int64_t photo, double x, double y);

// Copies of the boxes of those photos, in the order given; photos not on the spread are skipped.
std::vector<album::PhotoBox> boxesOf(const session& sess, int64_t spread, const std::vector<int64_t>& ids);

// Photos sent onto a page of another spread, or moved there plainly.
core::Status sendPhotosOnto(session& sess, int64_t from, const std::vector<int64_t>& ids, int64_t to,
                            std::string_view page);

core::Status moveToPage(session& sess, int64_t spread, int64_t photo, std::string_view page);

}  // namespace studio

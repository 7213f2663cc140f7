#pragma once
// Frames drawn on a spread and saved layouts laid on it, and words for counted things in their
// refusals.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "studio/edit/session.h"

namespace studio {

struct myDesign;

// The singular text when the count is 1, else the plural one.
std::string plural(int64_t count, std::string_view singular, std::string_view pluralText);

// The spread's empty frames become the areas drawn (tiny ones dropped, the rest kept on the
// spread); any frame kept makes the spread a drawn, custom one.
void setSlots(session& sess, int64_t spread, const std::vector<album::Area>& areas);

// Puts the photos into the empty frames from `slot` on, wrapping round.
core::Status fillSlots(session& sess, int64_t spread, const std::vector<int64_t>& ids, int64_t slot);

// Lays the saved layout's frames on the spread and fits the spread's photos into them.
core::Status useLayout(session& sess, int64_t spread, const myDesign& layout);

// Matches photos to frames (in inches) by shape, the most elongated photos choosing first;
// gives their boxes in that order and the frames left empty in their own order.
std::pair<std::vector<album::PhotoBox>, std::vector<album::Area>> fillFrames(
    const session& sess, const std::vector<album::Area>& frames, const std::vector<int64_t>& ids);

// The spread's own page gaps become the gaps measured between what was drawn on it.
void gapsAsDrawn(session& sess, int64_t spread);

}  // namespace studio

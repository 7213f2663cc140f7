#pragma once
// The shuffle button and the page switches: stepping a spread, or one page of it, through its
// layout options until the look really changes. A spread printed edge to edge skips the styles
// that leave paper round the photos, and pages filled with photos stay filled with their gap.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "album/album.h"
#include "studio/edit/session.h"

namespace studio {

// The styles that leave paper round the photos, which a bleeding spread skips.
bool keepsOnPaper(std::string_view style);

// Copies of the boxes whose centre lies on the page ("left", else the right page); none when a
// box crosses the fold.
std::optional<std::vector<album::PhotoBox>> boxesOnPage(const std::vector<album::PhotoBox>& boxes,
                                                        std::string_view page, double fold);

// The boxes (not empty) reach the area's edges within 0.05 inch and cover it but for their gaps.
bool fills(const std::vector<album::PhotoBox>& boxes, double x, double y, double w, double h, double gap);

// Only that page's entry; empty when the page is not filled.
std::vector<filledPage> filledOnly(const std::vector<filledPage>& filled, std::string_view page);

// Every photo of b has the same area in a within 0.01 inch, and they hold as many boxes.
bool sameAreas(const std::vector<album::PhotoBox>& a, const std::vector<album::PhotoBox>& b);

// Every photo of b stands where it stands in a within 3 % of the page height h and 2 degrees.
bool looksAlike(const std::vector<album::PhotoBox>& a, const std::vector<album::PhotoBox>& b, double h);

// The key of one page's options, "3 left [4 7 9]", and of the pair walk, "3 both [4 7] [9 12]".
std::string pageKey(int64_t spread, std::string_view page, const std::vector<int64_t>& ids);
std::string bothKey(int64_t spread, const std::vector<int64_t>& left, const std::vector<int64_t>& right);

std::vector<filledPage> filledPages(const session& sess, int64_t spread);

// Fills those pages again with the gaps they had.
void fillPages(session& sess, int64_t spread, const std::vector<filledPage>& filled);

// Those pages are still filled, each with its gap within 0.02 inch.
bool fillHeld(const session& sess, int64_t spread, const std::vector<filledPage>& filled);

// The spread's photos run off the paper's edge.
bool bleeds(const session& sess, int64_t spread);

// Steps through the spread's options until one looks different; puts the spread back when
// none of 16 does.
void shuffle(session& sess, int64_t spread, int64_t step);

// The option the spread's cache shows; an empty one when there is none.
spread::Option optionShownOn(const session& sess, int64_t spread);

}  // namespace studio

#pragma once
// Fitting selected photo boxes into the space they span: the selection is cut in two along the
// widest clear line between its boxes, the space is cut the same way, and each half is fitted
// into its part, so every box keeps its place in the arrangement and neighbours keep one gap.
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "album/album.h"
#include "studio/edit/refusals.h"

namespace studio {

struct session;

// The smallest area holding every box; the boxes must not be empty.
album::Area around(const std::vector<album::PhotoBox>& boxes);

// The group and every other box that overlaps its growing bounding area by more than 0.01
// square inch, and that area.
std::pair<std::vector<album::PhotoBox>, album::Area> takeIn(const std::vector<album::PhotoBox>& group,
                                                            const std::vector<album::PhotoBox>& others);

// A straight cut between boxes: across x the halves stand side by side, across y one above the
// other.
struct boxCut {
  std::vector<album::PhotoBox> first;
  std::vector<album::PhotoBox> second;
  bool acrossX = true;
  bool found = false;
};

// The cut along the widest clear line (overlaps of up to 0.15 inch are cut through); on equal
// gaps the cut across x and the earlier position win.
boxCut cutBetween(const std::vector<album::PhotoBox>& boxes);

// The length the first half gets of `length`: in proportion to the halves' sizes, or in even
// mode so that every cell along the direction gets the same length.
double firstShare(const std::vector<album::PhotoBox>& first, const std::vector<album::PhotoBox>& second,
                  bool acrossX, bool even, double length, double gap);

// How many cells the boxes make along the direction (a row of three: 3 across x, 1 across y).
int64_t cells(const std::vector<album::PhotoBox>& boxes, bool acrossX);

// The gap the boxes keep now: the upper median of the gaps of their cuts, at most 3 inches;
// the fallback when they have no cut.
double gapNow(const std::vector<album::PhotoBox>& boxes, double fallback);

// The boxes' bounding area mapped linearly onto the space.
std::vector<album::PhotoBox> stretchInto(const std::vector<album::PhotoBox>& boxes, const album::Area& space);

// The boxes fitted into the space with the gap between neighbours.
std::vector<album::PhotoBox> splitInto(const std::vector<album::PhotoBox>& boxes, bool even, const album::Area& space,
                                       double gap);

// An edit that repeats while the user drags: the first call stores the undo step, the calls that
// continue it only count as edits.
void rememberOrCount(session& sess, bool continuing, std::string_view label);

core::Status spaceSelected(session& sess, int64_t spread, const std::vector<int64_t>& ids, std::optional<double> gap,
                           bool even);

core::Status fillSpace(session& sess, int64_t spread, const std::vector<int64_t>& ids, std::optional<double> gap);

// Gives the boxes of those photos their new areas, cut to them again.
void putAreas(session& sess, int64_t spread, const std::map<int64_t, album::Area>& areas);

}  // namespace studio

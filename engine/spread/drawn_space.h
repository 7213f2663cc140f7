#pragma once
// Respacing a layout the photographer drew by hand: a set of rectangles with no slicing tree
// behind it. Edges facing a neighbour across a gap move so the gap takes its new width, centred
// where the old one was; edges that lay on the old margin follow the new margin.
#include <utility>
#include <vector>

#include "album/album.h"

namespace spread {

// One rectangle's edges while it is respaced.
struct drawnSides {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;
};

// The gaps drawn on each page.
struct DrawnGapsResult {
  bool leftHas = false;    // the left page has at least one gap
  bool rightHas = false;   // the right page has at least one gap
  double leftGap = 0;      // median gap of the left page, 0 when none
  double rightGap = 0;     // median gap of the right page, 0 when none

  bool operator==(const DrawnGapsResult&) const = default;
};

// The rectangles moved from the old spacing to the new one; same count and order.
std::vector<album::Area> RespaceDrawn(const album::Spec& oldSpec, const std::vector<album::Area>& rects,
                                      const album::Spec& newSpec);
// The median gap actually drawn on each page.
DrawnGapsResult DrawnGaps(const album::Spec& spec, const std::vector<album::Area>& rects);
// Whether each page (left, right) has a gap that respacing would move.
std::pair<bool, bool> DrawnGapsMovePages(const album::Spec& spec, const std::vector<album::Area>& rects);

}  // namespace spread

#pragma once

// Recovering the slicing tree behind rectangles already on a page, so that the same arrangement
// can be fitted again with other margins or gaps.

#include <array>
#include <utility>
#include <vector>

#include "layout/tree.h"

namespace layout {

// The tree whose leaves carry the position of their rectangle in rects, or none when no
// sequence of straight full-length cuts separates the rectangles. Measures stay 0.
TreePtr TreeFromRects(const std::vector<Rect>& rects);

// One way to cut a set of rectangles in two: (first part, second part) as indexes.
using Cut = std::pair<std::vector<size_t>, std::vector<size_t>>;

TreePtr treeOf(const std::vector<Rect>& rects, const std::vector<size_t>& indexes, double tolerance);
TreePtr join(Split letter, const std::vector<Rect>& rects, const std::vector<size_t>& first,
             const std::vector<size_t>& second, double tolerance);
std::vector<Cut> cuts(const std::vector<Rect>& rects, const std::vector<size_t>& indexes, bool stacked,
                      double tolerance);
bool spansAcross(bool stacked, const Rect& part, const Rect& whole, double tolerance);
Rect bounds(const std::vector<Rect>& rects, const std::vector<size_t>& indexes);

}  // namespace layout

#include "layout/rebuild.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace layout {

namespace {
// The answers already worked out in one pass, by the exact index sequence asked (the sequence,
// not just the set, so that ties in position break as they would without the memo). A set of
// boxes is met again and again down different cut orders; without this a page with no tree
// costs time exponential in its boxes.
using Memo = std::map<std::vector<size_t>, TreePtr>;

TreePtr treeIn(const std::vector<Rect>& rects, const std::vector<size_t>& indexes, double tolerance, Memo& memo);

TreePtr joinIn(Split letter, const std::vector<Rect>& rects, const std::vector<size_t>& first,
               const std::vector<size_t>& second, double tolerance, Memo& memo) {
  auto a = treeIn(rects, first, tolerance, memo);
  if (!a) return nullptr;
  auto b = treeIn(rects, second, tolerance, memo);
  if (!b) return nullptr;
  // A node stands for one set of boxes and a tree holds each set once, so parts taken from the
  // memo are never shared within one answer.
  return NodeOf(letter, std::move(a), std::move(b));
}

TreePtr treeIn(const std::vector<Rect>& rects, const std::vector<size_t>& indexes, double tolerance, Memo& memo) {
  if (indexes.empty()) return nullptr;
  if (indexes.size() == 1) return LeafOf(int64_t(indexes[0]));
  if (auto it = memo.find(indexes); it != memo.end()) return it->second;
  TreePtr found;
  for (Split letter : {SideBySide, Stacked}) {
    for (const auto& [first, second] : cuts(rects, indexes, letter == Stacked, tolerance)) {
      if ((found = joinIn(letter, rects, first, second, tolerance, memo))) break;
    }
    if (found) break;
  }
  memo.emplace(indexes, found);
  return found;
}
}  // namespace

TreePtr TreeFromRects(const std::vector<Rect>& rects) {
  std::vector<size_t> all(rects.size());
  for (size_t i = 0; i < all.size(); ++i) all[i] = i;
  // Exact boxes first; then boxes nudged by hand, whose edges are off by a little.
  if (auto t = treeOf(rects, all, 1e-6)) return t;
  return treeOf(rects, all, 0.15);
}

TreePtr treeOf(const std::vector<Rect>& rects, const std::vector<size_t>& indexes, double tolerance) {
  Memo memo;
  return treeIn(rects, indexes, tolerance, memo);
}

TreePtr join(Split letter, const std::vector<Rect>& rects, const std::vector<size_t>& first,
             const std::vector<size_t>& second, double tolerance) {
  Memo memo;
  return joinIn(letter, rects, first, second, tolerance, memo);
}
std::vector<Cut> cuts(const std::vector<Rect>& rects, const std::vector<size_t>& indexes, bool stacked,
                      double tolerance) {
  auto start = [&](size_t i) { return stacked ? rects[i].Y : rects[i].X; };
  auto end = [&](size_t i) { return stacked ? rects[i].Y + rects[i].Height : rects[i].X + rects[i].Width; };
  std::vector<size_t> order = indexes;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return start(a) < start(b); });
  const Rect whole = bounds(rects, order);

  std::vector<Cut> out;
  double reach = -std::numeric_limits<double>::infinity();
  for (size_t i = 0; i + 1 < order.size(); ++i) {
    reach = std::max(reach, end(order[i]));
    if (!(reach <= start(order[i + 1]) + 1e-6)) continue;
    std::vector<size_t> first(order.begin(), order.begin() + std::ptrdiff_t(i) + 1);
    std::vector<size_t> second(order.begin() + std::ptrdiff_t(i) + 1, order.end());
    if (spansAcross(stacked, bounds(rects, first), whole, tolerance) &&
        spansAcross(stacked, bounds(rects, second), whole, tolerance)) {
      out.emplace_back(std::move(first), std::move(second));
    }
  }
  return out;
}

bool spansAcross(bool stacked, const Rect& part, const Rect& whole, double tolerance) {
  if (stacked) {
    return std::abs(part.X - whole.X) <= tolerance &&
           std::abs((part.X + part.Width) - (whole.X + whole.Width)) <= tolerance;
  }
  return std::abs(part.Y - whole.Y) <= tolerance &&
         std::abs((part.Y + part.Height) - (whole.Y + whole.Height)) <= tolerance;
}

Rect bounds(const std::vector<Rect>& rects, const std::vector<size_t>& indexes) {
  const double inf = std::numeric_limits<double>::infinity();
  double x0 = inf, y0 = inf, x1 = -inf, y1 = -inf;
  for (size_t i : indexes) {
    x0 = std::min(x0, rects[i].X);
    y0 = std::min(y0, rects[i].Y);
    x1 = std::max(x1, rects[i].X + rects[i].Width);
    y1 = std::max(y1, rects[i].Y + rects[i].Height);
  }
  return Rect{x0, y0, x1 - x0, y1 - y0};
}

}  // namespace layout

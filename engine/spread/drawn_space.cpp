#include "spread/drawn_space.h"

#include <algorithm>
#include <cmath>

#include "spread/pages.h"

namespace spread {
namespace {

constexpr double kOverlap = 0.1;    // shared length that makes two rectangles neighbours
constexpr double kTouch = 0.05;     // overlap still counted as touching; closeness to a margin
constexpr double kReachMore = 0.3;  // how much wider than the gap a drawn gap may be
constexpr double kSmallest = 0.3;   // no respaced rectangle gets a side shorter than this
constexpr double kLongestGap = 1;   // drawn gaps from this wide on are space, not gaps

double rightEdge(const album::Area& a) { return a.x + a.width; }
double bottomEdge(const album::Area& a) { return a.y + a.height; }

bool onRightPage(const album::Area& a, const album::Spec& spec) {
  return a.x + 0.5 * a.width >= spec.pageWidth;
}

bool sideBySide(const album::Area& a, const album::Area& b) {
  return std::min(bottomEdge(a), bottomEdge(b)) - std::max(a.y, b.y) > kOverlap;
}

bool oneAboveOther(const album::Area& a, const album::Area& b) {
  return std::min(rightEdge(a), rightEdge(b)) - std::max(a.x, b.x) > kOverlap;
}

// The gaps of the left and right page.
std::pair<double, double> gapsOf(const album::Spec& spec) { return {spec.gap, rightPage(spec).second}; }

bool facing(double d, double reach) { return d > -kTouch && d < reach; }

}  // namespace

std::vector<album::Area> RespaceDrawn(const album::Spec& oldSpec, const std::vector<album::Area>& rects,
                                      const album::Spec& newSpec) {
  const PageAreas oldAreas = pageAreas(oldSpec), newAreas = pageAreas(newSpec);
  const auto [oldLeftGap, oldRightGap] = gapsOf(oldSpec);
  const auto [newLeftGap, newRightGap] = gapsOf(newSpec);

  std::vector<album::Area> out;
  out.reserve(rects.size());
  for (size_t i = 0; i < rects.size(); i++) {
    const album::Area& a = rects[i];
    const bool right = onRightPage(a, oldSpec);
    const double reach = (right ? oldRightGap : oldLeftGap) + kReachMore;
    const double gap = right ? newRightGap : newLeftGap;
    drawnSides s{a.x, a.y, rightEdge(a), bottomEdge(a)};
    bool setLeft = false, setTop = false, setRight = false, setBottom = false;

    // Both rectangles of a pair move from the same midline, so the pair ends exactly the new
    // gap apart; sides are always measured on the rectangles as given, never as moved.
    for (size_t j = 0; j < rects.size(); j++) {
      if (j == i) continue;
      const album::Area& b = rects[j];
      if (sideBySide(a, b)) {
        if (facing(b.x - rightEdge(a), reach)) {
          s.right = (rightEdge(a) + b.x) / 2 - gap / 2;
          setRight = true;
        }
        if (facing(a.x - rightEdge(b), reach)) {
          s.left = (a.x + rightEdge(b)) / 2 + gap / 2;
          setLeft = true;
        }
      }
      if (oneAboveOther(a, b)) {
        if (facing(b.y - bottomEdge(a), reach)) {
          s.bottom = (bottomEdge(a) + b.y) / 2 - gap / 2;
          setBottom = true;
        }
        if (facing(a.y - bottomEdge(b), reach)) {
          s.top = (a.y + bottomEdge(b)) / 2 + gap / 2;
          setTop = true;
        }
      }
    }

    // Sides that lay on the old margin follow it to the new one.
    const pageArea& was = right ? oldAreas.right : oldAreas.left;
    const pageArea& now = right ? newAreas.right : newAreas.left;
    auto follow = [](bool set, double& side, double edge, double oldEdge, double newEdge) {
      if (!set && std::abs(edge - oldEdge) < kTouch) side = newEdge;
    };
    follow(setLeft, s.left, a.x, was.x, now.x);
    follow(setTop, s.top, a.y, was.y, now.y);
    follow(setRight, s.right, rightEdge(a), was.x + was.space.width, now.x + now.space.width);
    follow(setBottom, s.bottom, bottomEdge(a), was.y + was.space.height, now.y + now.space.height);

    out.push_back({s.left, s.top, std::max(kSmallest, s.right - s.left),
                   std::max(kSmallest, s.bottom - s.top)});
  }
  return out;
}

DrawnGapsResult DrawnGaps(const album::Spec& spec, const std::vector<album::Area>& rects) {
  std::vector<double> left, right;
  for (size_t i = 0; i < rects.size(); i++) {
    const album::Area& a = rects[i];
    std::vector<double>& gaps = onRightPage(a, spec) ? right : left;
    for (size_t j = 0; j < rects.size(); j++) {
      if (j == i) continue;
      const album::Area& b = rects[j];
      // Only the gaps to the right of and below a rectangle, so each pair counts once.
      if (sideBySide(a, b)) {
        double d = b.x - rightEdge(a);
        if (d > -kTouch && d < kLongestGap) gaps.push_back(std::max(d, 0.0));
      }
      if (oneAboveOther(a, b)) {
        double d = b.y - bottomEdge(a);
        if (d > -kTouch && d < kLongestGap) gaps.push_back(std::max(d, 0.0));
      }
    }
  }
  auto median = [](std::vector<double>& gaps) {
    if (gaps.empty()) return 0.0;
    std::sort(gaps.begin(), gaps.end());
    return gaps[gaps.size() / 2];
  };
  DrawnGapsResult r;
  r.leftHas = !left.empty();
  r.rightHas = !right.empty();
  r.leftGap = median(left);
  r.rightGap = median(right);
  return r;
}

std::pair<bool, bool> DrawnGapsMovePages(const album::Spec& spec, const std::vector<album::Area>& rects) {
  const auto [leftGap, rightGap] = gapsOf(spec);
  bool left = false, right = false;
  for (size_t i = 0; i < rects.size(); i++) {
    const album::Area& a = rects[i];
    const bool onRight = onRightPage(a, spec);
    const double reach = (onRight ? rightGap : leftGap) + kReachMore;
    for (size_t j = 0; j < rects.size(); j++) {
      if (j == i) continue;
      const album::Area& b = rects[j];
      if ((sideBySide(a, b) && facing(b.x - rightEdge(a), reach)) ||
          (oneAboveOther(a, b) && facing(b.y - bottomEdge(a), reach))) {
        (onRight ? right : left) = true;
      }
    }
  }
  return {left, right};
}

}  // namespace spread

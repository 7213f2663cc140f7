#include "studio/edit/keep_inside.h"

#include <algorithm>
#include <cmath>

namespace studio {

namespace {

// A value that is no number would slip through every comparison below and into the album.
double numberOr0(double v) { return std::isnan(v) ? 0 : v; }

}  // namespace

album::Area keepInsideSpread(const album::Spec& spec, double x, double y, double width, double height) {
  const double spreadWidth = 2 * spec.pageWidth;
  const double pageHeight = spec.pageHeight;
  // The upper bound first, then the lower: a box never ends up under half an inch either way.
  album::Area a;
  a.width = std::max(0.5, std::min(numberOr0(width), spreadWidth));
  a.height = std::max(0.5, std::min(numberOr0(height), pageHeight));
  a.x = std::max(0.0, std::min(numberOr0(x), spreadWidth - a.width));
  a.y = std::max(0.0, std::min(numberOr0(y), pageHeight - a.height));
  return a;
}

}  // namespace studio

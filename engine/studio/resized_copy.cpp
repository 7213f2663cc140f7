/*
 * Multiplies positions and sizes in place by the two page ratios; the cover call scales the extras
 * first and then its photo boxes.
 */
#include "studio/resized_copy.h"

#include <algorithm>

namespace studio {

namespace {

void scaleArea(album::Area& a, double sx, double sy) {
  a.x *= sx;
  a.y *= sy;
  a.width *= sx;
  a.height *= sy;
}

}  // namespace

void scaleExtras(album::Spread& s, double sx, double sy) {
  const double m = std::min(sx, sy);
  for (auto& t : s.texts) {
    scaleArea(t.area, sx, sy);
    t.size *= m;
  }
  for (auto& b : s.blocks) {
    if (!b.held) scaleArea(b.area, sx, sy);
  }
  for (auto& o : s.ornaments) {
    if (o.held) continue;
    album::Area& a = o.area;
    // Moves the centre and needs the old width, so the size is scaled afterwards. With sx 2 and sy
    // 1, an ornament at x 2 and 2 wide has its centre go from 3 to 6, so it starts at 5 and stays
    // 2 wide.
    a.x = (a.x + a.width / 2) * sx - a.width * m / 2;
    a.y = (a.y + a.height / 2) * sy - a.height * m / 2;
    a.width *= m;
    a.height *= m;
  }
}

void scaleCover(album::Spread& s, double sx, double sy) {
  scaleExtras(s, sx, sy);
  for (auto& b : s.boxes) scaleArea(b.area, sx, sy);
}

}  // namespace studio

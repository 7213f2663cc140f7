/*
 * Carries spreads to another page size by multiplying places and sizes with the width and height
 * ratios. The scaling functions change one spread in place, while resizedCopy works in a scratch
 * session on its own copy of the album. There each spread is scaled, refitted or laid out again,
 * depending on whether the page shape stayed and what the spread holds. Held things are remade
 * last, because they follow the final boxes.
 */
#include "studio/edit/resized_copy.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "covers/cover_photos.h"
#include "covers/held.h"
#include "studio/edit/arrangement.h"

namespace studio {

namespace {

void scaleArea(album::Area& a, double sx, double sy) {
  a.x *= sx;
  a.y *= sy;
  a.width *= sx;
  a.height *= sy;
}

void scaleBoxes(album::Spread& sp, double sx, double sy) {
  for (auto& b : sp.boxes) {
    b.area.x *= sx;
    b.area.y *= sy;
    b.area.width *= sx;
    b.area.height *= sy;
  }
}

}  // namespace

void scaleExtras(album::Spread& s, double sx, double sy) {
  // The smaller ratio keeps words and ornaments from outgrowing the tighter direction: with ratios
  // 2 and 1.5, text of size 20 becomes 30.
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
    // The centre moves by the page ratio, the size by m. With x 2, width 2, sx 2 and m 1.5, the
    // centre goes from 3 to 6 and x becomes 4.5. Both places need the old width and height, so
    // those change afterwards.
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

std::pair<album::Album, int64_t> resizedCopy(const album::Spec& spec, const session& open) {
  session scratch = freshSession();
  scratch.design = std::make_shared<album::Album>(*open.design);
  scratch.shoot = open.shoot;
  scratch.seed = open.seed;
  const size_t n = scratch.design->spreads.size();
  scratch.options.assign(n, {});
  scratch.optionShown.assign(n, 0);
  album::Album& copy = *scratch.design;

  // Both ratios must be taken before the new spec replaces the old one below; an old page without
  // a size counts as unchanged.
  const double sx = copy.spec.pageWidth > 0 ? spec.pageWidth / copy.spec.pageWidth : 1;
  const double sy = copy.spec.pageHeight > 0 ? spec.pageHeight / copy.spec.pageHeight : 1;
  // Ratios within one percent count as the same shape: 0.80 and 0.805 do, 0.80 and 0.82 do not.
  const bool shapeKept = std::abs(sx - sy) < 0.01 * std::max(sx, sy);
  copy.spec = spec;

  std::unordered_map<int64_t, const photo::Photo*> byID;
  for (const auto& p : copy.photos) byID.emplace(p.ID, &p);
  int64_t relaid = 0;
  for (size_t i = 0; i < n; ++i) {
    album::Spread& sp = copy.spreads[i];
    scaleExtras(sp, sx, sy);
    if (shapeKept) {
      scaleBoxes(sp, sx, sy);
    } else if (sp.kind == "cover" || sp.boxes.empty()) {
      for (auto& b : sp.boxes) {
        auto it = byID.find(b.photoId);
        if (it == byID.end()) {
          // Without its photo record the box cannot be fitted anew, so only its area is scaled.
          b.area = {b.area.x * sx, b.area.y * sy, b.area.width * sx, b.area.height * sy};
          continue;
        }
        b = covers::boxIn(*it->second, b.area.x * sx, b.area.y * sy, b.area.width * sx, b.area.height * sy, b);
      }
    } else {
      // The ids are gathered first because relayout works on the same spread whose boxes are being
      // read.
      std::vector<int64_t> ids;
      for (const auto& b : sp.boxes) ids.push_back(b.photoId);
      relayout(scratch, static_cast<int64_t>(i), ids);
      ++relaid;
    }
    album::Spread& now = copy.spreads[i];
    if (now.spacing && shapeKept) {
      // The shape is kept, so the width ratio serves margins and gaps in both directions.
      for (album::PageSpacing* page : {&now.spacing->left, &now.spacing->right}) {
        page->margin *= sx;
        page->gap *= sx;
      }
    }
    // Cards, tape, pins and the like are made from their boxes, which have moved.
    covers::holdOn(now);
  }
  return {std::move(copy), relaid};
}

}  // namespace studio

/*
 * Finds layouts for chosen photos on a single page, and measures the part of a page that is open
 * to photos. OptionsOnPage picks the photos, searches with a generator seeded per call, turns
 * arrangements into boxes, and passes them through keepSafe and bestDistinct. PageAreaOf runs no
 * search; it narrows the same pageAreas rectangle.
 */
#include "spread/onepage.h"

#include <fmt/format.h>

#include <algorithm>

#include "layout/random.h"
#include "spread/options.h"
#include "spread/pages.h"
#include "spread/safe.h"

namespace spread {

std::vector<Option> OptionsOnPage(const album::Spec& spec, const std::vector<photo::Photo>& photos,
                                  const std::vector<int64_t>& ids, std::string_view page, int64_t want,
                                  int64_t seed) {
  if (ids.empty()) return {};
  const auto areas = pageAreas(spec);
  const pageArea& area = page == "left" ? areas.left : areas.right;
  const Photos chosen = pick(photos, ids);
  layout::Seeded random(seed);
  std::vector<Option> options;
  if (!chosen.empty()) {
    for (const auto& a : bestFor(spec, chosen, area, random, 16)) {
      Option o;
      o.Name = fmt::format("{} on the {} page", ids.size(), page);
      o.Boxes = toBoxes(a, area, chosen);
      o.Score = a.Score + a.Coverage;
      options.push_back(std::move(o));
    }
  }
  // Runs before bestDistinct, so the cut to want counts only what keepSafe leaves.
  keepSafe(spec, photos, options, page);
  return bestDistinct(std::move(options), want);
}

album::Area PageAreaOf(const album::Spec& spec, std::string_view page) {
  const double S = spec.safeZone, PW = spec.pageWidth, PH = spec.pageHeight;
  // The fold side keeps the larger of gutter and half the gap: gutter 0.75 with gap 2 gives 1.
  const double f = std::max(spec.gutter, spec.gap / 2);
  const auto areas = pageAreas(spec);
  const bool right = page == "right";
  const pageArea& a = right ? areas.right : areas.left;
  const double top = std::max(a.y, S);
  const double bottom = std::min(a.y + a.space.height, PH - S);
  double left, rightEdge;
  if (right) {
    left = PW + f;
    rightEdge = std::min(a.x + a.space.width, 2 * PW - S);
  } else {
    left = std::max(a.x, S);
    rightEdge = PW - f;
  }
  return album::Area{left, top, rightEdge - left, bottom - top};
}

}  // namespace spread

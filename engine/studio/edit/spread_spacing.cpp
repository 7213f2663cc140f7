/*
 * Passes a spread's boxes to the layout package and stores the refitted boxes it returns, for the
 * whole spread or for the pages chosen photos stand on.
 */
#include "studio/edit/spread_spacing.h"

#include <algorithm>

#include "spread/respace.h"
#include "studio/edit/fit_space.h"
#include "studio/edit/layout_choice.h"
#include "studio/edit/shuffle.h"

namespace studio {

void fitPhotosOn(session& sess, int64_t index) {
  album::Spread& s = sess.design->spreads[index];
  s.boxes = spread::FitPhotosOn(specFor(sess, index), sess.design->photos, s.boxes, std::nullopt);
}

void fitPageOf(session& sess, int64_t index, const std::vector<int64_t>& ids) {
  album::Spread& s = sess.design->spreads[index];
  std::vector<album::PhotoBox> chosen;
  for (const auto& b : s.boxes)
    if (std::find(ids.begin(), ids.end(), b.photoId) != ids.end()) chosen.push_back(b);
  const album::Spec spec = specFor(sess, index);
  std::vector<std::string> pages = spread::PagesOf(spec, s.boxes, chosen);
  // An empty page list changes nothing; passing no list at all, as fitPhotosOn does, covers the
  // whole spread.
  if (pages.empty()) return;
  s.boxes = spread::FitPhotosOn(spec, sess.design->photos, s.boxes, pages);
}

}  // namespace studio

// A spread's own page spacing from the spacing panel, and refitting boxes to their photos.
#include <algorithm>

#include "spread/respace.h"
#include "studio/edit/fit_space.h"
#include "studio/edit/layout_choice.h"
#include "studio/edit/shuffle.h"

namespace studio {

void session::fitPhotosOn(int64_t index) {
  album::Spread& s = design->spreads[index];
  s.boxes = spread::FitPhotosOn(specFor(*this, index), design->photos, s.boxes, std::nullopt);
}

void session::fitPageOf(int64_t index, const std::vector<int64_t>& ids) {
  album::Spread& s = design->spreads[index];
  std::vector<album::PhotoBox> chosen;
  for (const auto& b : s.boxes)
    if (std::find(ids.begin(), ids.end(), b.photoId) != ids.end()) chosen.push_back(b);
  const album::Spec spec = specFor(*this, index);
  std::vector<std::string> pages = spread::PagesOf(spec, s.boxes, chosen);
  if (pages.empty()) return;
  s.boxes = spread::FitPhotosOn(spec, design->photos, s.boxes, pages);
}

}  // namespace studio

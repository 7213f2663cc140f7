#include "spread/pages.h"

#include <algorithm>

#include "album/focus.h"

namespace spread {

std::pair<double, double> rightPage(const album::Spec& spec) { return spec.RightPage(); }

bool rightFill(const album::Spec& spec) { return spec.RightFill(); }

namespace {
// The crop a page may use: a tidy crop always, and a generous one when photos must fill it.
double cropAllowed(const album::Spec& spec, bool fill) {
  double c = std::max(spec.maxCrop, spec.tidy);
  if (fill) c = std::max(c, 0.4);
  return c;
}
}  // namespace

Space pageSpace(const album::Spec& spec, double margin, double gap, bool fill) {
  Space s;
  s.width = spec.pageWidth - margin - (spec.gutter + margin);
  s.height = spec.pageHeight - 2 * margin;
  s.gap = gap;
  s.maxCrop = cropAllowed(spec, fill);
  s.fill = fill;
  return s;
}

PageAreas pageAreas(const album::Spec& spec) {
  const double PW = spec.pageWidth, M = spec.margin, G = spec.gutter;
  const auto [rm, rg] = rightPage(spec);
  PageAreas out;

  pageArea& l = out.left;
  l.x = M;
  l.y = M;
  l.space = pageSpace(spec, M, spec.gap, spec.fill);
  l.pageLeft = 0;
  l.pageWidth = PW;
  l.safeZone = spec.safeZone;
  l.gutter = G;
  l.leftPage = true;
  l.tidy = spec.tidy;

  pageArea& r = out.right;
  r.x = PW + rm + G;
  r.y = rm;
  r.space = pageSpace(spec, rm, rg, rightFill(spec));
  r.pageLeft = PW;
  r.pageWidth = PW;
  r.safeZone = spec.safeZone;
  r.gutter = G;
  r.leftPage = false;
  r.tidy = spec.tidy;

  // Across the fold the gutter plays no part, and the album's own spacing holds on both pages.
  pageArea& b = out.both;
  b.x = M;
  b.y = M;
  b.space = l.space;
  b.space.width = 2 * PW - 2 * M;
  b.pageLeft = 0;
  b.pageWidth = 0;
  b.safeZone = 0;
  b.gutter = 0;
  b.leftPage = false;
  b.tidy = spec.tidy;
  return out;
}

std::vector<album::PhotoBox> toBoxes(const layout::Arrangement& arrangement, const pageArea& area,
                                     const Photos& photos) {
  std::vector<album::PhotoBox> boxes;
  const size_t n = std::min(arrangement.Rects.size(), photos.size());
  boxes.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    const layout::Rect& r = arrangement.Rects[i];
    album::PhotoBox box;
    box.photoId = photos[i]->ID;
    box.area = album::Area{area.x + r.X, area.y + r.Y, r.Width, r.Height};
    box.crop = i < arrangement.Crops.size() ? arrangement.Crops[i] : 0;
    album::Focus(box, *photos[i]);
    boxes.push_back(std::move(box));
  }
  if (boxes.size() == 1) centreOnPage(boxes[0].area, area);
  return boxes;
}

void centreOnPage(album::Area& box, const pageArea& area) {
  if (area.pageWidth == 0 || area.space.fill || !(box.width > 0)) return;
  // The middle between the outer safe-zone line and the gutter line looks centred; the page's
  // own middle looks pushed towards the fold.
  const double c = area.leftPage ? area.pageLeft + (area.pageWidth + area.safeZone - area.gutter) / 2
                                 : area.pageLeft + (area.pageWidth + area.gutter - area.safeZone) / 2;
  const double r = 2 * std::min(c - area.x, area.x + area.space.width - c);
  if (box.width > r && r > 0) {
    const double k = r / box.width;
    box.y += (1 - k) * box.height / 2;
    box.height *= k;
    box.width = r;
  }
  box.x = c - box.width / 2;
}

}  // namespace spread

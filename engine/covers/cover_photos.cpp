/*
 * Lays one photo into a rectangle of a page, either cut to fill it or shown whole. boxIn starts
 * from the photo's old box or a fresh one and lets fitIn set area, crop, focus and shape; addBoxIn
 * runs the same fitting on a box made inside the caller's list. wholeIn first shrinks the area to
 * the photo's shape, so its box needs no crop.
 */
#include "covers/cover_photos.h"

#include <algorithm>
#include <cmath>

#include "album/focus.h"

namespace covers {

namespace {

// The photo's old box with its zoom reset, or a fresh box for the photo.
album::PhotoBox startFrom(const photo::Photo& photo, const std::optional<album::PhotoBox>& templ) {
  album::PhotoBox b;
  if (templ) {
    b = *templ;
    b.zoom = 0;
  } else {
    b.photoId = photo.ID;
  }
  return b;
}

bool usable(double aspect) { return std::isfinite(aspect) && aspect > 0; }

}  // namespace

namespace {

void fitIn(album::PhotoBox& b, const photo::Photo& photo, double x, double y, double w, double h) {
  b.area = {x, y, w, h};
  const double shape = b.area.Aspect();
  // A photo of no known shape, or a box of none, is shown uncropped.
  if (usable(photo.Aspect) && usable(shape)) {
    // The crop is the share of the photo cut away: aspect 1.5 in a square gives r = 0.667 and a
    // crop of 0.333.
    const double r = shape / photo.Aspect;
    b.crop = 1 - std::min(r, 1 / r);
  }
  auto [fx, fy] = album::FocusFor(shape, photo);
  b.focusX = fx;
  b.focusY = fy;
  b.shape = shape;
}

}  // namespace

album::PhotoBox boxIn(const photo::Photo& photo, double x, double y, double w, double h,
                      const std::optional<album::PhotoBox>& templ) {
  album::PhotoBox b = startFrom(photo, templ);
  fitIn(b, photo, x, y, w, h);
  return b;
}

album::PhotoBox& addBoxIn(std::vector<album::PhotoBox>& boxes, const photo::Photo& photo, double x, double y,
                          double w, double h) {
  // The reference handed back holds only until the list grows again.
  album::PhotoBox& b = boxes.emplace_back();
  b.photoId = photo.ID;
  fitIn(b, photo, x, y, w, h);
  return b;
}

album::PhotoBox wholeIn(const photo::Photo& photo, double x, double y, double w, double h,
                        const std::optional<album::PhotoBox>& templ) {
  const double a = photo.Aspect;
  if (a > 0) {
    // The tighter side decides: aspect 1.5 in a 6 × 6 area becomes 6 × 4, moved down by 1.
    const double nw = h < w / a ? a * h : w;
    const double nh = h < w / a ? h : w / a;
    x += (w - nw) / 2;
    y += (h - nh) / 2;
    w = nw;
    h = nh;
  }
  album::PhotoBox b = startFrom(photo, templ);
  b.shape = 0;
  b.area = {x, y, w, h};
  b.crop = 0;
  auto [fx, fy] = album::FocusFor(b.area.Aspect(), photo);
  b.focusX = fx;
  b.focusY = fy;
  return b;
}

}  // namespace covers

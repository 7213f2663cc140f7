/*
 * Turns face and subject rectangles, held as fractions of the photo, into a focus, and maps faces
 * back through that focus to inches on the spread. Both directions rest on cropWindow and one
 * rule: a focus from 0 to 1 shares out the room outside the window, so the window starts at (1 -
 * size) * focus. Changing that rule in one place would put faces where the frame does not show
 * them.
 */
#include "album/focus.h"

#include <algorithm>

namespace album {

namespace {
double centreAt(double c, double share, double window) {
  // A window as large as the photo has no room to slide, and the division below would be by zero.
  if (window >= 1) return 0.5;
  return std::clamp((c - share * window) / (1 - window), 0.0, 1.0);
}
}  // namespace

// At zoom 1 one axis shows in full: p 1.5 in a 1 gives (2/3, 1), and zoom 2 halves both.
std::pair<double, double> cropWindow(double a, double p, double z) {
  if (p > a) return {(a / p) / z, 1 / z};
  return {1 / z, (p / a) / z};
}

std::pair<double, double> FocusFor(double a, const photo::Photo& photo) {
  const double p = photo.Aspect;
  // The negated tests also turn away NaN, which p <= 0 would let through.
  if (!(p > 0) || !(a > 0)) return {0.5, 0.5};
  const auto [v, u] = cropWindow(a, p, 1);
  if (!photo.Faces.empty()) {
    // Every face pulls, even one marked as no face: the user may be wrong, and the frame
    // should not jump when they change their mind.
    double left = 1e300, right = -1e300, top = 1e300, bottom = -1e300;
    for (const auto& f : photo.Faces) {
      left = std::min(left, f.X);
      right = std::max(right, f.X + f.W);
      top = std::min(top, f.Y);
      bottom = std::max(bottom, f.Y + f.H);
    }
    // If no face gave a usable number, the 1e300 starts become 1 and 0 here, whose middle is 0.5.
    left = std::min(left, 1.0);
    right = std::max(right, 0.0);
    top = std::min(top, 1.0);
    bottom = std::max(bottom, 0.0);
    const double cx = (left + right) / 2, cy = (top + bottom) / 2;
    // Faces sit a little above the middle of the window, where portraits put eyes.
    return {centreAt(cx, 0.5, v), centreAt(cy, 0.42, u)};
  }
  if (photo.Subject) {
    const auto& s = *photo.Subject;
    const double cx = s.X + s.W / 2, cy = s.Y + s.H / 2;
    return {centreAt(cx, 0.5, v), centreAt(cy, 0.5, u)};
  }
  return {0.5, 0.5};
}

void Focus(PhotoBox& box, const photo::Photo& photo) {
  const auto [fx, fy] = FocusFor(box.area.width / box.area.height, photo);
  box.focusX = fx;
  box.focusY = fy;
  box.zoom = 0;
}

std::vector<Area> FaceAreas(const PhotoBox& box, const photo::Photo& photo) {
  std::vector<Area> out;
  const Area& b = box.area;
  if (!(b.width > 0) || !(b.height > 0) || !(photo.Aspect > 0)) return out;
  const auto [v, u] = cropWindow(b.width / b.height, photo.Aspect, box.ZoomLevel());
  const double ox = (1 - v) * box.focusX, oy = (1 - u) * box.focusY;
  for (const auto& f : photo.Faces) {
    if (f.NotFace) continue;
    // Clipping a face that lies outside the window leaves right <= left or bottom <= top, which
    // the test below drops.
    const double left = std::max((f.X - ox) / v * b.width + b.x, b.x);
    const double right = std::min((f.X + f.W - ox) / v * b.width + b.x, b.x + b.width);
    const double top = std::max((f.Y - oy) / u * b.height + b.y, b.y);
    const double bottom = std::min((f.Y + f.H - oy) / u * b.height + b.y, b.y + b.height);
    if (right > left && bottom > top) out.push_back(Area{left, top, right - left, bottom - top});
  }
  return out;
}

// Faces marked NotFace count here, unlike in FaceAreas.
bool FaceNear(double x, double r, const PhotoBox& box, const photo::Photo& photo) {
  const Area& b = box.area;
  if (!(b.width > 0) || !(b.height > 0)) return false;
  const double a = b.width / b.height, p = photo.Aspect;
  // The window's width at zoom 1, as in cropWindow; a photo aspect of 0 gives 1.
  const double v = p > a ? a / p : 1;
  const double ox = (1 - v) * box.focusX;
  for (const auto& f : photo.Faces) {
    const double left = std::max((f.X - ox) / v * b.width + b.x, b.x);
    const double right = std::min((f.X + f.W - ox) / v * b.width + b.x, b.x + b.width);
    if (right > left && right > x - r && x + r > left) return true;
  }
  return false;
}

}  // namespace album

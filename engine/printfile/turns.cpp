#include "printfile/turns.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace printfile {

picture::Affine turnAbout(picture::Rect source, picture::Rect target, double degrees) {
  double t = degrees * std::numbers::pi / 180;
  double s = std::sin(t), k = std::cos(t);
  double hw = source.dx() * 0.5, hh = source.dy() * 0.5;
  double cx = (target.x0 + target.x1) * 0.5, cy = (target.y0 + target.y1) * 0.5;
  return {k, -s, cx - (hw * k - hh * s), s, k, cy - (hw * s + hh * k)};
}

picture::Alpha alphaOf(const picture::RGBA& p, double factor) {
  picture::Alpha out = picture::Alpha::Uninitialised(p.bounds);
  for (int y = p.bounds.y0; y < p.bounds.y1; y++) {
    const uint8_t* src = p.row(y);
    uint8_t* dst = out.row(y);
    for (int x = 0; x < p.width(); x++) {
      double v = src[x * 4 + 3] * factor;
      dst[x] = static_cast<uint8_t>(std::clamp(v, 0.0, 255.0));
    }
  }
  return out;
}

namespace {

// One line of n values `step` bytes apart, blurred through the scratch copy.
void blurLine(uint8_t* line, int n, ptrdiff_t step, int r, std::vector<int>& scratch) {
  for (int i = 0; i < n; i++) scratch[i] = line[i * step];
  auto at = [&](int i) { return scratch[std::clamp(i, 0, n - 1)]; };
  int sum = 0;
  for (int i = -r; i <= r; i++) sum += at(i);
  int width = 2 * r + 1;
  for (int i = 0; i < n; i++) {
    line[i * step] = static_cast<uint8_t>(sum / width);
    sum += scratch[std::min(i + r + 1, n - 1)];
    sum -= at(i - r);
  }
}

}  // namespace

void boxBlur(const picture::Alpha& a, int radius) {
  if (radius < 1 || a.empty()) return;
  int w = a.width(), h = a.height();
  std::vector<int> scratch(static_cast<size_t>(std::max(w, h)));
  for (int y = a.bounds.y0; y < a.bounds.y1; y++) blurLine(a.row(y), w, 1, radius, scratch);
  for (int x = 0; x < w; x++) blurLine(a.row(a.bounds.y0) + x, h, a.stride, radius, scratch);
}

core::Result<picture::RGBA> straightenedPiece(picture::Rect box, const Loader& load, bool keepColours,
                                              const photo::Photo& photo, const album::PhotoBox& pb) {
  album::PhotoBox level = pb;
  level.tilt = 0;
  return photoPiece(box, load, keepColours, photo, level);
}

void placeTurned(const picture::RGBA& canvas, const picture::RGBA& piece, picture::Rect r, double fade, double,
                 const framing& f) {
  placeFramed(canvas, piece, r, fade, f);
}

picture::RGBA sharpened(const picture::RGBA& p, int, double) { return p; }

}  // namespace printfile

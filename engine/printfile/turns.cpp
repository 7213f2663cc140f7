/*
 * Turns pictures by an angle, and blurs and sharpens them with running sums. For a straightened
 * photo, straightenedPiece asks photoPiece for a larger level piece, and turnAndCut samples its
 * middle through blended. For a turned box, placeTurned frames the piece upright on a scratch
 * picture and draws shadow and photo through one matrix from turnAbout, so the two stay in line.
 * The shadow passes from alphaOf through turnAlpha and boxBlur to the canvas before the photo
 * covers it. Positive angles turn clockwise, as y runs down the page.
 */
#include "printfile/turns.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>

#include "album/geometry.h"
#include "printfile/canvas.h"

namespace printfile {

// The translation is the target's centre less the turned half-size. A 200 × 100 source turned 90°
// onto {0, 0, 100, 200} has s = 1 and k = 0, so the offsets are 50 - (0 - 50) = 100 and 100 - (100
// + 0) = 0.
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
      // The clamp comes before the cast because a double outside the range of uint8_t has no
      // defined conversion.
      dst[x] = static_cast<uint8_t>(std::clamp(v, 0.0, 255.0));
    }
  }
  return out;
}

// Needs n of at least 1, as at() clamps to 0 .. n - 1. The values are copied out first because the
// window still needs originals that the loop has overwritten.
void blurLine(uint8_t* line, ptrdiff_t step, int n, int r, std::vector<int>& scratch) {
  for (int i = 0; i < n; i++) scratch[static_cast<size_t>(i)] = line[i * step];
  auto at = [&](int i) { return scratch[static_cast<size_t>(std::clamp(i, 0, n - 1))]; };
  int sum = 0;
  for (int i = -r; i <= r; i++) sum += at(i);
  int width = 2 * r + 1;
  // Moving on adds the value r + 1 ahead and drops the one r behind. With r = 1 on 0, 0, 0, 0, 250
  // the last two sums are 250 and 500, the end value counting twice, which gives 83 and 166.
  for (int i = 0; i < n; i++) {
    line[i * step] = static_cast<uint8_t>(sum / width);
    sum += at(i + r + 1);
    sum -= at(i - r);
  }
}

namespace {

// The column pass of a box blur, done a row at a time so that it streams through memory: a
// running sum per column, and the original values of the rows the window still has to drop kept
// in a small ring. Pixels are N bytes; the first C bytes of each are blurred. The result is the
// same as blurLine down every column.
template <int N, int C>
class columnBlur {
 public:
  // r + 1 slots are enough: at row i the sums still have to drop rows i - r to i, and the rows
  // below are read from the picture itself.
  columnBlur(int width, int height, int r)
      : w_(width), h_(height), r_(r), slots_(std::min(r + 1, height)),
        sums_(static_cast<size_t>(width) * C),
        ring_(static_cast<size_t>(slots_) * static_cast<size_t>(width) * N) {}

  void run(uint8_t* top, ptrdiff_t stride) {
    if (w_ <= 0 || h_ <= 0) return;
    auto row = [&](int y) { return top + static_cast<ptrdiff_t>(std::clamp(y, 0, h_ - 1)) * stride; };
    // Clearing the sums lets one object run again, as blurredCopy does for its second pass.
    std::fill(sums_.begin(), sums_.end(), 0);
    for (int k = -r_; k <= r_; ++k) add(row(k), 1);
    const int width = 2 * r_ + 1;
    const size_t rowBytes = static_cast<size_t>(w_) * N;
    for (int i = 0; i < h_; ++i) {
      uint8_t* line = row(i);
      // The original row must reach the ring before the loop below overwrites it, since it leaves
      // the sums as late as r rows on.
      std::memcpy(slot(i), line, rowBytes);
      for (int x = 0; x < w_; ++x)
        for (int c = 0; c < C; ++c) line[x * N + c] = static_cast<uint8_t>(sums_[static_cast<size_t>(x * C + c)] / width);
      // No window follows the last row, and by now the bottom row holds blurred values.
      if (i + 1 == h_) break;
      add(row(i + r_ + 1), 1);
      // Near the top the rows to drop are repeats of row 0. For r = 2 it goes at steps 0, 1 and 2,
      // matching its three copies in the first window; row 1 follows at step 3.
      add(slot(std::max(i - r_, 0)), -1);
    }
  }

 private:
  uint8_t* slot(int y) { return ring_.data() + static_cast<size_t>(y % slots_) * static_cast<size_t>(w_) * N; }
  void add(const uint8_t* line, int sign) {
    int* s = sums_.data();
    for (int x = 0; x < w_; ++x, line += N, s += C)
      for (int c = 0; c < C; ++c) s[c] += sign * line[c];
  }

  int w_, h_, r_, slots_;
  std::vector<int> sums_;
  std::vector<uint8_t> ring_;
};

// The row pass of the same blur for the first C of every N bytes, all C at once: blurLine's
// arithmetic on each, in one walk along the row.
template <int N, int C>
void rowBlur(uint8_t* line, int n, int r, std::vector<uint8_t>& scratch) {
  if (n <= 0) return;
  // scratch needs n × N bytes. Bytes from C on are copied but not written back, which is how alpha
  // survives a <4, 3> blur.
  std::memcpy(scratch.data(), line, static_cast<size_t>(n) * N);
  auto at = [&](int i, int c) { return scratch[static_cast<size_t>(std::clamp(i, 0, n - 1)) * N + c]; };
  int sum[C] = {};
  for (int i = -r; i <= r; i++)
    for (int c = 0; c < C; ++c) sum[c] += at(i, c);
  const int width = 2 * r + 1;
  for (int i = 0; i < n; i++) {
    for (int c = 0; c < C; ++c) {
      line[i * N + c] = static_cast<uint8_t>(sum[c] / width);
      sum[c] += at(i + r + 1, c) - at(i - r, c);
    }
  }
}

}  // namespace

void boxBlur(const picture::Alpha& a, int radius) {
  if (radius < 1 || a.empty()) return;
  int w = a.width(), h = a.height();
  std::vector<int> scratch(static_cast<size_t>(std::max(w, h)));
  for (int y = a.bounds.y0; y < a.bounds.y1; y++) blurLine(a.row(y), 1, w, radius, scratch);
  columnBlur<1, 1>(w, h, radius).run(a.row(a.bounds.y0), a.stride);
}

picture::Rect turnedBounds(picture::Rect r, const picture::Affine& m) {
  double xs[4] = {0, double(r.dx()), 0, double(r.dx())}, ys[4] = {0, 0, double(r.dy()), double(r.dy())};
  double lx = 1e300, ly = 1e300, hx = -1e300, hy = -1e300;
  for (int i = 0; i < 4; ++i) {
    double px = m.a * xs[i] + m.b * ys[i] + m.c, py = m.d * xs[i] + m.e * ys[i] + m.f;
    lx = std::min(lx, px), hx = std::max(hx, px), ly = std::min(ly, py), hy = std::max(hy, py);
  }
  // The limit keeps the casts to int defined and leaves room for the margins that callers add.
  constexpr double lim = 1 << 29;
  auto whole = [&](double v) { return static_cast<int>(std::clamp(v, -lim, lim)); };
  return {whole(lx), whole(ly), whole(std::ceil(hx)), whole(std::ceil(hy))};
}

picture::RGBA asRGBA(const picture::Picture& p) {
  if (const auto* q = std::get_if<picture::RGBA>(&p)) return *q;
  picture::RGBA out = picture::toRGBA(p);
  // toRGBA starts at (0, 0); the copy keeps the source's bounds.
  picture::Rect b = picture::boundsOf(p);
  // New bounds fit the pixels only while the size agrees.
  if (out.width() == b.dx() && out.height() == b.dy()) out.bounds = b;
  return out;
}

std::array<uint8_t, 4> blended(const picture::RGBA& p, double x, double y) {
  const picture::Rect& b = p.bounds;
  // p must not be empty, or the clamp's limits cross. Whole coordinates mean the pixels
  // themselves, so at the last column x1 equals x0 and fx is 0.
  x = std::clamp(x, double(b.x0), double(b.x1 - 1));
  y = std::clamp(y, double(b.y0), double(b.y1 - 1));
  int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  int x1 = std::min(b.x1 - 1, x0 + 1), y1 = std::min(b.y1 - 1, y0 + 1);
  double fx = x - x0, fy = y - y0;
  const uint8_t *p00 = p.at(x0, y0), *p10 = p.at(x1, y0), *p01 = p.at(x0, y1), *p11 = p.at(x1, y1);
  std::array<uint8_t, 4> out;
  for (int c = 0; c < 4; ++c) {
    // Pixels 0, 100 over 200, 51 sampled at (0.5, 0.5) give 125.5 × 0.5 + 50 × 0.5 = 87.75, and
    // the added 0.5 rounds that to 88.
    double v = (p11[c] * fx + p01[c] * (1 - fx)) * fy + (p10[c] * fx + p00[c] * (1 - fx)) * (1 - fy);
    out[static_cast<size_t>(c)] = static_cast<uint8_t>(v + 0.5);
  }
  return out;
}

picture::RGBA turnAndCut(const picture::Picture& p, int w, int h, double degrees) {
  picture::RGBA src = asRGBA(p);
  picture::RGBA out(picture::rect(std::max(w, 0), std::max(h, 0)));
  if (out.empty() || src.empty()) return out;
  double cx = src.bounds.x0 + src.width() * 0.5, cy = src.bounds.y0 + src.height() * 0.5;
  double t = degrees * std::numbers::pi / 180, s = std::sin(t), k = std::cos(t);
  for (int y = 0; y < h; ++y) {
    double dy = y + 0.5 - h * 0.5;
    uint8_t* d = out.row(y);
    for (int x = 0; x < w; ++x, d += 4) {
      double dx = x + 0.5 - w * 0.5;
      // Works backwards, turning the output pixel's offset by the opposite angle to find its
      // source, so the output has no holes. The last 0.5 converts from pixel centres to blended's
      // whole coordinates: for 4 columns cut at 0° from x 3 to 10, column 0 reads 6.5 - 1.5 - 0.5
      // = 4.5.
      auto v = blended(src, cx + dx * k + dy * s - 0.5, cy - dx * s + dy * k - 0.5);
      std::memcpy(d, v.data(), 4);
    }
  }
  return out;
}

picture::Rect straightenedSize(picture::Rect box, double tilt) {
  const int w = box.dx(), h = box.dy();
  // An empty box would otherwise divide by a zero height below.
  if (w <= 0 || h <= 0) return picture::rect(std::max(w, 0), std::max(h, 0));
  auto [sx, sy] = album::TiltOutline(double(w) / h, tilt);
  return picture::rect(static_cast<int>(std::ceil(sx * w)) + 2, static_cast<int>(std::ceil(sy * h)) + 2);
}

core::Result<picture::RGBA> straightenedPiece(picture::Rect box, const Loader& load, bool keepColours,
                                              const photo::Photo& photo, const album::PhotoBox& pb) {
  // The tilt is cleared in a copy, because turnAndCut does the turning here.
  album::PhotoBox level = pb;
  level.tilt = 0;
  const int w = box.dx(), h = box.dy();
  auto piece = photoPiece(straightenedSize(box, pb.tilt), load, keepColours, photo, level);
  // A failure goes back unchanged, and so does an empty box's piece, which has nothing to turn.
  if (!piece || w <= 0 || h <= 0) return piece;
  return turnAndCut(*piece, w, h, pb.tilt);
}

namespace {

// Draws src through m into dst with the approximate bilinear kernel, replacing what is there:
// the alpha counterpart of picture::transform, for the shadow's coverage.
void turnAlpha(const picture::Alpha& dst, const picture::Affine& m, const picture::Alpha& src) {
  picture::Affine inv;
  const picture::Rect sr = src.bounds;
  if (sr.empty() || !m.invert(&inv)) return;
  picture::Rect dr = turnedBounds(sr, m);
  // turnedBounds cuts a negative minimum toward zero, so the search starts a pixel earlier; the
  // test on sx and sy skips what misses the source.
  dr = {dr.x0 - 1, dr.y0 - 1, dr.x1, dr.y1};
  dr = dr.intersect(dst.bounds);
  for (int y = dr.y0; y < dr.y1; ++y) {
    double py = y + 0.5;
    uint8_t* d = dst.at(dr.x0, y);
    for (int x = dr.x0; x < dr.x1; ++x, ++d) {
      double px = x + 0.5;
      double sx = inv.a * px + inv.b * py + inv.c, sy = inv.d * px + inv.e * py + inv.f;
      if (!(sx >= sr.x0 && sx < sr.x1 && sy >= sr.y0 && sy < sr.y1)) continue;
      sx -= 0.5, sy -= 0.5;
      int x0 = static_cast<int>(std::floor(sx)), y0 = static_cast<int>(std::floor(sy));
      double fx = sx - x0, fy = sy - y0;
      // x1 and y1 must come before x0 and y0 are raised. At sx = -0.3, x0 is -1 and x1 is 0;
      // raising x0 to 0 afterwards makes both the edge pixel, so the edge keeps its full value.
      int x1 = std::min(x0 + 1, sr.x1 - 1), y1 = std::min(y0 + 1, sr.y1 - 1);
      x0 = std::max(x0, sr.x0), y0 = std::max(y0, sr.y0);
      double v = (src.at(x0, y0)[0] * (1 - fx) + src.at(x1, y0)[0] * fx) * (1 - fy) +
                 (src.at(x0, y1)[0] * (1 - fx) + src.at(x1, y1)[0] * fx) * fy;
      *d = static_cast<uint8_t>(std::min(v + 0.5, 255.0));
    }
  }
}

}  // namespace

void drawTurnedShadow(const picture::RGBA& canvas, const picture::RGBA& scratch, const picture::Affine& m,
                      const framing& f) {
  const int dpi = f.dotsPerInch;
  picture::Rect tb = turnedBounds(scratch.bounds, m);
  const int b = static_cast<int>(0.12 * dpi);
  // Three blurs of radius b / 2 reach at most 1.5 b, so a margin of 2 b holds the whole soft edge.
  // At 300 dpi b is 36 and the reach 54 of 72 pixels.
  picture::Alpha shade(picture::Rect{tb.x0 - 2 * b, tb.y0 - 2 * b, tb.x1 + 2 * b, tb.y1 + 2 * b});
  turnAlpha(shade, m, alphaOf(scratch, 0.45 * f.shadow));
  for (int i = 0; i < 3; ++i) boxBlur(shade, b / 2);
  const int drop = dpi * 5 / 100;
  // The mask starts at its own minimum corner, so moving the target rectangle alone lowers the
  // shadow.
  picture::drawMask(canvas, shade.bounds.moved({0, drop}), picture::Uniform{kBlack}, {0, 0}, &shade,
                    shade.bounds.min(), picture::Op::over);
}

void placeTurned(const picture::RGBA& canvas, const picture::RGBA& piece, picture::Rect r, double fade, double rotate,
                 const framing& f) {
  picture::RGBA scratch(picture::rect(r.dx(), r.dy()));
  if (scratch.empty()) return;
  framing flat = f;
  // A shadow on the scratch would count as coverage in alphaOf and be turned with the photo, so it
  // is switched off here and drawn separately below.
  flat.shadow = 0;
  placeFramed(scratch, piece, scratch.bounds, fade, flat);
  picture::Affine m = turnAbout(scratch.bounds, r, rotate);
  if (f.shadow > 0) drawTurnedShadow(canvas, scratch, m, f);
  picture::transform(canvas, m, scratch, scratch.bounds, picture::Op::over, picture::Kernel::catmullRom);
}

picture::RGBA blurredCopy(const picture::RGBA& p, int radius) {
  picture::RGBA out = picture::RGBA::Uninitialised(picture::rect(p.width(), p.height()));
  const int w = p.width(), h = p.height();
  if (out.empty()) return out;
  // Rows are copied one by one because p may start anywhere and have another stride, while out
  // starts at (0, 0).
  for (int y = 0; y < h; ++y) std::memcpy(out.row(y), p.row(p.bounds.y0 + y), static_cast<size_t>(w) * 4);
  if (radius < 1) return out;
  std::vector<uint8_t> scratch(static_cast<size_t>(w) * 4);
  columnBlur<4, 3> down(w, h, radius);
  for (int pass = 0; pass < 2; ++pass) {
    for (int y = 0; y < h; ++y) rowBlur<4, 3>(out.row(y), w, radius, scratch);
    down.run(out.row(0), out.stride);
  }
  return out;
}

picture::RGBA sharpened(const picture::RGBA& p, int dpi, double amount) {
  // Written as a negation so that a NaN amount also returns p. This way out keeps p's bounds,
  // while the sharpened result starts at (0, 0).
  if (!(amount > 0)) return p;
  // Two blur passes reach 2 × radius pixels: 2 at 300 or 450 dpi, 4 at 600.
  const int radius = std::max(dpi / 300, 1);
  // The blurred copy becomes the result, pixel by pixel, as soon as its value has been used.
  picture::RGBA out = blurredCopy(p, radius);
  // Every (value, blurred value) pair worked out once: the table is smaller than the picture.
  std::vector<uint8_t> steeper(256 * 256);
  // Steepening moves a value away from its blurred neighbour. At amount 0.7 a value of 100 blurred
  // to 133 gives 100 - 23.1 + 0.5 = 77.4, stored as 77.
  for (int v = 0; v < 256; ++v)
    for (int q = 0; q < 256; ++q)
      steeper[static_cast<size_t>(v * 256 + q)] =
          static_cast<uint8_t>(std::min(std::max(v + (v - q) * amount + 0.5, 0.0), 255.0));
  for (int y = 0; y < out.height(); ++y) {
    const uint8_t* s = p.row(p.bounds.y0 + y);
    uint8_t* d = out.row(y);
    for (int x = 0; x < out.width(); ++x, s += 4, d += 4) {
      // A colour above its alpha is no premultiplied colour; photos are opaque, so only pieces
      // with transparency meet this bound.
      for (int c = 0; c < 3; ++c) d[c] = std::min(steeper[static_cast<size_t>(s[c] * 256 + d[c])], s[3]);
      d[3] = s[3];
    }
  }
  return out;
}

}  // namespace printfile

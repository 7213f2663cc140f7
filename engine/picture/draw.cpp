/*
 * Draws a picture onto an RGBA target, either pixel for pixel (drawMask) or resampled through a
 * matrix (transform). Both first clip the work to the target, the source and the mask, then bring
 * source pixels to 16-bit premultiplied values and pass them to blend, which writes the 8-bit
 * target. drawMask goes along rows in chunks, with a plain copy where the bytes would come out the
 * same. transform goes over target pixels instead and maps each centre back into the source.
 */
#include "picture/draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace picture {

namespace {

constexpr uint32_t kMax = 0xffff;
// Pixels drawMask handles at a time, so that its row buffers have a fixed size and fit on the
// stack.
constexpr int kChunk = 256;

// Blends n source pixels (16-bit premultiplied) through their coverage onto 8-bit target pixels.
void blend(uint8_t* d, const uint32_t* s, const uint32_t* cover, int n, Op op) {
  for (int i = 0; i < n; ++i, d += 4, s += 4) {
    uint32_t ma = cover ? cover[i] : kMax;
    if (op == Op::over) {
      // The share of the target that stays visible. The products here and below are at most 65535
      // × 65535, which still fits in 32 bits.
      uint32_t a = kMax - s[3] * ma / kMax;
      // The source is premultiplied, so its colour is added without another multiplication by
      // alpha. As long as no colour exceeds its alpha the sum stays within 65535 and the byte
      // cannot wrap. Opaque white at mask value 128 over black gives 32896 >> 8 = 128.
      for (int c = 0; c < 4; ++c) d[c] = static_cast<uint8_t>((d[c] * 257u * a / kMax + s[c] * ma / kMax) >> 8);
    } else {
      for (int c = 0; c < 4; ++c) d[c] = static_cast<uint8_t>((s[c] * ma / kMax) >> 8);
    }
  }
}

// Whether two pictures may share pixels.
bool sharesPixels(const RGBA& dst, const Picture& src) {
  return std::visit(
      [&](const auto& q) {
        if constexpr (std::is_same_v<std::decay_t<decltype(q)>, Uniform>) {
          return false;
        } else {
          // Two pictures without a store would compare equal here, so a null store counts as not
          // shared.
          return q.store && q.store == dst.store;
        }
      },
      src);
}

// The Catmull-Rom weight at distance t, which must not be negative. It is 1 at 0 and 0 at 1 and
// from 2 on, so an unscaled point right on a pixel centre gives back that pixel.
double cubic(double t) {
  if (t < 1) return (1.5 * t - 2.5) * t * t + 1;
  if (t < 2) return ((-0.5 * t + 2.5) * t - 4) * t + 2;
  return 0;
}

}  // namespace

void drawMask(const RGBA& dst, Rect r, const Picture& src, Point sp, const Alpha* mask, Point mp, Op op) {
  // Clip to the target, then to the source and the mask as seen from the target.
  Rect clip = r.intersect(dst.bounds);
  clip = clip.intersect(boundsOf(src).moved({r.x0 - sp.x, r.y0 - sp.y}));
  if (mask) clip = clip.intersect(mask->bounds.moved({r.x0 - mp.x, r.y0 - mp.y}));
  if (clip.empty()) return;
  // Clipping may have cut off the left or top, so both points move by the same amount. With r.x0 =
  // -5 and sp.x = 0 on a target starting at 0, reading begins at source column 5.
  sp = {sp.x + clip.x0 - r.x0, sp.y + clip.y0 - r.y0};
  mp = {mp.x + clip.x0 - r.x0, mp.y + clip.y0 - r.y0};
  if (sharesPixels(dst, src)) {
    // Drawing a picture onto itself reads from a copy, so no pixel is read after it was written.
    Picture copy = toRGBA(std::visit(
        [&](const auto& q) -> Picture {
          // A Uniform never shares pixels and so never gets here, but visit needs a branch for
          // every kind.
          if constexpr (std::is_same_v<std::decay_t<decltype(q)>, Uniform>) {
            return q;
          } else {
            return q.sub({sp.x, sp.y, sp.x + clip.dx(), sp.y + clip.dy()});
          }
        },
        src));
    // The copy holds just the clipped part and starts at (0, 0). It has its own store, so this
    // call goes no deeper.
    drawMask(dst, clip, copy, {0, 0}, mask, mp, op);
    return;
  }
  const RGBA* plain = std::get_if<RGBA>(&src);
  // Widening a byte by 257 and shifting it back by 8 returns the same byte, so whole rows can be
  // copied as they are.
  if (plain && !mask && op == Op::replace) {
    for (int y = 0; y < clip.dy(); ++y) {
      std::memcpy(dst.at(clip.x0, clip.y0 + y), plain->at(sp.x, sp.y + y), static_cast<size_t>(clip.dx()) * 4);
    }
    return;
  }
  uint32_t s[4 * kChunk];
  uint32_t cover[kChunk];
  for (int y = 0; y < clip.dy(); ++y) {
    for (int x = 0; x < clip.dx(); x += kChunk) {
      int n = std::min(kChunk, clip.dx() - x);
      readRow16(src, sp.x + x, sp.y + y, n, s);
      if (mask) {
        const uint8_t* m = mask->at(mp.x + x, mp.y + y);
        // 257 maps 0..255 exactly onto 0..65535, so a full mask value equals kMax.
        for (int i = 0; i < n; ++i) cover[i] = m[i] * 257u;
      }
      blend(dst.at(clip.x0 + x, clip.y0 + y), s, mask ? cover : nullptr, n, op);
    }
  }
}

bool Affine::invert(Affine* out) const {
  double det = a * e - b * d;
  // Also catches a determinant that is NaN or infinite; out is left untouched then, and transform
  // draws nothing.
  if (det == 0 || !std::isfinite(det)) return false;
  double ia = e / det, ib = -b / det, id = -d / det, ie = a / det;
  *out = {ia, ib, -(ia * c + ib * f), id, ie, -(id * c + ie * f)};
  return true;
}

// Target pixels whose centre maps outside sr are left as they are, even with Op::replace. Source
// pixels outside sr are never mixed in: each kernel stops at its edges.
void transform(const RGBA& dst, const Affine& s2d, const Picture& src, Rect sr, Op op, Kernel kernel,
               const Alpha* mask, Point mp) {
  sr = sr.intersect(boundsOf(src));
  Affine d2s;
  if (sr.empty() || !s2d.invert(&d2s)) return;
  // The target pixels the source rectangle can reach.
  double xs[4] = {double(sr.x0), double(sr.x1), double(sr.x0), double(sr.x1)};
  double ys[4] = {double(sr.y0), double(sr.y0), double(sr.y1), double(sr.y1)};
  // A matrix of this kind takes a rectangle to a parallelogram, so the box around the four mapped
  // corners holds every pixel that can be hit.
  double lx = 1e300, ly = 1e300, hx = -1e300, hy = -1e300;
  for (int i = 0; i < 4; ++i) {
    double px = s2d.a * xs[i] + s2d.b * ys[i] + s2d.c, py = s2d.d * xs[i] + s2d.e * ys[i] + s2d.f;
    lx = std::min(lx, px), hx = std::max(hx, px), ly = std::min(ly, py), hy = std::max(hy, py);
  }
  // Converting a double beyond the range of int is undefined, so the corners are limited before
  // the casts.
  constexpr double lim = 1 << 30;
  Rect dr{int(std::floor(std::clamp(lx, -lim, lim))), int(std::floor(std::clamp(ly, -lim, lim))),
          int(std::ceil(std::clamp(hx, -lim, lim))), int(std::ceil(std::clamp(hy, -lim, lim)))};
  dr = dr.intersect(dst.bounds);
  if (mask) dr = dr.intersect(mask->bounds.moved({-mp.x, -mp.y}));
  if (dr.empty()) return;
  // Shrinking stretches the kernel by the larger of the matrix's factors along each axis.
  double xscale = std::max({std::abs(d2s.a), std::abs(d2s.b), 1.0});
  double yscale = std::max({std::abs(d2s.d), std::abs(d2s.e), 1.0});
  // The kernel ends at distance 2. Shrinking to a quarter makes the scale 4, and the window then
  // reaches 8 source pixels to each side.
  double xreach = 2 * xscale, yreach = 2 * yscale;
  std::vector<double> wx, wy;
  std::vector<uint32_t> row;
  const RGBA* rgba = std::get_if<RGBA>(&src);
  // The scales never go below 1, so they are exactly 1 for enlargements too, and those also take
  // the short way.
  const bool unscaledRGBA = rgba && kernel == Kernel::catmullRom && xscale == 1 && yscale == 1;
  uint32_t px16[4];
  for (int y = dr.y0; y < dr.y1; ++y) {
    for (int x = dr.x0; x < dr.x1; ++x) {
      double dx = x + 0.5, dy = y + 0.5;
      double sx = d2s.a * dx + d2s.b * dy + d2s.c, sy = d2s.d * dx + d2s.e * dy + d2s.f;
      // Written as a negation so that NaN is skipped as well. The range is half open, so adjoining
      // source rectangles drawn with the same matrix do not both claim a pixel.
      if (!(sx >= sr.x0 && sx < sr.x1 && sy >= sr.y0 && sy < sr.y1)) continue;
      // From edge coordinates to centre coordinates: the centre of pixel i now lies at the whole
      // number i.
      sx -= 0.5, sy -= 0.5;
      double acc[4] = {0, 0, 0, 0};
      // At full scale an RGBA source's point well inside the rectangle takes exactly 4 × 4
      // pixels: the same weights as below, without the window's bookkeeping.
      int bx = int(std::floor(sx)) - 1, by = int(std::floor(sy)) - 1;
      if (unscaledRGBA && bx >= sr.x0 && bx + 3 < sr.x1 && by >= sr.y0 && by + 3 < sr.y1) {
        double fx = sx - (bx + 1), fy = sy - (by + 1);
        // The distances from the point to the four columns. For fx = 0.5 the weights are -0.0625,
        // 0.5625, 0.5625 and -0.0625, which add up to 1.
        double kx[4] = {cubic(1 + fx), cubic(fx), cubic(1 - fx), cubic(2 - fx)};
        double ky[4] = {cubic(1 + fy), cubic(fy), cubic(1 - fy), cubic(2 - fy)};
        for (int j = 0; j < 4; ++j) {
          const uint8_t* q = rgba->at(bx, by + j);
          double h[4] = {0, 0, 0, 0};
          for (int i = 0; i < 4; ++i, q += 4)
            for (int c = 0; c < 4; ++c) h[c] += q[c] * kx[i];
          for (int c = 0; c < 4; ++c) acc[c] += h[c] * ky[j];
        }
        // Brings the bytes to the 16-bit range and divides out the sum of the weights in one step.
        double norm = 257 / ((kx[0] + kx[1] + kx[2] + kx[3]) * (ky[0] + ky[1] + ky[2] + ky[3]));
        for (double& a : acc) a *= norm;
      } else if (kernel == Kernel::approxBilinear) {
        int x0 = int(std::floor(sx)), y0 = int(std::floor(sy));
        double fx = sx - x0, fy = sy - y0;
        // x1 and y1 must be taken before x0 and y0 are clamped. With sr.x0 = 0 and sx = -0.3, x0
        // is -1 and x1 is 0; clamping then makes both 0, so the edge pixel gets the full weight.
        // In the other order column 1 would be mixed in.
        int x1 = std::min(x0 + 1, sr.x1 - 1), y1 = std::min(y0 + 1, sr.y1 - 1);
        x0 = std::max(x0, sr.x0), y0 = std::max(y0, sr.y0);
        Colour16 c[4] = {at16(src, x0, y0), at16(src, x1, y0), at16(src, x0, y1), at16(src, x1, y1)};
        double w[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
        for (int i = 0; i < 4; ++i) {
          acc[0] += c[i].r * w[i], acc[1] += c[i].g * w[i], acc[2] += c[i].b * w[i], acc[3] += c[i].a * w[i];
        }
      } else {
        // The window is cut at the edges of sr, so its weights may no longer add up to 1; the sums
        // collected below make up for that.
        int ix0 = std::max(sr.x0, int(std::ceil(sx - xreach))), ix1 = std::min(sr.x1 - 1, int(std::floor(sx + xreach)));
        int iy0 = std::max(sr.y0, int(std::ceil(sy - yreach))), iy1 = std::min(sr.y1 - 1, int(std::floor(sy + yreach)));
        if (ix0 > ix1 || iy0 > iy1) continue;
        wx.resize(size_t(ix1 - ix0 + 1));
        wy.resize(size_t(iy1 - iy0 + 1));
        double sumx = 0, sumy = 0;
        for (int i = ix0; i <= ix1; ++i) sumx += wx[size_t(i - ix0)] = cubic(std::abs(i - sx) / xscale);
        for (int j = iy0; j <= iy1; ++j) sumy += wy[size_t(j - iy0)] = cubic(std::abs(j - sy) / yscale);
        // Without any weight there is nothing to divide by, and the target pixel stays as it is.
        if (sumx == 0 || sumy == 0) continue;
        row.resize(wx.size() * 4);
        for (int j = iy0; j <= iy1; ++j) {
          double v = wy[size_t(j - iy0)];
          if (v == 0) continue;
          if (rgba) {
            // Straight from the bytes: the same 16-bit values readRow16 gives, without its
            // dispatch on every pixel's every row.
            const uint8_t* q = rgba->at(ix0, j);
            for (size_t i = 0; i < wx.size(); ++i, q += 4) {
              double w = wx[i] * v;
              for (int c = 0; c < 4; ++c) acc[c] += (q[c] * 257u) * w;
            }
            continue;
          }
          readRow16(src, ix0, j, ix1 - ix0 + 1, row.data());
          for (size_t i = 0; i < wx.size(); ++i) {
            double w = wx[i] * v;
            for (int c = 0; c < 4; ++c) acc[c] += row[i * 4 + c] * w;
          }
        }
        for (double& a : acc) a /= sumx * sumy;
      }
      // Premultiplied colour never exceeds its alpha.
      double a = std::clamp(acc[3], 0.0, double(kMax));
      // Adding 0.5 rounds to nearest. The clamps are needed because the cubic's negative weights
      // can push a result below 0 or above the range, and blend relies on colours not exceeding
      // alpha.
      px16[3] = uint32_t(a + 0.5);
      for (int c = 0; c < 3; ++c) px16[c] = uint32_t(std::clamp(acc[c], 0.0, a) + 0.5);
      uint32_t cover = mask ? mask->at(x + mp.x, y + mp.y)[0] * 257u : kMax;
      blend(dst.at(x, y), px16, mask ? &cover : nullptr, 1, op);
    }
  }
}

}  // namespace picture

/*
 * Resizes a rectangle of any picture onto an RGBA target with the Catmull-Rom filter, first across
 * and then down. The weights of both axes are worked out once, before any pixel is read. For each
 * target row the needed source rows are widened to four floats a pixel on the 16-bit scale,
 * filtered to the target's width and kept in a small cache, because neighbouring target rows share
 * most of them. Their weighted sum is clamped and narrowed to 8 bits only at the end, so rounding
 * happens once.
 */
#include "picture/resample.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace picture {

namespace {

// Four channel values of one pixel, filtered together.
typedef float v4f __attribute__((vector_size(16)));
// Has as many lanes as v4f, which __builtin_convertvector requires.
typedef int v4si __attribute__((vector_size(16)));

// The Catmull-Rom kernel for a distance t, which must not be negative. It is 1 at 0, 0 at 1 and
// from 2 on, and dips below zero in between: cubic(0.5) is 0.5625 and cubic(1.5) is -0.0625.
double cubic(double t) {
  if (t < 1) return (1.5 * t - 2.5) * t * t + 1;
  if (t < 2) return ((-0.5 * t + 2.5) * t - 4) * t + 2;
  return 0;
}

// All taps of one axis in three flat lists, so that filtering walks memory in order.
struct FlatTaps {
  // Output pixel i reads count[i] source pixels from first[i] on, with its weights starting at
  // weights[offset[i]]. The weights of one output pixel add up to 1, apart from float rounding.
  std::vector<int> first, count, offset;
  std::vector<float> weights;
  int longest = 0;
};

// Reads source row `y` (relative to sr) into 4 × sr width values.
struct RowReader {
  const Picture* src;
  Rect sr;
  std::vector<uint32_t> wide;  // for the kinds read through their 16-bit colours

  // The caller keeps sr inside the picture and gives out room for sr.dx() pixels.
  void operator()(int y, v4f* out) {
    y += sr.y0;
    int w = sr.dx();
    if (auto* q = std::get_if<RGBA>(src)) {
      const uint8_t* s = q->at(sr.x0, y);
      // Multiplying by 257 takes 0..255 exactly onto 0..65535, the scale on which the other
      // branches deliver too.
      for (int x = 0; x < w; ++x, s += 4) out[x] = v4f{float(s[0]), float(s[1]), float(s[2]), float(s[3])} * 257.f;
    } else if (auto* g = std::get_if<Gray>(src)) {
      const uint8_t* s = g->at(sr.x0, y);
      for (int x = 0; x < w; ++x) {
        float v = s[x] * 257.f;
        out[x] = v4f{v, v, v, 65535.f};
      }
    } else if (auto* c = std::get_if<YCbCr>(src)) {
      const uint8_t* ys = c->y + c->yOffset(sr.x0, y);
      // Chroma columns by shifting: the planes' coordinates are never negative.
      int across = samplingAcross(c->sampling) == 2 ? 1 : 0;
      int down = samplingDown(c->sampling);
      // Position and origin are divided separately, as in cOffset. With an origin row of 1 and two
      // rows per chroma sample, row 2 is 2 / 2 - 1 / 2 = 1, whereas (2 - 1) / 2 would pick chroma
      // row 0.
      size_t base = static_cast<size_t>(y / down - c->origin.y / down) * c->cStride;
      int ox = c->origin.x >> across;
      for (int x = 0; x < w; ++x) {
        size_t ci = base + static_cast<size_t>(((sr.x0 + x) >> across) - ox);
        RGB16 v = ycc16(ys[x], c->cb[ci], c->cr[ci]);
        out[x] = v4f{float(v.r), float(v.g), float(v.b), 65535.f};
      }
    } else {
      wide.resize(static_cast<size_t>(w) * 4);
      readRow16(*src, sr.x0, y, w, wide.data());
      for (int x = 0; x < w; ++x) {
        const uint32_t* p = &wide[static_cast<size_t>(x) * 4];
        out[x] = v4f{float(p[0]), float(p[1]), float(p[2]), float(p[3])};
      }
    }
  }
};

}  // namespace

namespace {

// Works out the weights for shrinking or enlarging m source pixels to n output pixels; the lists
// stay empty if either is below 1.
FlatTaps flatTaps(int n, int m) {
  FlatTaps f;
  if (n < 1 || m < 1) return f;
  f.first.reserve(static_cast<size_t>(n)), f.count.reserve(static_cast<size_t>(n)), f.offset.reserve(static_cast<size_t>(n));
  double s = static_cast<double>(m) / n;
  double k = 1, r = 2;
  // When shrinking, the kernel is stretched so that every source pixel still counts: from 8 to 2
  // pixels s is 4, k is 0.25 and the reach grows from 2 to 8. Enlarging keeps the plain kernel.
  if (s > 1) k = 1 / s, r = 2 * s;
  f.weights.reserve(static_cast<size_t>(n) * static_cast<size_t>(std::ceil(2 * r) + 1));
  std::vector<double> w(static_cast<size_t>(std::ceil(2 * r) + 4));
  for (int i = 0; i < n; ++i) {
    // Matches pixel centres, not corners: with s = 4, output 0 is centred on 1.5, the middle of
    // source pixels 0 to 3.
    double c = (i + 0.5) * s - 0.5;
    int j0 = std::max(0, static_cast<int>(std::floor(c - r)));
    int j1 = std::min(static_cast<int>(std::ceil(c + r)), m);
    // Zero weights at both ends are trimmed, those in between are kept since a tap is one unbroken
    // run. At equal sizes this leaves a single weight of 1, so the pixels pass through unchanged.
    int first = -1, last = -1;
    for (int j = j0; j < j1; ++j) {
      double t = std::abs((c - j) * k);
      double v = t < 2 ? cubic(t) : 0;
      w[static_cast<size_t>(j - j0)] = v;
      if (v != 0) {
        if (first < 0) first = j;
        last = j;
      }
    }
    f.offset.push_back(static_cast<int>(f.weights.size()));
    if (first < 0) {
      f.first.push_back(std::clamp(static_cast<int>(std::round(c)), 0, m - 1));
      f.count.push_back(1);
      f.weights.push_back(1.0f);
    } else {
      double sum = 0;
      for (int j = first; j <= last; ++j) sum += w[static_cast<size_t>(j - j0)];
      f.first.push_back(first);
      f.count.push_back(last - first + 1);
      // Dividing by the sum makes up for taps cut off at the edge. From 2 to 4 pixels, output 0
      // gets 0.867 and -0.070, which add up to 0.797 and become 1.088 and -0.088.
      for (int j = first; j <= last; ++j) f.weights.push_back(static_cast<float>(w[static_cast<size_t>(j - j0)] / sum));
    }
    f.longest = std::max(f.longest, f.count.back());
  }
  return f;
}

}  // namespace

// The same weights as a list of its own for each output pixel; empty if n or m is below 1.
std::vector<Tap> taps(int n, int m) {
  FlatTaps f = flatTaps(n, m);
  std::vector<Tap> out(f.first.size());
  for (size_t i = 0; i < out.size(); ++i) {
    auto w = f.weights.begin() + f.offset[i];
    out[i] = {f.first[i], std::vector<float>(w, w + f.count[i])};
  }
  return out;
}

// Stretches sr over the whole target and overwrites it without blending. Source rows are read
// while target rows are being written, so the two must not share pixels.
void catmullRom(const RGBA& target, const Picture& src, Rect sr) {
  // A rectangle reaching past the source is cut to the pixels the source has.
  sr = sr.intersect(boundsOf(src));
  int tw = target.width(), th = target.height();
  // With nothing to read or write, the target keeps its pixels.
  if (tw < 1 || th < 1 || sr.dx() < 1 || sr.dy() < 1) return;
  FlatTaps hx = flatTaps(tw, sr.dx());
  FlatTaps vy = flatTaps(th, sr.dy());
  RowReader read{&src, sr, {}};
  std::vector<v4f> source(static_cast<size_t>(sr.dx()));
  std::vector<v4f> acc(static_cast<size_t>(tw));

  // The window of filtered rows: at most as many as the longest vertical tap.
  struct Cached {
    int row;
    v4f* values;
  };
  std::vector<Cached> cache;
  std::vector<v4f*> spare;
  // Owns the row buffers, while cache and spare only point to them. Growing this list moves the
  // pointers, not the buffers, so those addresses stay valid.
  std::vector<std::unique_ptr<v4f[]>> owned;
  cache.reserve(static_cast<size_t>(vy.longest) + 1);
  spare.reserve(static_cast<size_t>(vy.longest) + 1);
  owned.reserve(static_cast<size_t>(vy.longest) + 1);

  // Returns source row `row`, counted from sr's top, filtered to the target's width. A row not in
  // the cache is read and filtered into a recycled buffer if there is one; the result holds until
  // that buffer goes back to spare.
  auto filtered = [&](int row) -> const v4f* {
    for (const Cached& c : cache) {
      if (c.row == row) return c.values;
    }
    v4f* out;
    if (!spare.empty()) {
      out = spare.back();
      spare.pop_back();
    } else {
      owned.push_back(std::make_unique<v4f[]>(static_cast<size_t>(tw)));
      out = owned.back().get();
    }
    read(row, source.data());
    const float* wts = hx.weights.data();
    for (int x = 0; x < tw; ++x) {
      const v4f* s = source.data() + hx.first[static_cast<size_t>(x)];
      const float* w = wts + hx.offset[static_cast<size_t>(x)];
      int n = hx.count[static_cast<size_t>(x)];
      v4f a = {0, 0, 0, 0};
      for (int i = 0; i < n; ++i) a += s[i] * w[i];
      out[x] = a;
    }
    cache.push_back({row, out});
    return out;
  };

  for (int o = 0; o < th; ++o) {
    int first = vy.first[static_cast<size_t>(o)];
    // Rows above this output row's first tap give their buffers back. If a later output row needs
    // one of them again, filtered() simply reads it anew. After an erase the next entry has moved
    // into slot i, so i stays.
    for (size_t i = 0; i < cache.size();) {
      if (cache[i].row < first) {
        spare.push_back(cache[i].values);
        cache.erase(cache.begin() + static_cast<ptrdiff_t>(i));
      } else {
        ++i;
      }
    }
    std::fill(acc.begin(), acc.end(), v4f{0, 0, 0, 0});
    const float* w = vy.weights.data() + vy.offset[static_cast<size_t>(o)];
    int n = vy.count[static_cast<size_t>(o)];
    for (int k = 0; k < n; ++k) {
      const v4f* row = filtered(first + k);
      float wk = w[k];
      for (int x = 0; x < tw; ++x) acc[static_cast<size_t>(x)] += row[x] * wk;
    }
    uint8_t* out = target.pix + static_cast<ptrdiff_t>(o) * target.stride;
    // At most 0 gives 0, at least 65535 gives 255, anything between its whole part's high byte.
    const v4f lo = {0, 0, 0, 0}, hi = {65535.f, 65535.f, 65535.f, 65535.f};
    // The negative weights can push a sum below 0 or above 65535, so clamping has to come before
    // the narrowing: -256 >> 8 is -1, which would be stored as 255. A value that was not changed
    // returns exactly: 60 × 257 = 15420, and 15420 >> 8 is 60.
    for (int x = 0; x < tw; ++x) {
      v4f a = acc[static_cast<size_t>(x)];
      a = a < lo ? lo : a;
      a = a > hi ? hi : a;
      v4si v = __builtin_convertvector(a, v4si) >> 8;
      for (int c = 0; c < 4; ++c) out[x * 4 + c] = static_cast<uint8_t>(v[c]);
    }
  }
}

}  // namespace picture

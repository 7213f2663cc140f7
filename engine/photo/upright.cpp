/*
 * Resizes pictures and turns them by quarter turns. The bilinear functions first work out source
 * positions and weights per axis, then blend in whole numbers; the Catmull-Rom path does the same
 * with real weights and two passes. The upright functions join the steps: fit the size inside an
 * edge, scale, then turn. Scaling comes first so that the turn has no more pixels to move than the
 * small copy holds.
 */
#include "photo/upright.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace photo {
namespace {

// One axis of the bilinear scaler: the two source positions and the weight of the second,
// in 1/256ths.
struct Tap {
  int a, b, f;
};

// Maps the centre of each output pixel back into the source. From 4 to 2 pixels the ratio is 2, so
// output 0 falls on 0.5 and blends pixels 0 and 1 with f = 128, and output 1 falls on 2.5 and
// blends 2 and 3. Both sizes must be at least 1, which the callers check first.
std::vector<Tap> taps(int src, int dst) {
  std::vector<Tap> t(static_cast<size_t>(dst));
  double ratio = static_cast<double>(src) / dst;
  for (int o = 0; o < dst; ++o) {
    double p = (o + 0.5) * ratio - 0.5;
    p = std::clamp(p, 0.0, static_cast<double>(src - 1));
    int a = static_cast<int>(p);
    int b = std::min(a + 1, src - 1);
    // Rounding can bring f up to 256, which gives the second pixel the full weight; 256 - f is
    // then 0 and does not wrap.
    t[static_cast<size_t>(o)] = {a, b, static_cast<int>((p - a) * 256 + 0.5)};
  }
  return t;
}

// The three weights add up to 65536, so white gives 65535 * 65536 + 32768, which still fits in 32
// bits, and the top byte is 255.
inline uint8_t luma16(uint32_t r8, uint32_t g8, uint32_t b8) {
  // 16-bit channels are the 8-bit ones times 257.
  uint32_t v = 19595u * (r8 * 257u) + 38470u * (g8 * 257u) + 7471u * (b8 * 257u) + 32768u;
  return static_cast<uint8_t>(v >> 24);
}

template <class Put>
void bilinear(const Image& src, int width, int height, Put put) {
  auto tx = taps(src.width, width);
  auto ty = taps(src.height, height);
  for (int y = 0; y < height; ++y) {
    const Tap& vy = ty[static_cast<size_t>(y)];
    const uint8_t* r0 = src.at(0, vy.a);
    const uint8_t* r1 = src.at(0, vy.b);
    for (int x = 0; x < width; ++x) {
      const Tap& vx = tx[static_cast<size_t>(x)];
      const uint8_t* p00 = r0 + vx.a * 4;
      const uint8_t* p01 = r0 + vx.b * 4;
      const uint8_t* p10 = r1 + vx.a * 4;
      const uint8_t* p11 = r1 + vx.b * 4;
      uint32_t c[4];
      for (int k = 0; k < 4; ++k) {
        uint32_t top = p00[k] * (256u - vx.f) + p01[k] * vx.f;
        uint32_t bot = p10[k] * (256u - vx.f) + p11[k] * vx.f;
        // The weights of the two axes multiply to 65536 in total; adding 32768, half of that,
        // before the shift rounds to the nearest value.
        c[k] = (top * (256u - vy.f) + bot * vy.f + 32768u) >> 16;
      }
      put(x, y, c);
    }
  }
}

}  // namespace

Image scaleRGBA(const Image& src, int width, int height) {
  // This must come before the scaler, which divides by the output size and reads source pixels.
  if (src.empty() || width <= 0 || height <= 0) {
    Image out(width, height);
    out.opaque = src.opaque;
    return out;
  }
  // Every pixel is written below: no need to clear a photo-sized buffer first.
  Image out = Image::Uninitialised(width, height);
  out.opaque = src.opaque;
  bilinear(src, width, height, [&](int x, int y, const uint32_t* c) {
    uint8_t* d = out.at(x, y);
    d[0] = static_cast<uint8_t>(c[0]);
    d[1] = static_cast<uint8_t>(c[1]);
    d[2] = static_cast<uint8_t>(c[2]);
    d[3] = static_cast<uint8_t>(c[3]);
  });
  return out;
}

GrayImage scaleToGray(const Image& src, int width, int height) {
  GrayImage out(width, height);
  if (src.empty() || out.empty()) return out;
  bilinear(src, width, height, [&](int x, int y, const uint32_t* c) { out.at(x, y) = luma16(c[0], c[1], c[2]); });
  return out;
}

void scaleGrayInto(const GrayImage& src, int width, int height, uint8_t* out) {
  // With nothing to scale, the caller's bytes are left as they were.
  if (src.empty() || width <= 0 || height <= 0) return;
  auto tx = taps(src.width, width);
  auto ty = taps(src.height, height);
  for (int y = 0; y < height; ++y) {
    const Tap& vy = ty[static_cast<size_t>(y)];
    for (int x = 0; x < width; ++x) {
      const Tap& vx = tx[static_cast<size_t>(x)];
      uint32_t top = src.at(vx.a, vy.a) * (256u - vx.f) + src.at(vx.b, vy.a) * vx.f;
      uint32_t bot = src.at(vx.a, vy.b) * (256u - vx.f) + src.at(vx.b, vy.b) * vx.f;
      out[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>((top * (256u - vy.f) + bot * vy.f + 32768u) >> 16);
    }
  }
}

GrayImage scaleGray(const GrayImage& src, int width, int height) {
  GrayImage out(width, height);
  scaleGrayInto(src, width, height, out.pix.data());
  return out;
}

namespace {

// The curve is 1 at 0, falls to 0 at 1 and 2, and dips below zero between those two: at 1.5 it is
// -0.0625. Results can therefore overshoot the range of a byte.
double catmull_rom(double x) {
  x = std::fabs(x);
  if (x < 1) return 1.5 * x * x * x - 2.5 * x * x + 1;
  if (x < 2) return -0.5 * x * x * x + 2.5 * x * x - 4 * x + 2;
  return 0;
}

// Weights of one output position along one axis: the first source index and the weights.
struct Span {
  int first;
  std::vector<double> w;
};

std::vector<Span> cubic_spans(int src, int dst) {
  std::vector<Span> spans(static_cast<size_t>(dst));
  double ratio = static_cast<double>(src) / dst;
  // Shrinking widens the kernel by the ratio, while enlarging leaves it at two pixels either side.
  // From 4 to 2 pixels the support is 4, and output 0 with its centre at 0.5 takes source
  // positions -3 to 4.
  double stretch = std::max(1.0, ratio);
  double support = 2 * stretch;
  for (int o = 0; o < dst; ++o) {
    double centre = (o + 0.5) * ratio - 0.5;
    // Positions exactly at the edge of the support are left out, as their weight is 0. The range
    // may run past the picture on both sides; whoever reads the pixels has to clamp the index.
    int lo = static_cast<int>(std::floor(centre - support)) + 1;
    int hi = static_cast<int>(std::ceil(centre + support)) - 1;
    Span& s = spans[static_cast<size_t>(o)];
    s.first = lo;
    double sum = 0;
    for (int i = lo; i <= hi; ++i) {
      double w = catmull_rom((i - centre) / stretch);
      s.w.push_back(w);
      sum += w;
    }
    // Makes the weights add up to 1, so that a flat area keeps its brightness.
    if (sum != 0) {
      for (double& w : s.w) w /= sum;
    }
  }
  return spans;
}

}  // namespace

GrayImage catmullRomGray(const GrayImage& src, int width, int height) {
  GrayImage out(width, height);
  if (src.empty() || out.empty()) return out;
  auto sx = cubic_spans(src.width, width);
  auto sy = cubic_spans(src.height, height);
  // Rows first into reals, then columns.
  std::vector<double> rows(static_cast<size_t>(src.height) * width);
  for (int y = 0; y < src.height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Span& s = sx[static_cast<size_t>(x)];
      double v = 0;
      for (size_t i = 0; i < s.w.size(); ++i) {
        // Positions outside the picture repeat its edge pixel.
        int xi = std::clamp(s.first + static_cast<int>(i), 0, src.width - 1);
        v += s.w[i] * src.at(xi, y);
      }
      rows[static_cast<size_t>(y) * width + x] = v;
    }
  }
  for (int y = 0; y < height; ++y) {
    const Span& s = sy[static_cast<size_t>(y)];
    for (int x = 0; x < width; ++x) {
      double v = 0;
      for (size_t i = 0; i < s.w.size(); ++i) {
        int yi = std::clamp(s.first + static_cast<int>(i), 0, src.height - 1);
        v += s.w[i] * rows[static_cast<size_t>(yi) * width + x];
      }
      // Clamping catches the overshoot that the kernel's negative weights cause beside sharp
      // edges.
      out.at(x, y) = static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
    }
  }
  return out;
}

void fitInside(int w, int h, int edge, int* out_w, int* out_h) {
  double factor = std::min(1.0, static_cast<double>(edge) / std::max(std::max(w, h), 1));
  *out_w = std::max(1, static_cast<int>(w * factor));
  *out_h = std::max(1, static_cast<int>(h * factor));
}

GrayImage uprightGrayEdge(const Image& picture, int edge) {
  if (picture.empty()) return {};
  int w, h;
  fitInside(picture.width, picture.height, edge, &w, &h);
  return scaleToGray(picture, w, h);
}

GrayImage turnedGray(GrayImage gray, int turn) {
  // Turns other than these three, 0 among them, hand the picture back as it came.
  if (turn != 90 && turn != 180 && turn != 270) return gray;
  int w = gray.width, h = gray.height;
  GrayImage out = turn == 180 ? GrayImage(w, h) : GrayImage(h, w);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t v = gray.at(x, y);
      // Turns are clockwise. In a picture 3 wide and 2 high, the top left pixel goes to (1, 0),
      // the top right, for 90, and to (0, 2), the bottom left, for 270.
      if (turn == 90) {
        out.at(h - 1 - y, x) = v;
      } else if (turn == 180) {
        out.at(w - 1 - x, h - 1 - y) = v;
      } else {
        out.at(y, w - 1 - x) = v;
      }
    }
  }
  return out;
}

GrayImage uprightGray(const Image& picture, int turn) { return turnedGray(uprightGrayEdge(picture, kGrayEdge), turn); }

Image turnedRGBA(Image picture, int turn) {
  if (turn != 90 && turn != 180 && turn != 270) return picture;
  int w = picture.width, h = picture.height;
  Image out = turn == 180 ? Image(w, h) : Image(h, w);
  out.opaque = picture.opaque;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const uint8_t* s = picture.at(x, y);
      // The same mapping as in turnedGray, with four bytes copied per pixel.
      uint8_t* d = turn == 90 ? out.at(h - 1 - y, x) : turn == 180 ? out.at(w - 1 - x, h - 1 - y) : out.at(y, w - 1 - x);
      std::copy(s, s + 4, d);
    }
  }
  return out;
}

Image uprightColour(const Image& picture, int turn, int edge) {
  if (picture.empty()) return {};
  int w, h;
  fitInside(picture.width, picture.height, edge, &w, &h);
  // The edge limit still holds after the turn, because a quarter turn merely swaps the two sides.
  return turnedRGBA(scaleRGBA(picture, w, h), turn);
}

}  // namespace photo

/*
 * Checks the resampler on inputs whose result is known beforehand: a copy at the same size,
 * constant pictures, a one-pixel-wide source, empty rectangles and even stripes. The helpers build
 * repeatable patterns and compare pictures byte for byte; weight sums and averages get a tolerance
 * instead. Some tests call taps directly to see the windows, the others go through catmullRom.
 */
#include "picture/resample.h"

#include <gtest/gtest.h>

#include <numeric>

namespace picture {
namespace {

// Values step by 37 across, 11 down and 53 between channels (mod 256), so a shifted row, column or
// channel changes the bytes.
uint8_t wave(int x, int y, int c) { return static_cast<uint8_t>((x * 37 + y * 11 + c * 53) % 256); }

RGBA busyRGBA(int w, int h) {
  RGBA p(rect(w, h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* q = p.at(x, y);
      q[3] = static_cast<uint8_t>(std::max<int>(wave(x, y, 3), 1));
      // Scaling by the alpha makes valid premultiplied pixels: 200 at alpha 100 is stored as 78,
      // never above the alpha.
      for (int c = 0; c < 3; ++c) q[c] = static_cast<uint8_t>(wave(x, y, c) * q[3] / 255);
    }
  return p;
}

bool samePixels(const RGBA& a, const RGBA& b) {
  if (a.bounds != b.bounds) return false;
  for (int y = a.bounds.y0; y < a.bounds.y1; ++y)
    if (std::memcmp(a.row(y), b.row(y), static_cast<size_t>(a.width()) * 4) != 0) return false;
  return true;
}

TEST(CatmullRom, OwnSizeCopiesEveryKindByteForByte) {
  const int w = 23, h = 17;
  Gray g(rect(w, h));
  YCbCr ycc(rect(w, h), Sampling::s420);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      *g.at(x, y) = wave(x, y, 0);
      ycc.y[ycc.yOffset(x, y)] = wave(x, y, 1);
      // At 4:2:0 up to four pixels share a chroma sample and the last write stays; the odd size
      // leaves edge samples that fewer pixels share.
      ycc.cb[ycc.cOffset(x, y)] = wave(x, y, 2);
      ycc.cr[ycc.cOffset(x, y)] = wave(y, x, 2);
    }
  RGBA rgba = busyRGBA(w, h);
  struct Case {
    const char* name;
    Picture src;
  } cases[] = {{"rgba", rgba}, {"grey", g}, {"ycbcr", ycc}};
  for (const Case& c : cases) {
    RGBA out(rect(w, h));
    catmullRom(out, c.src, boundsOf(c.src));
    EXPECT_TRUE(samePixels(out, toRGBA(c.src))) << c.name;
  }
  // A part of the source at its own size is that part.
  RGBA part(rect(5, 4));
  catmullRom(part, rgba, {3, 2, 8, 6});
  EXPECT_TRUE(samePixels(part, toRGBA(rgba.sub({3, 2, 8, 6}))));
}

TEST(CatmullRom, HalvingTapsReachFourSamplesEachWay) {
  // Output i is centred on source (i + 0.5) × 2 - 0.5, so i = 5 lies at 10.5; the kernel's reach
  // of 2 doubles to 4.
  std::vector<Tap> ts = taps(10, 20);
  ASSERT_EQ(ts.size(), 10u);
  EXPECT_EQ(ts[5].first, 7);  // centre 10.5: samples 7 … 14
  EXPECT_EQ(ts[5].weights.size(), 8u);
  EXPECT_EQ(ts[0].first, 0);  // cut at the edge
  EXPECT_EQ(ts[0].weights.size(), 5u);  // samples 0 … 4 of the centre 0.5
  for (const Tap& t : ts) EXPECT_NEAR(std::accumulate(t.weights.begin(), t.weights.end(), 0.0), 1.0, 1e-6);
  // Scale 1: one weight on the same sample.
  for (const Tap& t : taps(6, 6)) EXPECT_EQ(t.weights, std::vector<float>{1.0f});
}

TEST(CatmullRom, OnePixelEnlargesToAConstantRow) {
  // Each window is cut to the single sample and renormalised, so its weight is exactly 1.
  for (const Tap& t : taps(9, 1)) {
    EXPECT_EQ(t.first, 0);
    EXPECT_EQ(t.weights, std::vector<float>{1.0f});
  }
  RGBA src = busyRGBA(1, 3);
  RGBA out(rect(40, 3));
  catmullRom(out, src, src.bounds);
  for (int x = 0; x < 40; ++x) EXPECT_EQ(std::memcmp(out.at(x, 1), src.at(0, 1), 4), 0) << x;
}

TEST(CatmullRom, EmptyRectanglesLeaveTheTargetAlone) {
  RGBA src = busyRGBA(8, 8);
  struct Case {
    Rect target, sr;
  } cases[] = {{rect(4, 4), {2, 2, 2, 6}}, {rect(4, 4), {2, 2, 6, 2}}, {rect(0, 4), src.bounds}, {rect(4, 0), src.bounds}};
  for (const Case& c : cases) {
    RGBA out(c.target);
    // The 77 reveals any write to the target, even one of zeros.
    if (!out.empty()) out.at(1, 1)[0] = 77;
    catmullRom(out, src, c.sr);
    if (!out.empty()) {
      EXPECT_EQ(out.at(1, 1)[0], 77);
      EXPECT_EQ(out.at(0, 0)[0], 0);
    }
  }
}

TEST(CatmullRom, GreyComesOutOpaqueAndRGBAKeepsItsAlpha) {
  Gray g(rect(30, 30));
  RGBA glass(rect(30, 30));
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 30; ++x) {
      *g.at(x, y) = static_cast<uint8_t>(x * 8);
      uint8_t* q = glass.at(x, y);
      q[0] = q[1] = q[2] = 40, q[3] = 100;
    }
  for (Rect size : {rect(7, 11), rect(61, 45)}) {
    RGBA a(size), b(size);
    catmullRom(a, g, g.bounds);
    catmullRom(b, glass, glass.bounds);
    for (int y = 0; y < size.y1; ++y)
      for (int x = 0; x < size.x1; ++x) {
        ASSERT_EQ(a.at(x, y)[3], 255);
        ASSERT_EQ(b.at(x, y)[3], 100) << x << "," << y;
        ASSERT_EQ(b.at(x, y)[0], 40);
      }
  }
}

TEST(CatmullRom, ShrinkingAveragesFineDetail) {
  // Alternate black and white columns: every shrunk pixel is a mid grey, never a stripe.
  Gray g(rect(64, 8));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 64; ++x) *g.at(x, y) = x % 2 ? 255 : 0;
  RGBA out(rect(16, 2));
  catmullRom(out, g, g.bounds);
  // Shrinking by 4 spreads a window over about 16 columns, half of them white, for a mean near
  // 127.5. Columns 0 and 15 are left out because their windows are cut the most.
  for (int x = 1; x < 15; ++x) EXPECT_NEAR(out.at(x, 1)[0], 127, 2) << x;
}

}  // namespace
}  // namespace picture

/*
 * Exercises the pixel containers, the colour conversions and the drawing steps on small pictures
 * whose results can be worked out by hand. The Picture tests compare buffer addresses to prove
 * that pixels are shared or moved, then check single pixels and chroma positions. The Draw and
 * Transform tests prepare a target, run one operation and look at a few pixels inside and outside
 * the affected area. Drawing changes its target, so a target is built afresh wherever a case must
 * not see the result of the one before.
 */
#include "picture/picture.h"

#include <gtest/gtest.h>

#include "picture/draw.h"

namespace picture {
namespace {

// The four bytes are stored as given, with no premultiplying, so a caller who wants
// half-transparent red passes 128, 0, 0, 128. The loops run in r's own coordinates because at()
// subtracts the corner of the bounds.
RGBA filled(Rect r, uint8_t v0, uint8_t v1, uint8_t v2, uint8_t a) {
  RGBA p(r);
  for (int y = r.y0; y < r.y1; ++y) {
    for (int x = r.x0; x < r.x1; ++x) {
      uint8_t* q = p.at(x, y);
      q[0] = v0, q[1] = v1, q[2] = v2, q[3] = a;
    }
  }
  return p;
}

// Copies the four bytes out, so a later drawing step cannot change a value already taken. The
// pixel must lie inside p's bounds, which at() does not check.
std::vector<uint8_t> px(const RGBA& p, int x, int y) { return {p.at(x, y), p.at(x, y) + 4}; }

// Each colour is divided by alpha / 255: 100 × 255 / 200 is 127.5 and becomes 128, 50 × 255 / 200
// is 63.75 and becomes 64, and 1 × 255 / 3 is exactly 85.
TEST(Picture, UnpremultipliedUndoesTheAlphaInPlace) {
  struct Case {
    uint8_t in[4], out[4];
  } cases[] = {
      {{100, 50, 0, 200}, {128, 64, 0, 200}},  // rounded to the nearest
      {{9, 9, 9, 0}, {9, 9, 9, 0}},            // nothing to divide by: left as it is
      {{10, 20, 30, 255}, {10, 20, 30, 255}},  // opaque: unchanged
      {{3, 1, 0, 3}, {255, 85, 0, 3}},
  };
  for (const Case& c : cases) {
    RGBA p = filled(rect(2, 1), c.in[0], c.in[1], c.in[2], c.in[3]);
    // Kept from before the move: if the result starts at the same address, the conversion happened
    // in place.
    uint8_t* first = p.pix;
    NRGBA n = unpremultiplied(std::move(p));
    EXPECT_EQ(n.pix, first);
    EXPECT_EQ(std::vector<uint8_t>(n.at(1, 0), n.at(1, 0) + 4), std::vector<uint8_t>(c.out, c.out + 4));
  }
}

TEST(Picture, SubPicturesShareAndClip) {
  RGBA p(rect(10, 8));
  // A sub-picture keeps its parent's coordinates. Clipping leaves columns 6 to 9 and rows 5 to 7,
  // and (7, 6) names the same pixel in both pictures although s.pix points at (6, 5).
  RGBA s = p.sub({6, 5, 20, 20});
  EXPECT_EQ(s.bounds, (Rect{6, 5, 10, 8}));
  s.at(7, 6)[1] = 99;
  EXPECT_EQ(p.at(7, 6)[1], 99);
  // Without any overlap the result has empty bounds, and sub() then leaves pix where it was, so
  // emptiness has to be tested before pixels are touched.
  EXPECT_TRUE(p.sub({20, 20, 30, 30}).empty());
}

TEST(Picture, AdoptsDecodedPixelsWithoutCopying) {
  photo::Image img(30, 20);
  img.at(3, 4)[0] = 7;
  const uint8_t* bytes = img.pix.data();
  // Counted after the image has its buffer, so an unchanged count after adopt() means that no
  // second buffer was made.
  int64_t live = photo::LivePixelBytes();
  Picture p = adopt(std::move(img));
  ASSERT_TRUE(std::holds_alternative<RGBA>(p));
  EXPECT_EQ(std::get<RGBA>(p).pix, bytes);
  EXPECT_EQ(std::get<RGBA>(p).at(3, 4)[0], 7);
  EXPECT_EQ(photo::LivePixelBytes(), live);

  photo::Image clear(2, 2);
  clear.opaque = false;
  EXPECT_TRUE(std::holds_alternative<NRGBA>(adopt(std::move(clear))));

  // Back to a photo::Image: the lone owner's pixels move out.
  photo::Image back = toImage(std::move(p));
  // The same address can come back only while p is the sole owner; the std::get calls above yield
  // references and so add no owner.
  EXPECT_EQ(back.pix.data(), bytes);
}

// Pixel (3, 5) is divided by the sampling factors with the fraction dropped: s420 gives (3 / 2, 5
// / 2) = (1, 2), while s440 halves only the row and gives (3, 2).
TEST(Picture, ChromaSampleOfEachSampling) {
  struct Case {
    Sampling s;
    int cx, cy;  // chroma sample of pixel (3, 5)
  } cases[] = {{Sampling::s444, 3, 5}, {Sampling::s422, 1, 5}, {Sampling::s420, 1, 2}, {Sampling::s440, 3, 2}};
  for (const Case& c : cases) {
    YCbCr p(rect(6, 7), c.s);
    // All other samples stay zero, so reading a neighbouring chroma sample would give a clearly
    // different colour. The planes start at (0, 0), which is why the chroma index below needs no
    // origin.
    p.y[p.yOffset(3, 5)] = 120;
    p.cb[static_cast<size_t>(c.cy) * p.cStride + c.cx] = 90;
    p.cr[static_cast<size_t>(c.cy) * p.cStride + c.cx] = 200;
    RGB16 want = ycc16(120, 90, 200);
    Colour16 got = at16(p, 3, 5);
    EXPECT_EQ(got, (Colour16{want.r, want.g, want.b, 0xffff})) << int(c.s);
  }
  // The 8-bit conversion is the upper byte of the 16-bit one.
  EXPECT_EQ(ycc16(255, 128, 128).r, 0xffffu);
  // With both chroma values at 128 only luma counts: 255 × 0x10101 is 0xffffff, just within the
  // clamp, and its upper 16 bits are 0xffff.
  EXPECT_EQ(ycc16(0, 128, 128).g, 0u);
}

TEST(Draw, BlendsReplacesAndMasks) {
  Alpha none(rect(4, 4));
  Alpha full(rect(4, 4));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) *full.at(x, y) = 255;
  // Half-transparent red (premultiplied) on opaque blue.
  RGBA red = filled(rect(4, 4), 128, 0, 0, 128);
  // Over keeps (255 - 128) / 255 of the target: blue becomes 127 and alpha 128 + 127 = 255. An
  // empty mask leaves the target alone under over, but under replace it clears it to transparent.
  struct Case {
    const char* name;
    const Alpha* mask;
    Op op;
    std::vector<uint8_t> want;
  } cases[] = {
      {"over", nullptr, Op::over, {128, 0, 127, 255}},
      {"over, full mask", &full, Op::over, {128, 0, 127, 255}},
      {"over, empty mask", &none, Op::over, {0, 0, 255, 255}},
      {"replace", nullptr, Op::replace, {128, 0, 0, 128}},
      {"replace, empty mask", &none, Op::replace, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    RGBA dst = filled(rect(4, 4), 0, 0, 255, 255);
    drawMask(dst, rect(4, 4), red, {0, 0}, c.mask, {0, 0}, c.op);
    EXPECT_EQ(px(dst, 2, 2), c.want) << c.name;
  }
}

TEST(Draw, ClipsAndLeavesTheRestAlone) {
  RGBA dst = filled(rect(6, 6), 10, 10, 10, 255);
  RGBA src = filled({0, 0, 2, 2}, 200, 200, 200, 255);
  // The source covers only 2 × 2 of the 4 × 4 rectangle; the empty rectangle draws nothing.
  draw(dst, {1, 1, 5, 5}, src, {0, 0}, Op::replace);
  // Left and right edge are both 3, so the rectangle has no columns even though it spans three
  // rows.
  draw(dst, {3, 3, 3, 6}, src, {0, 0}, Op::replace);
  // Source pixel (0, 0) lands on (1, 1), so the source ends at (2, 2), and (3, 3) keeps its old
  // value although it lies inside the rectangle.
  EXPECT_EQ(px(dst, 1, 1)[0], 200);
  EXPECT_EQ(px(dst, 2, 2)[0], 200);
  EXPECT_EQ(px(dst, 3, 3)[0], 10);
  EXPECT_EQ(px(dst, 0, 0)[0], 10);
  // A uniform colour fills the rectangle.
  draw(dst, {4, 4, 6, 6}, Uniform{fromNRGBA(0, 255, 0, 255)}, {}, Op::over);
  EXPECT_EQ(px(dst, 5, 5), (std::vector<uint8_t>{0, 255, 0, 255}));
}

// The row 1 2 3 4 5 is drawn one pixel to the right over itself and must become 1 1 2 3 4. A plain
// copy from left to right would read pixels it had just written and spread the first 1 over the
// whole row.
TEST(Draw, OntoItselfReadsTheOldPixels) {
  RGBA p(rect(5, 1));
  for (int x = 0; x < 5; ++x) p.at(x, 0)[0] = static_cast<uint8_t>(x + 1), p.at(x, 0)[3] = 255;
  draw(p, {1, 0, 5, 1}, p, {0, 0}, Op::replace);
  for (int x = 0; x < 5; ++x) EXPECT_EQ(p.at(x, 0)[0], x == 0 ? 1 : x) << x;
}

TEST(Transform, IdentityAndShiftCopyExactly) {
  RGBA src(rect(8, 6));
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) {
      uint8_t* q = src.at(x, y);
      q[0] = static_cast<uint8_t>(x * 30), q[1] = static_cast<uint8_t>(y * 40), q[2] = 7, q[3] = 255;
    }
  for (Kernel k : {Kernel::catmullRom, Kernel::approxBilinear}) {
    RGBA dst(rect(12, 12));
    // The matrix maps source to target as two rows of three, so this one shifts by (3, 2), and
    // source pixel (5, 4) lands on (8, 6).
    transform(dst, {1, 0, 3, 0, 1, 2}, src, src.bounds, Op::replace, k);
    EXPECT_EQ(px(dst, 3 + 5, 2 + 4), px(src, 5, 4));
    EXPECT_EQ(px(dst, 3, 2), px(src, 0, 0));
    EXPECT_EQ(px(dst, 2, 2)[3], 0);  // outside the placed source
  }
}

TEST(Transform, ScalingKeepsAFlatColourFlat) {
  RGBA src = filled(rect(40, 30), 60, 120, 180, 255);
  for (Kernel k : {Kernel::catmullRom, Kernel::approxBilinear}) {
    // At 0.25 the source covers 10 × 7.5 target pixels and at 3 it covers 120 × 90, so (5, 5) lies
    // inside it both times.
    for (double s : {0.25, 3.0}) {
      RGBA dst(rect(130, 130));
      transform(dst, {s, 0, 0, 0, s, 0}, src, src.bounds, Op::over, k);
      EXPECT_EQ(px(dst, 5, 5), (std::vector<uint8_t>{60, 120, 180, 255})) << s;
    }
  }
  // Through a mask that covers nothing the target stays as it was.
  Alpha none(rect(10, 10));
  RGBA dst(rect(10, 10));
  transform(dst, {}, src, src.bounds, Op::over, Kernel::catmullRom, &none, {});
  EXPECT_EQ(px(dst, 5, 5)[3], 0);
}

}  // namespace
}  // namespace picture

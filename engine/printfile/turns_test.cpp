#include "printfile/turns.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "printfile/canvas.h"
#include "printfile/looks.h"

namespace printfile {
namespace {

TEST(TurnAbout, PutsTheSourceCentreOnTheTargetCentre) {
  struct Case {
    double degrees;
  } cases[] = {{0}, {5}, {-5}, {90}, {180}};
  for (auto c : cases) {
    picture::Affine m = turnAbout(picture::rect(200, 100), {1000, 500, 1300, 700}, c.degrees);
    double x = m.a * 100 + m.b * 50 + m.c, y = m.d * 100 + m.e * 50 + m.f;
    EXPECT_NEAR(x, 1150, 1e-9) << c.degrees;
    EXPECT_NEAR(y, 600, 1e-9) << c.degrees;
  }
  // A quarter turn lays the source's width down the page.
  picture::Affine q = turnAbout(picture::rect(200, 100), {0, 0, 100, 200}, 90);
  // The top edge, (0,0) to (200,0), runs down the target's right side.
  EXPECT_NEAR(q.c, 100, 1e-9);
  EXPECT_NEAR(q.f, 0, 1e-9);
  EXPECT_NEAR(q.a * 200 + q.c, 100, 1e-9);
  EXPECT_NEAR(q.d * 200 + q.f, 200, 1e-9);
}

TEST(AlphaOf, TakesTheWholePartOfAlphaTimesFactor) {
  picture::RGBA p(picture::rect(2, 1));
  p.at(0, 0)[3] = 255;
  p.at(1, 0)[3] = 100;
  picture::Alpha a = alphaOf(p, 0.45);
  EXPECT_EQ(a.at(0, 0)[0], 114);  // 114.75
  EXPECT_EQ(a.at(1, 0)[0], 45);
}

TEST(BoxBlur, AveragesWithTheEndsRepeated) {
  picture::Alpha a(picture::rect(5, 1));
  uint8_t v[] = {0, 0, 0, 0, 250};
  for (int x = 0; x < 5; x++) a.at(x, 0)[0] = v[x];
  boxBlur(a, 1);
  uint8_t want[] = {0, 0, 0, 83, 166};
  for (int x = 0; x < 5; x++) EXPECT_EQ(a.at(x, 0)[0], want[x]) << x;

  // A radius far beyond the line still averages over repeated ends.
  picture::Alpha b(picture::rect(3, 1));
  b.at(0, 0)[0] = 30;
  b.at(2, 0)[0] = 90;
  boxBlur(b, 10);
  // Each output sums 21 clamped samples: the end values repeat beyond the line.
  EXPECT_EQ(b.at(0, 0)[0], (11 * 30 + 1 * 0 + 9 * 90) / 21);
}

TEST(BoxBlur, BelowRadiusOneChangesNothing) {
  picture::Alpha a(picture::rect(3, 3));
  a.at(1, 1)[0] = 200;
  boxBlur(a, 0);
  EXPECT_EQ(a.at(1, 1)[0], 200);
  EXPECT_EQ(a.at(0, 0)[0], 0);
}


std::array<int, 4> px(const picture::RGBA& p, int x, int y) {
  const uint8_t* q = p.at(x, y);
  return {q[0], q[1], q[2], q[3]};
}

picture::RGBA painted(int w, int h, picture::Colour16 c) {
  picture::RGBA p(picture::rect(w, h));
  fill(p, p.bounds, c);
  return p;
}

TEST(TurnedBounds, CutsTheMinimumTowardZeroAndRoundsTheMaximumUp) {
  picture::Rect r = picture::rect(10, 10);
  EXPECT_EQ(turnedBounds(r, turnAbout(r, r, 0)), r);
  // Half the diagonal is 7.07: -2.07 is cut to -2, 12.07 raised to 13.
  EXPECT_EQ(turnedBounds(r, turnAbout(r, r, 45)), (picture::Rect{-2, -2, 13, 13}));
}

TEST(StraightenedSize, FollowsTheTiltOutlineBothWays) {
  struct Case {
    double tilt;
    picture::Rect want;
  } cases[] = {{5, picture::rect(1584, 1129)}, {-5, picture::rect(1584, 1129)}, {0, picture::rect(1502, 1002)}};
  for (auto c : cases) EXPECT_EQ(straightenedSize({40, 60, 1540, 1060}, c.tilt), c.want) << c.tilt;
}

TEST(StraightenedPiece, TurnsThePhotoInsideTheBoxAndEachWay) {
  // A photo black on the left half and white on the right: the edge leans with the tilt.
  picture::RGBA photoPx = painted(400, 400, kWhite);
  fill(photoPx, {0, 0, 200, 400}, kBlack);
  Loader load = [&](const photo::Photo&) -> core::Result<Loaded> { return Loaded{photoPx, 0}; };
  auto edgeAt = [](const picture::RGBA& p, int y) {
    for (int x = 0; x < p.width(); ++x)
      if (p.at(x, y)[0] > 127) return x;
    return -1;
  };
  struct Case {
    double tilt;
    int lean;  // the edge's column at the bottom minus at the top: clockwise turns take the top right
  } cases[] = {{10, -1}, {-10, 1}};
  for (auto c : cases) {
    album::PhotoBox pb;
    pb.focusX = pb.focusY = 0.5, pb.tilt = c.tilt;
    auto piece = straightenedPiece({0, 0, 100, 100}, load, true, photo::Photo{}, pb);
    ASSERT_TRUE(piece) << c.tilt;
    EXPECT_EQ(piece->bounds, picture::rect(100, 100));
    int top = edgeAt(*piece, 0), bottom = edgeAt(*piece, 99);
    EXPECT_EQ((bottom - top) * c.lean > 10, true) << c.tilt << ": " << top << " " << bottom;
    EXPECT_NEAR((top + bottom) / 2.0, 50, 2) << c.tilt;
  }
  // A loader's error comes back unchanged.
  Loader broken = [](const photo::Photo&) -> core::Result<Loaded> { return core::fail(core::errorf("no pixels")); };
  album::PhotoBox pb;
  pb.tilt = 3;
  auto failed = straightenedPiece({0, 0, 10, 10}, broken, true, photo::Photo{}, pb);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message(), "no pixels");
}

TEST(TurnAndCut, AtZeroDegreesReturnsTheMiddle) {
  picture::RGBA src(picture::Rect{3, 4, 10, 9});  // 7 × 5, not at (0, 0)
  for (int y = 4; y < 9; ++y)
    for (int x = 3; x < 10; ++x) {
      uint8_t* q = src.at(x, y);
      q[0] = static_cast<uint8_t>(x * 20), q[1] = static_cast<uint8_t>(y * 20), q[2] = 7, q[3] = 255;
    }
  picture::RGBA cut = turnAndCut(src, 3, 3, 0);
  ASSERT_EQ(cut.bounds, picture::rect(3, 3));
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(px(cut, x, y), px(src, 5 + x, 5 + y)) << x << "," << y;
  // An odd difference in width samples half-way between two columns.
  picture::RGBA odd = turnAndCut(src, 4, 3, 0);
  EXPECT_EQ(px(odd, 0, 0)[0], 90);  // (80 + 100) / 2
}

TEST(Blended, SamplesBilinearlyAndClampsToThePicture) {
  picture::RGBA p(picture::rect(2, 2));
  uint8_t v[4] = {0, 100, 200, 51};
  for (int i = 0; i < 4; ++i) std::fill_n(p.at(i % 2, i / 2), 4, v[i]);
  EXPECT_EQ(blended(p, 0.5, 0.5)[0], 88);  // 87.75
  EXPECT_EQ(blended(p, 0.25, 0)[1], 25);
  EXPECT_EQ(blended(p, -3, 9)[2], 200);
  EXPECT_EQ(blended(p, 7, -1)[3], 100);
}

TEST(AsRGBA, KeepsAnRGBAAndCopiesOthersWithTheirBounds) {
  picture::RGBA p(picture::rect(2, 2));
  EXPECT_EQ(asRGBA(p).pix, p.pix);
  picture::Gray g(picture::Rect{1, 1, 3, 2});
  g.at(2, 1)[0] = 77;
  picture::RGBA c = asRGBA(g);
  EXPECT_EQ(c.bounds, g.bounds);
  EXPECT_EQ(px(c, 2, 1), (std::array<int, 4>{77, 77, 77, 255}));
}

TEST(PlaceTurned, AQuarterTurnLaysTheBoxAcrossItsCentre) {
  picture::RGBA canvas = painted(300, 300, kWhite);
  framing f;
  f.dotsPerInch = 300;
  placeTurned(canvas, painted(100, 50, picture::Colour16{0, 0, 65535, 65535}), {100, 125, 200, 175}, 0, 90, f);
  constexpr std::array<int, 4> blue{0, 0, 255, 255}, white{255, 255, 255, 255};
  struct Case {
    int x, y;
    std::array<int, 4> want;
  } cases[] = {{150, 100, blue}, {150, 199, blue}, {125, 150, blue},  {174, 150, blue},
               {150, 99, white}, {150, 200, white}, {124, 150, white}, {175, 150, white}};
  for (auto c : cases) EXPECT_EQ(px(canvas, c.x, c.y), c.want) << c.x << "," << c.y;
}

TEST(PlaceTurned, TheShadowBlursThreeTimesAndDropsAFifthOfAnInch) {
  // Turned by a hair so that the box still sits on whole pixels; the shadow is then a blurred
  // rectangle whose middle column can be worked out with the line blur alone.
  const int dpi = 300, b = 36, drop = 15;
  picture::Rect box{200, 200, 400, 400};
  picture::RGBA canvas = painted(600, 700, kWhite);
  framing f;
  f.dotsPerInch = dpi;
  f.shadow = 1;
  picture::RGBA piece = painted(200, 200, kBlack);
  picture::Affine m = turnAbout(picture::rect(200, 200), box, 0);
  drawTurnedShadow(canvas, piece, m, f);

  // The alpha column: 114 (0.45 × 255) down the box, 2b of room either side, three blurs of b / 2.
  std::vector<uint8_t> column(200 + 4 * b, 0);
  std::fill_n(column.begin() + 2 * b, 200, 114);
  std::vector<int> scratch(column.size());
  for (int i = 0; i < 3; ++i) blurLine(column.data(), 1, static_cast<int>(column.size()), b / 2, scratch);
  for (int i = 0; i < static_cast<int>(column.size()); ++i) {
    int y = box.y0 - 2 * b + drop + i;
    // Black over white through the coverage.
    uint32_t keep = 65535 - column[static_cast<size_t>(i)] * 257u;
    int want = static_cast<int>((255u * 257u * keep / 65535u) >> 8);
    ASSERT_EQ(canvas.at(300, y)[0], want) << y;
  }
  EXPECT_EQ(canvas.at(300, box.y0 - 2 * b + drop - 1)[0], 255);

  // placeTurned draws it under the photo, and not at all without a shadow.
  for (double shadow : {0.0, 1.0}) {
    picture::RGBA c = painted(600, 700, kWhite);
    f.shadow = shadow;
    placeTurned(c, painted(200, 200, picture::Colour16{0, 0, 65535, 65535}), box, 0, 5, f);
    EXPECT_EQ(c.at(300, 300)[2], 255) << shadow;
    EXPECT_EQ(c.at(300, 440)[0] < 255, shadow > 0) << shadow;
    EXPECT_EQ(c.at(300, 140)[0], 255) << shadow;
  }
}

TEST(Sharpened, LeavesFlatAreasAndAlphaAndSteepensEdges) {
  picture::RGBA p = painted(20, 6, picture::Colour16{100 * 257, 100 * 257, 100 * 257, 65535});
  fill(p, {10, 0, 20, 6}, picture::Colour16{200 * 257, 200 * 257, 200 * 257, 65535});
  EXPECT_EQ(sharpened(p, 300, 0).pix, p.pix);
  struct Case {
    int dpi;
    int lastFlat;  // the last column on the dark side that the edge does not reach
  } cases[] = {{300, 7}, {450, 7}, {600, 5}, {900, 3}};
  for (auto c : cases) {
    picture::RGBA s = sharpened(p, c.dpi, 0.7);
    ASSERT_EQ(s.bounds, p.bounds);
    for (int y = 0; y < 6; ++y) {
      EXPECT_EQ(s.at(c.lastFlat, y)[0], 100) << c.dpi;
      EXPECT_LT(s.at(c.lastFlat + 1, y)[0], 100) << c.dpi;
      EXPECT_LT(s.at(9, y)[1], 100) << c.dpi;
      EXPECT_GT(s.at(10, y)[2], 200) << c.dpi;
      EXPECT_EQ(s.at(19, y)[0], 200) << c.dpi;
      for (int x = 0; x < 20; ++x) EXPECT_EQ(s.at(x, y)[3], 255);
    }
  }
  // Alpha is copied, never blurred, and no colour rises above it.
  picture::RGBA half = painted(8, 8, picture::Colour16{0, 0, 0, 0});
  fill(half, {0, 0, 4, 8}, picture::Colour16{120 * 257, 120 * 257, 120 * 257, 120 * 257});
  picture::RGBA s = sharpened(half, 300, 1.1);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      EXPECT_EQ(s.at(x, y)[3], x < 4 ? 120 : 0);
      EXPECT_LE(s.at(x, y)[0], s.at(x, y)[3]);
    }
}

TEST(BlurredCopy, BlursColoursTwiceEachWayAndKeepsAlpha) {
  picture::RGBA p(picture::rect(5, 5));
  uint8_t* c = p.at(2, 2);
  c[0] = 243, c[1] = 81, c[2] = 0, c[3] = 200;
  picture::RGBA q = blurredCopy(p, 1);
  EXPECT_EQ(q.at(2, 2)[0], 27);  // 243 spread over a 3 × 3 block; the second pass keeps its middle
  EXPECT_EQ(q.at(2, 2)[3], 200);
  EXPECT_EQ(q.at(0, 0)[3], 0);
  EXPECT_EQ(p.at(2, 2)[0], 243);  // the source is untouched
}

TEST(Finishing, EmptyPiecesPassThrough) {
  // A box of zero width or height has an empty piece; every step takes it without a fault.
  picture::RGBA empty(picture::rect(0, 5));
  picture::RGBA canvas = painted(10, 10, kWhite);
  album::PhotoBox pb;
  pb.flip = true, pb.tone = "sepia";
  EXPECT_TRUE(applyLook(empty, pb).empty());
  EXPECT_TRUE(sharpened(empty, 300, 0.7).empty());
  EXPECT_TRUE(turnAndCut(empty, 0, 0, 5).empty());
  framing f;
  f.shadow = 1, f.dotsPerInch = 72, f.corner = 2, f.border = 1;
  placeFramed(canvas, empty, {3, 3, 3, 8}, 0.5, f);
  placeTurned(canvas, empty, {3, 3, 3, 8}, 0, 30, f);
  EXPECT_EQ(px(canvas, 0, 0)[3], 255);
}

}  // namespace
}  // namespace printfile

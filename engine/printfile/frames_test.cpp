#include "printfile/frames.h"

#include <gtest/gtest.h>

#include "printfile/canvas.h"

namespace printfile {
namespace {

constexpr picture::Colour16 kRed{65535, 0, 0, 65535};
constexpr picture::Colour16 kBlue{0, 0, 65535, 65535};

picture::RGBA painted(int w, int h, picture::Colour16 c) {
  picture::RGBA p(picture::rect(w, h));
  fill(p, p.bounds, c);
  return p;
}

std::array<int, 4> at(const picture::RGBA& p, int x, int y) {
  const uint8_t* q = p.at(x, y);
  return {q[0], q[1], q[2], q[3]};
}
constexpr std::array<int, 4> kRedPx{255, 0, 0, 255}, kBluePx{0, 0, 255, 255}, kWhitePx{255, 255, 255, 255};

TEST(PlaceFramed, APlainBoxIsCopiedExactly) {
  picture::RGBA canvas = painted(10, 10, kWhite);
  picture::RGBA piece(picture::rect(4, 3));
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) {
      uint8_t* q = piece.at(x, y);
      q[0] = static_cast<uint8_t>(10 * x), q[1] = static_cast<uint8_t>(10 * y), q[2] = 5, q[3] = x == 0 ? 100 : 255;
    }
  placeFramed(canvas, piece, {3, 2, 7, 5}, 0, framing{});
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(at(canvas, 3 + x, 2 + y), at(piece, x, y)) << x << "," << y;
  EXPECT_EQ(at(canvas, 2, 2), kWhitePx);
  EXPECT_EQ(at(canvas, 7, 4), kWhitePx);
}

TEST(PlaceFramed, FadeBlendsOverThePaper) {
  struct Case {
    double fade;
    int want;  // the black photo's channel over white paper
  } cases[] = {{0.5, 128}, {2, 230}, {0.9, 230}, {-1, 0}};
  for (auto c : cases) {
    picture::RGBA canvas = painted(6, 6, kWhite);
    placeFramed(canvas, painted(4, 4, kBlack), {1, 1, 5, 5}, c.fade, framing{});
    EXPECT_EQ(at(canvas, 2, 2), (std::array<int, 4>{c.want, c.want, c.want, 255})) << c.fade;
  }
}

TEST(PlaceFramed, TheSpreadsEdgeKeepsSquareCornersAndNoBorder) {
  picture::RGBA canvas = painted(20, 12, kWhite);
  framing f;
  f.border = 2, f.corner = 4, f.colour = kRed;
  f.edges.left = true;
  placeFramed(canvas, painted(20, 12, kBlue), canvas.bounds, 0, f);
  struct Case {
    int x, y;
    std::array<int, 4> want;
  } cases[] = {
      {0, 0, kRedPx},     // square top-left, the top border reaches it
      {0, 11, kRedPx},    // square bottom-left
      {0, 6, kBluePx},    // no border along the left edge
      {19, 6, kRedPx},    // border on the right
      {10, 0, kRedPx},    // and on the top
      {10, 11, kRedPx},   // and at the bottom
      {19, 0, kWhitePx},  // the right corners stay round
      {19, 11, kWhitePx},
      {10, 6, kBluePx},
  };
  for (auto c : cases) EXPECT_EQ(at(canvas, c.x, c.y), c.want) << c.x << "," << c.y;
}

TEST(PlaceFramed, ABorderWiderThanTheCornerHasASquareInnerOutline) {
  picture::RGBA canvas = painted(20, 20, kWhite);
  framing f;
  f.border = 4, f.corner = 3, f.colour = kRed;
  placeFramed(canvas, painted(20, 20, kBlue), canvas.bounds, 0, f);
  EXPECT_EQ(at(canvas, 4, 4), kBluePx);  // the inner corner pixel is photo
  EXPECT_EQ(at(canvas, 3, 3), kRedPx);
  EXPECT_EQ(at(canvas, 0, 0), kWhitePx);  // the outer corner is round
  EXPECT_EQ(at(canvas, 15, 15), kBluePx);
  EXPECT_EQ(at(canvas, 16, 15), kRedPx);
}

TEST(PlaceFramed, TheRingStaysFullOnAFadedOrMeltedPhoto) {
  struct Case {
    double fade;
    const char* melt;
  } cases[] = {{0.5, ""}, {0, "left"}, {0.7, "out"}};
  for (auto c : cases) {
    picture::RGBA canvas = painted(30, 20, kWhite);
    framing f;
    f.border = 3, f.colour = kRed, f.melt = c.melt;
    placeFramed(canvas, painted(30, 20, kBlue), canvas.bounds, c.fade, f);
    for (auto [x, y] : {std::pair{0, 10}, {1, 0}, {29, 19}, {15, 2}}) {
      EXPECT_EQ(at(canvas, x, y), kRedPx) << c.melt << " " << x << "," << y;
    }
    EXPECT_NE(at(canvas, 4, 10), kBluePx) << c.melt;  // the photo itself is faded or melted
  }
}

TEST(PlaceFramed, MeltShadesTheMaskByItsProfile) {
  roundedShape box{0, 0, 0, 0, 40, 10, 0, "", {}};
  picture::Alpha a = scaledMask{box, 0.5, "left"}.alpha();
  // MeltAt("left") is u / 0.4: at the column whose centre is u = 0.1125 the mask is
  // 0.5 × 255 × 0.28125 = 35.86.
  EXPECT_EQ(a.at(4, 5)[0], 35);
  EXPECT_EQ(a.at(30, 5)[0], 127);
  EXPECT_EQ((scaledMask{box, 1, ""}.alpha().at(0, 0)[0]), 255);
}

TEST(RoundedShape, MaskShapes) {
  struct Case {
    const char* shape;
    int w, h;
    int x, y;
    bool in;
  } cases[] = {
      // An ellipse filling a 40 × 20 box, not a circle of the smaller side.
      {"circle", 40, 20, 1, 10, true},
      {"circle", 40, 20, 20, 0, true},
      {"circle", 40, 20, 0, 0, false},
      {"circle", 40, 20, 5, 2, false},
      // A half disc on a rectangle of half the box's height.
      {"arch", 20, 20, 0, 10, true},
      {"arch", 20, 20, 19, 19, true},
      {"arch", 20, 20, 0, 5, false},
      {"arch", 20, 20, 19, 5, false},
      {"arch", 20, 20, 10, 0, true},
      {"arch", 20, 20, 0, 9, true},
      // The shapes of the album's geometry.
      {"bowl", 20, 20, 0, 19, false},
      {"bowl", 20, 20, 10, 19, true},
      {"stamp", 100, 100, 50, 50, true},
  };
  for (auto c : cases) {
    roundedShape s{0, 0, 0, 0, c.w, c.h, 0, c.shape, {}};
    EXPECT_EQ(s.inside(c.x, c.y), c.in) << c.shape << " " << c.x << "," << c.y;
  }
  // The stamp loses its perforation notches along the edges.
  roundedShape stamp{0, 0, 0, 0, 100, 100, 0, "stamp", {}};
  int notched = 0;
  for (int x = 0; x < 100; ++x) notched += !stamp.inside(x, 0);
  EXPECT_GT(notched, 10);
  EXPECT_LT(notched, 90);
}

TEST(RoundedShape, AnUnknownMaskIsTheRoundedRectangle) {
  roundedShape plain{0, 0, 0, 0, 30, 20, 6, "", {}};
  roundedShape unknown = plain;
  unknown.shape = "zigzag";
  picture::Alpha a = scaledMask{plain, 1, ""}.alpha(), b = scaledMask{unknown, 1, ""}.alpha();
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x) ASSERT_EQ(a.at(x, y)[0], b.at(x, y)[0]) << x << "," << y;
  EXPECT_EQ(a.at(0, 0)[0], 0);
  EXPECT_EQ(a.at(6, 0)[0], 255);
  EXPECT_EQ(a.at(1, 1)[0], 0);
  EXPECT_EQ(a.at(2, 2)[0], 255);  // (2.5, 2.5) lies 4.95 from the corner's centre (6, 6)
}

TEST(RoundedShape, SolidSpansAgreeWithInside) {
  for (int radius : {0, 1, 4, 30}) {
    roundedShape s{2, 1, 3, 0, 25, 18, radius, "", {true, false, false, false}};
    for (int y = -1; y <= 18; ++y) {
      auto span = s.solidSpan(y);
      for (int x = -1; x <= 25; ++x) {
        bool in = x >= span.from && x < span.to && s.inside(x, y);
        EXPECT_EQ(s.inside(x, y), in) << radius << " " << x << "," << y;
        if (x >= span.solidFrom && x < span.solidTo) {
          EXPECT_TRUE(s.inside(x, y)) << radius << " " << x << "," << y;
        }
      }
    }
  }
}

// The darkening of column 200 under a box 100..300 square on a white canvas.
std::vector<int> shadowColumn(int dpi) {
  picture::RGBA canvas = painted(400, 450, kWhite);
  framing f;
  f.shadow = 1, f.dotsPerInch = dpi;
  drawShadow(canvas, {100, 100, 300, 300}, f);
  std::vector<int> column;
  for (int y = 0; y < 450; ++y) column.push_back(canvas.at(200, y)[0]);
  EXPECT_EQ(canvas.at(200, 200)[3], 255);
  return column;
}

TEST(DrawShadow, DropRampsAndStrength) {
  std::vector<int> c = shadowColumn(300);
  // 15 pixels lower, ramps 2b = 72 pixels wide centred on the moved sides, 45 % at most.
  EXPECT_EQ(c[200], 140);  // the whole part of 255 × 0.55
  EXPECT_EQ(c[78], 255);
  EXPECT_LT(c[79], 255);
  EXPECT_EQ(c[351], 255);
  EXPECT_LT(c[350], 255);
  int ramp = 0;
  for (int y = 0; y < 200; ++y) ramp += c[y] < 255 && c[y] > 140;
  EXPECT_EQ(ramp, 72);
  for (int k = 0; k < 100; ++k) ASSERT_EQ(c[115 + k], c[314 - k]) << k;

  // At 72 dots per inch the drop is 3 pixels.
  std::vector<int> d = shadowColumn(72);
  for (int k = -5; k < 100; ++k) ASSERT_EQ(d[103 + k], d[302 - k]) << k;
  EXPECT_LT(d[98], 255);
}

TEST(DrawShadow, NoShadowOrACanvasEdgeIsSafe) {
  picture::RGBA canvas = painted(50, 50, kWhite);
  framing f;
  f.dotsPerInch = 300;
  placeFramed(canvas, painted(20, 20, kBlue), {0, 0, 20, 20}, 0, f);
  EXPECT_EQ(at(canvas, 25, 25), kWhitePx);
  f.shadow = 1;
  placeFramed(canvas, painted(20, 20, kBlue), {40, 40, 60, 60}, 0, f);  // reaches past the canvas
  EXPECT_EQ(at(canvas, 45, 45), kBluePx);
  EXPECT_LT(at(canvas, 35, 35)[0], 255);
}

}  // namespace
}  // namespace printfile

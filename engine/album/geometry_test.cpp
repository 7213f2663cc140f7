#include "album/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

namespace album {
namespace {

constexpr double kEps = 1e-9;

Block blockAt(double x, double y, double w, double h) {
  Block b;
  b.area = {x, y, w, h};
  b.colour = "#000000";
  return b;
}

TEST(Local, UndoesTheTurnAboutTheCentre) {
  Block b = blockAt(1, 2, 4, 2);
  LocalPoint p = Local(b, 3, 2.5);
  EXPECT_NEAR(p.x, 2, kEps);
  EXPECT_NEAR(p.y, 0.5, kEps);

  // Turned a quarter clockwise about its centre (3, 3): the top-left corner, 2 left and 1 up
  // of the centre, lands 1 right and 2 up of it.
  b.rotate = 90;
  p = Local(b, 4, 1);
  EXPECT_NEAR(p.x, 0, kEps);
  EXPECT_NEAR(p.y, 0, kEps);
  p = Local(b, 3, 3);
  EXPECT_NEAR(p.x, 2, kEps);
  EXPECT_NEAR(p.y, 1, kEps);

  // Any local point turned clockwise onto the spread comes back.
  b.rotate = 33;
  double t = 33 * std::numbers::pi / 180, lx = 0.7, ly = 1.6;
  double dx = lx - 2, dy = ly - 1;
  p = Local(b, 3 + dx * std::cos(t) - dy * std::sin(t), 3 + dx * std::sin(t) + dy * std::cos(t));
  EXPECT_NEAR(p.x, lx, kEps);
  EXPECT_NEAR(p.y, ly, kEps);
}

TEST(Reach, BoundsTheTurnedBlock) {
  Block b = blockAt(1, 2, 4, 2);
  EXPECT_EQ(Reach(b), (Area{1, 2, 4, 2}));
  b.rotate = 90;
  Area r = Reach(b);
  EXPECT_NEAR(r.x, 2, kEps);
  EXPECT_NEAR(r.y, 1, kEps);
  EXPECT_NEAR(r.width, 2, kEps);
  EXPECT_NEAR(r.height, 4, kEps);
  b.rotate = -45;
  r = Reach(b);
  double side = 6 / std::sqrt(2.0);
  EXPECT_NEAR(r.width, side, kEps);
  EXPECT_NEAR(r.height, side, kEps);
  EXPECT_NEAR(r.x + r.width / 2, 3, kEps);
  EXPECT_NEAR(r.y + r.height / 2, 3, kEps);
}

TEST(TornDepth, KnownValuesAndBounds) {
  double top0 = 0.16 * (0.55 + 0.13 * std::sin(1.3) + 0.07 * std::sin(0.4) + 0.03 * std::sin(0.7));
  EXPECT_NEAR(TornDepth(false, 0), top0, 1e-12);
  double bottom0 = 0.16 * (0.55 + 0.22 * std::sin(4.1) + 0.13 * std::sin(5.4) +
                           0.07 * std::sin(4.5) + 0.03 * std::sin(4.8));
  EXPECT_NEAR(TornDepth(true, 0), bottom0, 1e-12);
  for (double p = -30; p < 30; p += 0.0007) {
    double d = TornDepth(p > 0, p);
    ASSERT_GE(d, 0.016 - 1e-12) << p;
    ASSERT_LE(d, 0.16 + 1e-12) << p;
    double e = TapeEndDepth(p > 0, p);
    ASSERT_GE(e, -1e-12) << p;
    ASSERT_LE(e, 0.05 + 1e-12) << p;
  }
  EXPECT_NEAR(TapeEndDepth(false, 0), (0.5 + 0.2 * std::sin(1.7)) * 0.05, 1e-12);
  EXPECT_NEAR(TapeEndDepth(true, 0),
              (0.5 + 0.3 * std::sin(2.3) + 0.2 * std::sin(4.0)) * 0.05, 1e-12);
}

// A stamp 2 × 0.5 inch: notch radius 0.0125, pitch 0.0375. The top edge holds 53 notches from
// 0.025 to 1.975; the side edges 13 notches from 0.025 to 0.475.
TEST(InStampNotch, NotchesSitOnEveryEdgeAtTheirPitch) {
  struct Case {
    double x, y;
    bool in;
  };
  const Case cases[] = {
      {0.025, 0, true},         // first top centre
      {0.025, 0.012, true},     // just inside the radius
      {0.025, 0.013, false},    // just outside it
      {0.0625, 0.005, true},    // second centre, one pitch on
      {0.04375, 0, false},      // half-way between two notches
      {1.975, 0.005, true},     // last top centre
      {0.025, 0.495, true},     // bottom edge
      {0.005, 0.0625, true},    // left edge
      {1.995, 0.475, true},     // right edge, last centre
      {1.995, 0.25 + 0.0375 / 2, false},  // right edge between notches 6 and 7
      {1, 0.25, false},         // middle
      {0.0124, 0.0124, false},  // corner: away from both first centres
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InStampNotch(c.x, c.y, 2, 0.5), c.in) << c.x << ", " << c.y;
  }
  EXPECT_FALSE(InStampNotch(0, 0, 0, 0.5));
  EXPECT_FALSE(InStampNotch(0, 0, 2, -1));
}

TEST(Inside, EdgeShapesInOrder) {
  Block plain = blockAt(0, 0, 2, 1);
  EXPECT_FALSE(Inside(plain, -0.01, 0.5));
  EXPECT_FALSE(Inside(plain, 2.01, 0.5));
  EXPECT_FALSE(Inside(plain, 1, 1.01));
  EXPECT_TRUE(Inside(plain, 0, 0));
  EXPECT_TRUE(Inside(plain, 2, 1));

  // Round and torn together is a plain ellipse: the top middle is in, whatever the tear.
  Block round = plain;
  round.round = true;
  round.torn = true;
  EXPECT_TRUE(Inside(round, 1, 0));
  EXPECT_TRUE(Inside(round, 0, 0.5));
  EXPECT_FALSE(Inside(round, 0.1, 0.1));

  // The tear follows the spread position, so a block further right has another profile.
  Block torn = blockAt(3, 0, 2, 1);
  torn.torn = true;
  double top = TornDepth(false, 3.5), bottom = 1 - TornDepth(true, 3.5);
  EXPECT_TRUE(Inside(torn, 0.5, top + 1e-9));
  EXPECT_FALSE(Inside(torn, 0.5, top - 1e-9));
  EXPECT_TRUE(Inside(torn, 0.5, bottom - 1e-9));
  EXPECT_FALSE(Inside(torn, 0.5, bottom + 1e-9));

  Block tape = plain;
  tape.ends = true;
  double left = TapeEndDepth(false, 0.3), right = 2 - TapeEndDepth(true, 0.3);
  EXPECT_FALSE(Inside(tape, left - 1e-9, 0.3));
  EXPECT_TRUE(Inside(tape, left + 1e-9, 0.3));
  EXPECT_TRUE(Inside(tape, right - 1e-9, 0.3));
  EXPECT_FALSE(Inside(tape, right + 1e-9, 0.3));

  Block stamp = blockAt(0, 0, 2, 0.5);
  stamp.stamp = true;
  EXPECT_FALSE(Inside(stamp, 0.025, 0.005));
  EXPECT_TRUE(Inside(stamp, 0.04375, 0.005));
}

TEST(Shade, FadesTowardsTheNamedSide) {
  struct Case {
    std::string fade;
    double u, v, want;
  };
  const Case cases[] = {
      {"up", 0.5, 0, 0},     {"up", 0.5, 1, 1},     {"up", 0.5, 0.25, 0.25},
      {"down", 0.5, 0, 1},   {"down", 0.5, 1, 0},   {"left", 0, 0.5, 0},
      {"left", 1, 0.5, 1},   {"right", 0, 0.5, 1},  {"right", 1, 0.5, 0},
      {"", 0.3, 0.3, 1},     {"sideways", 0, 0, 1}, {"up", 0.5, -0.5, 0},
      {"up", 0.5, 1.5, 1},
  };
  for (const Case& c : cases) {
    Block b = blockAt(0, 0, 1, 1);
    b.fade = c.fade;
    EXPECT_NEAR(Shade(b, c.u, c.v), c.want, kEps) << c.fade << " " << c.u << "," << c.v;
    b.opacity = 0.4;
    EXPECT_NEAR(Shade(b, c.u, c.v), c.want * 0.4, kEps) << c.fade;
    b.opacity = 1.2;
    EXPECT_NEAR(Shade(b, c.u, c.v), c.want, kEps) << c.fade;
    // With a second colour the fade shapes the colour, not the opacity.
    b.to = "#FFFFFF";
    b.opacity = 0.5;
    EXPECT_NEAR(Shade(b, c.u, c.v), 0.5, kEps) << c.fade;
  }
}

RGB readColour(std::string_view s) {
  if (s == "#FFFFFF") return {255, 255, 255};
  if (s == "#102030") return {16, 32, 48};
  return {0, 0, 0};
}

TEST(ColourAt, RunsTowardsTheSecondColour) {
  struct Case {
    std::string fade;
    double u, v;
    double want;  // one channel, black towards white
  };
  const Case cases[] = {
      {"", 0.9, 0, 0},      {"", 0.9, 1, 255},   {"", 0.1, 0.25, 63.75},
      {"down", 0, 1, 255},  {"up", 0, 0, 255},   {"up", 0, 1, 0},
      {"left", 0, 0, 255},  {"left", 1, 0, 0},   {"right", 1, 0, 255},
      {"right", 0.5, 0, 127.5}, {"twirl", 1, 1, 0}, {"twirl", 0, 0, 0},
  };
  for (const Case& c : cases) {
    Block b = blockAt(0, 0, 1, 1);
    b.fade = c.fade;
    b.to = "#FFFFFF";
    RGB got = ColourAt(b, c.u, c.v, readColour);
    EXPECT_NEAR(got.r, c.want, kEps) << c.fade << " " << c.u << "," << c.v;
    EXPECT_NEAR(got.g, c.want, kEps);
    EXPECT_NEAR(got.b, c.want, kEps);
  }
  Block b = blockAt(0, 0, 1, 1);
  b.colour = "#102030";
  EXPECT_EQ(ColourAt(b, 0.7, 0.7, readColour), (RGB{16, 32, 48}));
  b.foil = "silver";
  b.to = "#FFFFFF";
  EXPECT_EQ(ColourAt(b, 0.35, 0.35, readColour), FoilAt("gold", 0.35, 0.35));
}

TEST(FoilAt, GoldStops) {
  struct Case {
    double u, v;
    RGB want;
  };
  const Case cases[] = {
      {0, 0, {168, 116, 32}},        {1, 1, {168, 116, 32}},
      {0.35, 0.35, {243, 210, 122}}, {0.55, 0.55, {184, 134, 43}},
      {0.8, 0.8, {246, 221, 144}},   {0.45, 0.45, {213.5, 172, 82.5}},
      {0.7, 0, {243, 210, 122}},     {-3, -1, {168, 116, 32}},
      {5, 5, {168, 116, 32}},        {0.9, 0.9, {207, 168.5, 88}},
  };
  for (const Case& c : cases) {
    RGB got = FoilAt("", c.u, c.v);
    EXPECT_NEAR(got.r, c.want.r, 1e-9) << c.u << "," << c.v;
    EXPECT_NEAR(got.g, c.want.g, 1e-9) << c.u << "," << c.v;
    EXPECT_NEAR(got.b, c.want.b, 1e-9) << c.u << "," << c.v;
  }
  EXPECT_EQ(FoilAt("rose", 0.2, 0.6), FoilAt("gold", 0.2, 0.6));
}

TEST(Mixed, BlendModes) {
  struct Case {
    std::string mode;
    double s, d, want;
  };
  const Case cases[] = {
      {"multiply", 255, 255, 255},     {"multiply", 255, 0, 0},
      {"multiply", 127.5, 127.5, 63.75}, {"difference", 100, 30, 70},
      {"difference", 30, 100, 70},     {"soft-light", 127.5, 200, 200},
      {"soft-light", 127.5, 0, 0},     {"soft-light", 0, 127.5, 63.75},
      {"soft-light", 255, 63.75, 127.5},  // d = 0.25: the polynomial branch, D = 0.5
      {"soft-light", 255, 163.2, 204},    // d = 0.64: the square-root branch, D = 0.8
      {"soft-light", 255, 0, 0},       {"screen", 42, 200, 42},
      {"", 42, 200, 42},               {"Multiply", 42, 200, 42},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(Mixed(c.mode, c.s, c.d), c.want, 1e-9) << c.mode << " " << c.s << " " << c.d;
  }
}

TEST(MeltAt, Ramps) {
  struct Case {
    std::string melt;
    double u, v, want;
  };
  const double out = (1 - std::sqrt(0.5)) / 0.35;  // (0.25, 0.25) is sqrt(0.5) box halves out
  const Case cases[] = {
      {"up", 0.5, 0, 0},     {"up", 0.5, 0.2, 0.5},  {"up", 0.5, 0.4, 1},  {"up", 0.5, 1, 1},
      {"down", 0.5, 1, 0},   {"down", 0.5, 0.8, 0.5}, {"down", 0.5, 0, 1},
      {"left", 0, 0.5, 0},   {"left", 0.1, 0.5, 0.25}, {"right", 1, 0.5, 0},
      {"right", 0.6, 0.5, 1},
      {"out", 0.5, 0.5, 1},  {"out", 0, 0, 0},       {"out", 1, 1, 0},     {"out", 0.5, 0, 0},
      {"out", 1, 0.5, 0},    {"out", 0.25, 0.25, out}, {"out", 0.5, 0.6, 1},
      {"", 0, 0, 1},         {"sideways", 0.9, 0.9, 1},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(MeltAt(c.melt, c.u, c.v), c.want, 1e-9) << c.melt << " " << c.u << "," << c.v;
  }
}

TEST(InShape, MasksAtTheirEdges) {
  struct Case {
    std::string mask;
    double x, y, w, h;
    bool in;
  };
  const Case cases[] = {
      // scallop: the disc of 0.42 w plus 18 bumps of 0.075 w on its rim
      {"scallop", 50, 50, 100, 100, true},
      {"scallop", 0, 0, 100, 100, false},
      {"scallop", 100, 100, 100, 100, false},
      {"scallop", 91.9, 50, 100, 100, true},  // inside the disc
      {"scallop", 99, 50, 100, 100, true},    // on the bump at 0 degrees
      {"scallop", 50 + 49 * 0.98480775, 50 + 49 * 0.17364818, 100, 100, false},  // between bumps
      // bowl: the lower half of an ellipse hanging from the top edge
      {"bowl", 50, 0, 100, 100, true},
      {"bowl", 0, 0, 100, 100, true},
      {"bowl", 50, 100, 100, 100, true},
      {"bowl", 0, 100, 100, 100, false},
      {"bowl", 10, 90, 100, 100, false},
      // house: walls below v = 0.36 and a roof with its apex at the top middle
      {"house", 50, 0, 100, 100, true},
      {"house", 0, 0, 100, 100, false},
      {"house", 0, 36, 100, 100, true},
      {"house", 0, 35, 100, 100, false},
      {"house", 40, 10, 100, 100, true},
      {"house", 30, 10, 100, 100, false},
      // slant: the bottom edge rises to 0.676 of the height at the right
      {"slant", 100, 67, 100, 100, true},
      {"slant", 100, 68, 100, 100, false},
      {"slant", 0, 100, 100, 100, true},
      {"slant", 50, 90, 100, 100, false},
      // cloud: three circles (radii by the width) over a base rectangle
      {"cloud", 52, 42, 100, 100, true},
      {"cloud", 0, 0, 100, 100, false},
      {"cloud", 60, 85, 100, 100, true},   // base rectangle's bottom edge
      {"cloud", 60, 86, 100, 100, false},
      {"cloud", 104, 102, 200, 100, true},  // 60 from the middle circle: radius 0.32 × 200
      // blob: rounded corners of fixed radii
      {"blob", 50, 50, 100, 100, true},
      {"blob", 0, 0, 100, 100, false},
      {"blob", 10, 10, 100, 100, false},
      {"blob", 30, 30, 100, 100, true},
      {"blob", 99, 99, 100, 100, false},
      {"blob", 46, 99.9, 100, 100, true},
      {"blob", 50, 100, 100, 100, false},  // the bottom edge is all curve
      // shapes drawn elsewhere, or unknown: everything is inside
      {"circle", -5, -5, 100, 100, true},
      {"", 0, 0, 100, 100, true},
      // no box: nothing is inside
      {"scallop", 50, 0, 100, 0, false},
      {"", 0, 0, 100, 0, false},
      {"", 0, 0, -1, 10, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InShape(c.mask, c.x, c.y, c.w, c.h), c.in)
        << c.mask << " (" << c.x << ", " << c.y << ") in " << c.w << "x" << c.h;
  }
}

TEST(InRoundedCorners, CornersAndScaledRadii) {
  const std::array<double, 4> quarter{0.25, 0.25, 0.25, 0.25};
  EXPECT_FALSE(inRoundedCorners(0, 0, 100, 100, quarter, quarter));
  EXPECT_TRUE(inRoundedCorners(50, 50, 100, 100, quarter, quarter));
  EXPECT_TRUE(inRoundedCorners(0, 50, 100, 100, quarter, quarter));
  EXPECT_TRUE(inRoundedCorners(25, 0, 100, 100, quarter, quarter));
  EXPECT_FALSE(inRoundedCorners(100, 0, 100, 100, quarter, quarter));
  EXPECT_FALSE(inRoundedCorners(100, 100, 100, 100, quarter, quarter));
  EXPECT_FALSE(inRoundedCorners(0, 100, 100, 100, quarter, quarter));
  EXPECT_FALSE(inRoundedCorners(100.5, 50, 100, 100, quarter, quarter));
  // 45 degrees round a corner circle of radius 25 about (25, 25): on and just past the arc.
  double on = 25 - 25 / std::sqrt(2.0);
  EXPECT_TRUE(inRoundedCorners(on + 0.01, on + 0.01, 100, 100, quarter, quarter));
  EXPECT_FALSE(inRoundedCorners(on - 0.01, on - 0.01, 100, 100, quarter, quarter));

  // Top radii of 0.6 w each overrun the top edge: every radius shrinks by 1 / 1.2, so the top
  // left corner becomes a 50 × 25 ellipse quarter (not 60 × 30).
  const std::array<double, 4> hx{0.6, 0.6, 0.1, 0.1}, hy{0.3, 0.3, 0.3, 0.3};
  EXPECT_TRUE(inRoundedCorners(50 - 50 * 0.8, 25 - 25 * 0.59, 100, 100, hx, hy));
  EXPECT_FALSE(inRoundedCorners(50 - 50 * 0.8, 25 - 25 * 0.61, 100, 100, hx, hy));

  // A corner without radius is square.
  const std::array<double, 4> none{0, 0, 0, 0};
  EXPECT_TRUE(inRoundedCorners(0, 0, 100, 100, none, quarter));
  EXPECT_TRUE(inRoundedCorners(100, 100, 100, 100, quarter, none));
}

TEST(TiltOutline, Factors) {
  auto [w, h] = TiltOutline(1.5, 10);
  auto [w2, h2] = TiltOutline(1.5, -10);
  EXPECT_EQ(w, w2);
  EXPECT_EQ(h, h2);
  EXPECT_NEAR(w, std::sin(10 * std::numbers::pi / 180) / 1.5 + std::cos(10 * std::numbers::pi / 180),
              1e-12);
  auto [a, b] = TiltOutline(2, 30);
  EXPECT_NEAR(a, 0.25 + std::sqrt(3.0) / 2, 1e-12);
  EXPECT_NEAR(b, 1 + std::sqrt(3.0) / 2, 1e-12);
  EXPECT_EQ(TiltOutline(1.5, 0), std::make_pair(1.0, 1.0));
  EXPECT_EQ(TiltOutline(0, 10), std::make_pair(1.0, 1.0));
  EXPECT_EQ(TiltOutline(-2, 10), std::make_pair(1.0, 1.0));
}

TEST(BackdropArea, PagesOutToTheBleed) {
  Spec spec;
  spec.pageWidth = 12;
  spec.pageHeight = 10;
  EXPECT_EQ(BackdropArea(spec, "left", 0.125), (Area{-0.125, -0.125, 12.125, 10.25}));
  EXPECT_EQ(BackdropArea(spec, "right", 0.125), (Area{12, -0.125, 12.125, 10.25}));
  EXPECT_EQ(BackdropArea(spec, "spread", 0.125), (Area{-0.125, -0.125, 24.25, 10.25}));
  EXPECT_EQ(BackdropArea(spec, "", 0), (Area{0, 0, 24, 10}));
  EXPECT_EQ(BackdropArea(spec, "Left", 0), (Area{0, 0, 24, 10}));
}

TEST(BlurRadius, ShareOfTheSpreadWidth) {
  Spec spec;
  spec.pageWidth = 12;
  EXPECT_NEAR(BlurRadius(0.5, spec), 0.24, 1e-12);
  EXPECT_NEAR(BlurRadius(1, spec), 0.48, 1e-12);
  EXPECT_NEAR(BlurRadius(2, spec), 0.48, 1e-12);
  EXPECT_EQ(BlurRadius(-1, spec), 0);
  EXPECT_EQ(BlurRadius(0, spec), 0);
}

}  // namespace
}  // namespace album

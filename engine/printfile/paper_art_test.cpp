/*
 * Checks the paper painting at three levels: the geometry of shapes and clips, the tile grid that
 * patterns and grain share, and the finished pixels on small canvases. Most drawing cases start
 * from a transparent canvas, where the alpha left behind is the alpha that was laid. Expected
 * positions follow from the bleed, the dpi and the tile size, so a change to rounding or to the
 * grid's origin shows up as a shifted pixel.
 */
#include "printfile/paper_art.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "ornament/ornament.h"
#include "printfile/canvas.h"
#include "printfile/testing.h"
#include "texture/texture.h"

namespace printfile {
namespace {

using testing::paper;
using testing::px;

// Black at full opacity on no particular page unless told otherwise, so a test names only what it
// varies.
album::Pattern pattern(const std::string& name, double size, double opacity = 1, const std::string& page = "") {
  album::Pattern p;
  p.name = name;
  p.colour = "#000000";
  p.opacity = opacity;
  p.size = size;
  p.page = page;
  return p;
}

TEST(Pattern, ShapesAreEvenOddPolygonsAndCircles) {
  album::Points square = {{0.2, 0.2}, {0.8, 0.2}, {0.8, 0.8}, {0.2, 0.8}};
  // The same square twice over: every point inside is crossed an even number of times.
  album::Points twice = square;
  twice.insert(twice.end(), square.begin(), square.end());
  struct Case {
    album::Points points;
    double u, v;
    bool in;
  } cases[] = {{square, 0.5, 0.5, true}, {square, 0.1, 0.5, false}, {square, 0.9, 0.5, false},
               {square, 0.5, 0.85, false}, {twice, 0.5, 0.5, false}};
  // For the square at (0.5, 0.5) only the edge at u = 0.8 lies to the right, so one crossing makes
  // it inside. The doubled square has two such edges and cancels out.
  for (const Case& c : cases) EXPECT_EQ(insidePolygon(c.points, c.u, c.v), c.in) << c.u << "," << c.v;

  album::Shape circle;
  circle.x = circle.y = 0.5;
  circle.r = 0.25;
  album::Shape line;  // two points are no polygon
  line.points = {{0, 0}, {1, 1}};
  std::vector<album::Shape> shapes = {circle, line};
  // This point is exactly one radius from the centre, which pins the circle's edge as inside.
  EXPECT_TRUE(insideAny(shapes, 0.5, 0.75));
  EXPECT_FALSE(insideAny(shapes, 0.5, 0.76));
  // The point lies on the two-point line, so it would be the one to show if a line counted as a
  // shape.
  EXPECT_FALSE(insideAny(shapes, 0.1, 0.1));
  // A pixel half covered by a rectangle counts 8 of its 16 samples.
  album::Shape half;
  half.points = {{0, 0}, {0.5, 0}, {0.5, 1}, {0, 1}};
  EXPECT_EQ(coverage({half}, 2, 0, 5), 0.5);
  EXPECT_EQ(coverage({half}, 0, 0, 5), 1);
}

TEST(Pattern, SizeAndOpacityAreHeld) {
  struct Case {
    double size, opacity;
    int alphaAt0, alphaAt1;  // the pattern's alpha over columns 0 and 1 of a transparent canvas
  } cases[] = {
      {0, 1, 0, 0},            // no size: nothing
      {-1, 1, 0, 0},           //
      {0.001, 1, 255, 0},      // 2-pixel tiles: stripes cover every other column
      {0.001, 0, 12, 0},       // at least 5 %
      {0.001, 2, 255, 0},      // at most full
  };
  // 0.001 inch at 300 dpi rounds to 0 pixels and is raised to 2. Opacity 0 is raised to 0.05, and
  // 255 × 0.05 = 12.75 is cut to 12.
  for (const Case& c : cases) {
    picture::RGBA canvas(picture::rect(8, 4));
    drawPattern(canvas, pattern("stripes", c.size, c.opacity), 300, 0, 10);
    EXPECT_EQ(px(canvas, 0, 1)[3], c.alphaAt0) << c.size << " " << c.opacity;
    EXPECT_EQ(px(canvas, 1, 1)[3], c.alphaAt1) << c.size << " " << c.opacity;
    // Column 6 is three 2-pixel tiles on from column 0, so it must match it.
    EXPECT_EQ(px(canvas, 6, 3)[3], c.alphaAt0);
  }
  picture::RGBA untouched = paper(8, 4), canvas = paper(8, 4);
  // The size is valid here, so it is the name, which has no design, that stops the drawing.
  drawPattern(canvas, pattern("plaid", 0.5), 300, 0, 10);
  drawPattern(canvas, std::nullopt, 300, 0, 10);
  EXPECT_TRUE(testing::samePixels(canvas, untouched));
}

TEST(Pattern, ATileCornerFallsOnTheTrimLine) {
  // bleed 0.125 inch at 300 dpi is 38 pixels; a 0.5-inch tile is 150: the first starts at -112.
  picture::RGBA canvas(picture::rect(200, 200));
  album::Pattern p = pattern("checks", 0.5);
  p.colour = "nonsense";  // black
  // The canvas is larger than the 150-pixel tile, so this goes through the ready-made tile and not
  // the pixel-by-pixel path.
  drawPattern(canvas, p, 300, 0.125, 10);
  EXPECT_EQ(px(canvas, 38, 38), (std::array<int, 4>{0, 0, 0, 255}));  // top-left square of a tile
  EXPECT_EQ(px(canvas, 37, 38)[3], 0);                                  // the tile before: top-right
  EXPECT_EQ(px(canvas, 38, 37)[3], 0);                                  // the tile above: bottom-left
  EXPECT_EQ(px(canvas, 0, 0)[3], 255);  // 112 pixels into its tile: the bottom-right square
  // Pixel 112 is 224 from the first corner, or 74 into its tile: the last pixel of the 75-pixel
  // square. Pixel 113 is 75 in and starts the next square.
  EXPECT_EQ(px(canvas, 112, 112)[3], 255);
  EXPECT_EQ(px(canvas, 113, 112)[3], 0);
}

TEST(Pattern, APageStopsAtTheFold) {
  // fold = round((0.125 + 1) × 100) = 113
  const int fold = 113;
  EXPECT_EQ(pageClip(picture::rect(250, 10), "left", 100, 0.125, 1), (picture::Rect{0, 0, fold, 10}));
  EXPECT_EQ(pageClip(picture::rect(250, 10), "right", 100, 0.125, 1), (picture::Rect{fold, 0, 250, 10}));
  // A page name other than left or right leaves the rectangle whole.
  EXPECT_EQ(pageClip(picture::rect(250, 10), "both", 100, 0.125, 1), picture::rect(250, 10));
  for (std::string page : {"left", "right"}) {
    picture::RGBA canvas(picture::rect(250, 10));
    // 0.05 inch at 100 dpi makes 5-pixel tiles, small enough for each page to hold many, so an
    // unlit side can only come from the clip.
    drawPattern(canvas, pattern("grid", 0.05, 1, page), 100, 0.125, 1);
    int leftLit = 0, rightLit = 0;
    for (int x = 0; x < 250; ++x)
      for (int y = 0; y < 10; ++y) (x < fold ? leftLit : rightLit) += px(canvas, x, y)[3] > 0;
    EXPECT_EQ(leftLit > 0, page == "left") << page;
    EXPECT_EQ(rightLit > 0, page == "right") << page;
  }
}

TEST(Pattern, AnOutsizedTileDrawsOnlyWhatLands) {
  // A 40-inch tile at 100 dpi is bigger than the canvas; its corner still falls on the trim line.
  picture::RGBA canvas(picture::rect(60, 40));
  // The tile is 4000 pixels against a canvas of 60, which takes the path that works out single
  // pixels. The first corner is at 10 - 4000 = -3990, so pixel 10 is tile column 0 and pixel 9 is
  // column 3999, in the clear top-right square.
  drawPattern(canvas, pattern("checks", 40), 100, 0.1, 10);
  EXPECT_EQ(px(canvas, 10, 10)[3], 255);
  EXPECT_EQ(px(canvas, 9, 10)[3], 0);
}

TEST(Texture, GrainIsLaidFromTheTrimLineAtItsStrength) {
  const int dpi = 20;  // linen: a 2-inch tile of 40 pixels
  picture::RGBA tile = grainTile("linen", dpi, picture::Kernel::catmullRom);
  ASSERT_EQ(tile.bounds, picture::rect(40, 40));
  album::Texture t;
  t.name = "linen";
  t.strength = 3;  // held to 1
  picture::RGBA canvas(picture::rect(100, 60));
  // The first tile starts at 5 - 40 = -35, so canvas pixel x shows tile pixel (x + 35) % 40: pixel
  // 5 shows 0, pixel 44 shows 39 and pixel 0 shows 35.
  drawTexture(canvas, t, dpi, 0.25, 10);  // the trim line at pixel 5
  for (auto [x, y] : {std::pair{5, 5}, {6, 9}, {44, 44}, {0, 0}})
    EXPECT_EQ(px(canvas, x, y), px(tile, (x + 35) % 40, (y + 35) % 40)) << x << "," << y;
  // These two points are one whole tile apart both ways.
  EXPECT_EQ(px(canvas, 3, 7), px(canvas, 43, 47));

  t.strength = 0;  // at least 5 %: alpha 12 of 255
  picture::RGBA weak(picture::rect(100, 60));
  drawTexture(weak, t, dpi, 0.25, 10);
  for (auto [x, y] : {std::pair{5, 5}, {20, 30}})
    EXPECT_NEAR(px(weak, x, y)[3], px(tile, (x + 35) % 40, (y + 35) % 40)[3] * 12 / 255, 1);

  // Names must match exactly, capitals included; one that isn't a grain must leave the canvas
  // untouched.
  for (std::string name : {"smooth", "Linen", ""}) {
    picture::RGBA none(picture::rect(10, 10));
    t.name = name;
    drawTexture(none, t, dpi, 0, 10);
    EXPECT_TRUE(testing::samePixels(none, picture::RGBA(picture::rect(10, 10)))) << name;
  }
}

TEST(Texture, GrainLightensAndDarkensWhitePaperAlikeAtEveryResolution) {
  // The grain's tile over white paper, as stored: the lightness every print of it should keep.
  auto overWhite = [](std::string_view name) {
    const picture::NRGBA* tile = texture::Tile(name);
    double sum = 0;
    for (int y = 0; y < tile->height(); ++y)
      for (int x = 0; x < tile->width(); ++x) {
        const uint8_t* p = tile->at(x, y);
        // The stored tile has straight alpha, so its colour is weighted here before the white is
        // added. Black at alpha 51 over white gives 204.
        sum += p[0] * p[3] / 255.0 + 255 - p[3];
      }
    return sum / (double(tile->width()) * tile->height());
  };
  struct Case {
    const char* name;
    int dpi;
  } cases[] = {{"paper", 100}, {"paper", 300}, {"canvas", 96}, {"canvas", 100}, {"kraft", 100}, {"kraft", 300}};
  for (const Case& c : cases) {
    album::Texture t;
    t.name = c.name;
    t.strength = 1;
    const int side = static_cast<int>(std::lround(texture::Inches(c.name) * c.dpi));
    // Two tiles across and one down, with no bleed, hold whole tiles only, so each tile pixel
    // weighs the same in the mean.
    picture::RGBA canvas = paper(2 * side, side);
    drawTexture(canvas, t, c.dpi, 0, 10);
    double sum = 0;
    for (int y = 0; y < canvas.height(); ++y)
      for (int x = 0; x < canvas.width(); ++x) sum += px(canvas, x, y)[0];
    // The means are compared in levels of 255; the margin allows for resampling and rounding but
    // not for a grain that turns lighter or darker with the dpi.
    EXPECT_NEAR(sum / (double(canvas.width()) * canvas.height()), overWhite(c.name), 1.5) << c.name << " at " << c.dpi;
  }
}

TEST(Texture, ARightPageGrainLeavesTheLeftPage) {
  album::Texture t;
  t.name = "kraft";
  t.strength = 1;
  t.page = "right";
  picture::RGBA canvas(picture::rect(100, 20));
  drawTexture(canvas, t, 10, 0, 5);  // fold at 50
  int left = 0, right = 0;
  for (int x = 0; x < 100; ++x)
    for (int y = 0; y < 20; ++y) (x < 50 ? left : right) += px(canvas, x, y)[3] > 0;
  EXPECT_EQ(left, 0);
  // The right page has 50 × 20 = 1000 pixels, so more than half must carry grain.
  EXPECT_GT(right, 500);
}

// Set to the under pass, which is the one these tests ask drawOrnaments for.
album::Ornament ornamentOf(const std::string& name, album::Area area, const std::string& colour = "") {
  album::Ornament o;
  o.name = name;
  o.area = area;
  o.colour = colour;
  o.under = true;
  return o;
}

TEST(Ornaments, OneColourDrawingsTakeTheColour) {
  struct Case {
    std::string name, colour;
    picture::Colour16 ground;
    // What each changed pixel must satisfy. Red over white keeps red at 255 and lowers green and
    // blue equally; the white used for an empty or malformed colour stays grey over black; the
    // fern ignores the red it is given.
    bool (*looks)(std::array<int, 4>);
  } cases[] = {
      {"dove", "#FF0000", kWhite, [](std::array<int, 4> p) { return p[0] == 255 && p[1] == p[2]; }},
      {"dove", "", kBlack, [](std::array<int, 4> p) { return p[0] == p[1] && p[1] == p[2]; }},
      {"dove", "#12345", kBlack, [](std::array<int, 4> p) { return p[0] == p[1] && p[1] == p[2]; }},
      {"fern", "#FF0000", kWhite, [](std::array<int, 4> p) { return p[1] >= p[0]; }},
  };
  for (const Case& c : cases) {
    picture::RGBA canvas = paper(120, 100, c.ground);
    drawOrnaments(canvas, {ornamentOf(c.name, {0.1, 0.1, 1, 0.82}, c.colour)}, 100, true, 0);
    int changed = 0, solid = 0;
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 120; ++x) {
        auto p = px(canvas, x, y);
        if (p == px(paper(1, 1, c.ground), 0, 0)) continue;
        ++changed;
        EXPECT_TRUE(c.looks(p)) << c.name << " " << c.colour << " at " << x << "," << y;
        // Counts fully covered pixels: white reaches 255 on black, and red takes green down to 0
        // on white.
        if (c.name == "dove" && c.ground == kBlack) solid += p[0] == 255;
        if (c.name == "dove" && c.ground == kWhite) solid += p[1] == 0;
        // Stops at the first bad pixel, which would otherwise be followed by thousands of like
        // messages.
        if (::testing::Test::HasFailure()) return;
      }
    // Without a least count, an ornament that drew nothing would pass the checks above.
    EXPECT_GT(changed, 1000) << c.name;
    if (c.name == "dove") {
      EXPECT_GT(solid, 500) << c.colour;
    }
  }
}

TEST(Ornaments, HalfStrengthTurnedAboutTheAreaCentre) {
  const album::Area area{0.2, 0.2, 1, 1};  // 100 × 100 pixels from (20, 20)
  picture::RGBA plain(picture::rect(140, 140)), turned(picture::rect(140, 140));
  album::Ornament o = ornamentOf("dove", area, "#000000");
  o.opacity = 0.5;
  drawOrnaments(plain, {o}, 100, true, 0);
  o.rotate = 90;
  drawOrnaments(turned, {o}, 100, true, 0);
  int most = 0, off = 0;
  for (int j = 0; j < 100; ++j)
    for (int i = 0; i < 100; ++i) {
      int a = px(plain, 20 + i, 20 + j)[3];
      most = std::max(most, a);
      // A quarter turn clockwise takes (i, j) to (99 - j, i).
      off += std::abs(a - px(turned, 20 + 99 - j, 20 + i)[3]) > 2;
    }
  // Solid parts at half strength give 255 × 0.5 = 127.5, cut to 127.
  EXPECT_EQ(most, 127);
  EXPECT_EQ(off, 0);
  // Ornaments of the other pass, and unknown names, draw nothing.
  picture::RGBA none(picture::rect(140, 140));
  album::Ornament over = ornamentOf("dove", area);
  over.under = false;
  drawOrnaments(none, {over, ornamentOf("Dove", area), ornamentOf("../dove", area)}, 100, true, 0);
  EXPECT_TRUE(testing::samePixels(none, picture::RGBA(picture::rect(140, 140))));
}

}  // namespace
}  // namespace printfile

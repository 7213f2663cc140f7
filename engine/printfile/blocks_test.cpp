#include "printfile/blocks.h"

#include <gtest/gtest.h>

#include <cmath>

#include "printfile/canvas.h"
#include "printfile/paper_art.h"
#include "printfile/testing.h"
#include "texture/texture.h"

namespace printfile {
namespace {

const int kDpi = 100;

using testing::paper;
using testing::px;

// A block from (1, 1) inch, 2 × 1 inches, on a 4 × 3 inch canvas at 100 dpi without bleed.
album::Block block(const std::string& colour) {
  album::Block b;
  b.area = {1, 1, 2, 1};
  b.colour = colour;
  return b;
}

picture::RGBA painted(const album::Block& b, picture::Colour16 ground = kWhite) {
  picture::RGBA canvas = paper(400, 300, ground);
  drawBlocks(canvas, {b}, kDpi, b.over, 0);
  return canvas;
}

using P = std::array<int, 4>;

TEST(Blocks, OpacityOutsideItsRangeIsOpaque) {
  for (double opacity : {0.0, 1.0, 1.5, -2.0}) {
    album::Block b = block("#FF0000");
    b.opacity = opacity;
    picture::RGBA c = painted(b);
    EXPECT_EQ(px(c, 200, 150), (P{255, 0, 0, 255})) << opacity;
    EXPECT_EQ(px(c, 99, 150), (P{255, 255, 255, 255})) << opacity;  // just outside
  }
  album::Block half = block("#FF0000");
  half.opacity = 0.5;
  EXPECT_EQ(px(painted(half), 200, 150), (P{255, 128, 128, 255}));
  // The pass flag chooses the blocks.
  album::Block over = block("#FF0000");
  over.over = true;
  picture::RGBA c = paper(400, 300);
  drawBlocks(c, {over}, kDpi, false, 0);
  EXPECT_TRUE(testing::samePixels(c, paper(400, 300)));
}

TEST(Blocks, FadesAndGradients) {
  album::Block fade = block("#FF0000");
  fade.fade = "left";
  picture::RGBA c = painted(fade);
  EXPECT_GE(px(c, 100, 150)[1], 253);  // clear at the left edge
  EXPECT_LE(px(c, 299, 150)[1], 2);    // solid at the right
  EXPECT_NEAR(px(c, 200, 150)[1], 127, 2);

  album::Block gradient = fade;
  gradient.to = "#0000FF";
  c = painted(gradient);
  P left = px(c, 100, 150), right = px(c, 299, 150);
  EXPECT_GE(left[2], 253);  // the `to` colour at the left
  EXPECT_LE(left[0], 2);
  EXPECT_GE(right[0], 253);  // the block's colour at the right
  EXPECT_LE(right[2], 2);
  EXPECT_EQ(px(c, 200, 150)[3], 255);

  album::Block up = block("#000000");
  up.fade = "up";
  c = painted(up);
  EXPECT_GE(px(c, 200, 100)[0], 253);  // clear at the top
  EXPECT_LE(px(c, 200, 199)[0], 2);
}

TEST(Blocks, FoilIgnoresTheColours) {
  album::Block gold = block("#FF0000");
  gold.to = "#0000FF";
  gold.foil = "gold";
  album::Block other = block("#00FF00");
  other.foil = "anything";
  picture::RGBA a = painted(gold), b = painted(other);
  EXPECT_TRUE(testing::samePixels(a, b));
  album::RGB mid = album::FoilAt("gold", 0.5025, 0.505);
  P p = px(a, 200, 150);
  EXPECT_NEAR(p[0], mid.r, 1);
  EXPECT_NEAR(p[1], mid.g, 1);
  EXPECT_NEAR(p[2], mid.b, 1);
  EXPECT_NE(px(a, 100, 100), px(a, 299, 199));  // a gradient along the diagonal
}

TEST(Blocks, AGradientOnATransparentLayerKeepsItsColour) {
  // A layer of its own (the words of a layered file) starts transparent: a partly covered pixel
  // is the block's colour at that cover, not the colour mixed with black.
  album::Block block;
  block.colour = "#FFFFFF";
  block.to = "#FFFFFF";
  picture::RGBA layer(picture::rect(3, 1));
  picture::Alpha mask(picture::rect(3, 1));
  mask.at(0, 0)[0] = 255, mask.at(1, 0)[0] = 128;
  paintBlock(layer, mask, layer.bounds, block, layer.bounds);
  EXPECT_EQ(px(layer, 0, 0), (std::array<int, 4>{255, 255, 255, 255}));
  EXPECT_EQ(px(layer, 1, 0), (std::array<int, 4>{128, 128, 128, 128}));
  EXPECT_EQ(px(layer, 2, 0), (std::array<int, 4>{0, 0, 0, 0}));
}

TEST(Blocks, BlendModesMixWithWhatLiesBeneath) {
  const picture::Colour16 grey = picture::fromNRGBA(128, 128, 128, 255);
  struct Case {
    std::string mode, colour;
    int expect;
  } cases[] = {
      {"multiply", "#808080", 64},    // 128 × 128 / 255
      {"multiply", "#FFFFFF", 128},   // white leaves it
      {"difference", "#FFFFFF", 127},
      {"strange", "#FFFFFF", 255},    // plain painting
  };
  for (const Case& c : cases) {
    album::Block b = block(c.colour);
    b.blend = c.mode;
    EXPECT_EQ(px(painted(b, grey), 200, 150), (P{c.expect, c.expect, c.expect, 255})) << c.mode << " " << c.colour;
  }
}

TEST(Blocks, ShadowsAreEllipsesForRoundBlocksAndPlainOtherwise) {
  auto shadowed = [](album::Block b) {
    b.shadow = 1;
    picture::RGBA c = paper(400, 300);
    drawBlockShadow(c, kDpi, 0, b);
    return c;
  };
  album::Block square = block("#FF0000");
  album::Block round = square;
  round.round = true;
  picture::RGBA s = shadowed(square), r = shadowed(round);
  // Near the block's corner (5 pixels in, and the shadow falls 5 pixels down), a plain shadow is
  // dark and an ellipse's is not there at all.
  EXPECT_LT(px(s, 105, 110)[0], 200);
  EXPECT_EQ(px(r, 105, 110)[0], 255);
  // At the middle both are full: 0.45 of the light taken.
  EXPECT_EQ(px(s, 200, 155)[0], 140);
  EXPECT_EQ(px(r, 200, 155)[0], 140);
  EXPECT_EQ(px(s, 200, 155)[3], 255);
  // Nothing beyond 0.12 inch outside the block.
  EXPECT_EQ(px(s, 200, 90)[0], 255);
  EXPECT_EQ(px(s, 86, 150)[0], 255);
  // A torn block's shadow does not follow the tears.
  album::Block torn = square;
  torn.torn = true;
  EXPECT_TRUE(testing::samePixels(shadowed(torn), s));
  // drawBlocks draws the shadow only when there is one.
  album::Block lit = square;
  lit.shadow = 0.5;
  EXPECT_LT(px(painted(lit), 200, 205)[0], 255);
  EXPECT_EQ(px(painted(square), 200, 205)[0], 255);
}

TEST(Blocks, ATurnedBlockPaintsOnTheBoxRoundItsShape) {
  album::Block b;
  b.area = {1.5, 1, 1, 1};  // a square turned 45°: a diamond in a box of about 1.41 inches
  b.colour = "#FF0000";
  b.to = "#0000FF";
  b.fade = "right";
  b.rotate = 45;
  picture::RGBA c = painted(b);
  album::Area reach = album::Reach(b);
  picture::Rect box = boxInPixels(kDpi, reach, 0);
  int cx = (box.x0 + box.x1) / 2, cy = (box.y0 + box.y1) / 2;
  // The top corner of the diamond lies halfway across the box: halfway along the gradient, where
  // on the square's own sides it would be at one end.
  P top = px(c, cx, box.y0 + 4);
  EXPECT_NEAR(top[0], 128, 6);
  EXPECT_NEAR(top[2], 128, 6);
  P left = px(c, box.x0 + 4, cy), right = px(c, box.x1 - 5, cy);
  EXPECT_GT(left[0], 240);
  EXPECT_GT(right[2], 240);
  // Outside the diamond, in the box's corners, the paper stays.
  EXPECT_EQ(px(c, box.x0 + 2, box.y0 + 2), (P{255, 255, 255, 255}));
  // The grain is laid on the same box: inside the diamond it matches an unturned block that fills
  // the box, pixel for pixel.
  album::Block grained = block("#808080");
  grained.area = b.area;
  grained.rotate = 45;
  grained.texture = "kraft";
  album::Block square = grained;
  square.area = reach;
  square.rotate = 0;
  picture::RGBA turned = painted(grained), plain = painted(square);
  for (auto [x, y] : {std::pair{cx, cy}, {cx - 30, cy + 5}, {cx + 20, cy - 25}, {cx, box.y0 + 10}})
    EXPECT_EQ(px(turned, x, y), px(plain, x, y)) << x << "," << y;
}

TEST(Blocks, GrainFollowsTheMaskAtFiftyFivePercent) {
  album::Block b = block("#808080");
  b.texture = "canvas";
  b.fade = "right";
  album::Block faded = block("#808080");
  faded.fade = "right";
  picture::RGBA plain = painted(faded), grained = painted(b);
  int darkest = 255, brightest = 0, changedAtRight = 0;
  b.fade = "";
  picture::RGBA full = painted(b);
  for (int y = 100; y < 200; ++y)
    for (int x = 100; x < 300; ++x) {
      int v = px(full, x, y)[0];
      darkest = std::min(darkest, v);
      brightest = std::max(brightest, v);
    }
  // Black grain at most 55 % strong: 128 × 0.45 ≈ 58 at the darkest; white lifts to 128 + 127 × 0.55.
  EXPECT_GE(darkest, 57);
  EXPECT_LE(brightest, 198);
  EXPECT_LT(darkest, 120);
  EXPECT_GT(brightest, 136);
  for (int y = 100; y < 200; ++y) changedAtRight += px(grained, 299, y) != px(plain, 299, y);
  EXPECT_EQ(changedAtRight, 0);  // the fade clears the grain with the colour
  // Anchored at the block's corner: the grain tile's pixel (0, 0) is at (100, 100).
  picture::RGBA tile = grainTile("canvas", kDpi, picture::Kernel::approxBilinear);
  int side = tile.width();
  EXPECT_EQ(side, 200);
  picture::RGBA shifted = paper(400, 300);
  album::Block moved = b;
  moved.area.x += 0.5;
  drawBlocks(shifted, {moved}, kDpi, false, 0);
  EXPECT_EQ(px(shifted, 150, 130), px(full, 100, 130));
}

class BackdropTest : public ::testing::Test {
 protected:
  testing::TempDir dir;
  album::Album a;
  void SetUp() override {
    // A photo red on its left half and blue on its right.
    picture::RGBA p(picture::rect(400, 200));
    fill(p, {0, 0, 200, 200}, picture::fromNRGBA(255, 0, 0, 255));
    fill(p, {200, 0, 400, 200}, picture::fromNRGBA(0, 0, 255, 255));
    auto bytes = picture::encodeJPEG(p, {95, picture::Sampling::s444});
    std::ofstream(dir / "two.jpg", std::ios::binary) << *bytes;
    a = testing::albumOf({"spread"}, {dir / "two.jpg"});
    a.spec = album::NewSpec(2, 1, 1);  // 4 × 1 inch spreads
    a.spreads[0].boxes.clear();
  }
  picture::RGBA drawn(album::Backdrop bd, double bleed = 0) {
    a.spreads[0].backdrop = bd;
    picture::RGBA canvas = paper(static_cast<int>(std::lround((4 + 2 * bleed) * 100)),
                                 static_cast<int>(std::lround((1 + 2 * bleed) * 100)));
    auto st = drawBackdrop(canvas, 100, {}, false, bleed, a, a.spreads[0]);
    EXPECT_TRUE(st) << (st ? "" : st.error().message());
    return canvas;
  }
};

TEST_F(BackdropTest, SharpAtNoBlurAndFadedAtMostTo95Percent) {
  album::Backdrop bd;
  bd.photoId = 0;
  bd.page = "spread";
  bd.focusX = bd.focusY = 0.5;
  picture::RGBA c = drawn(bd);
  P red = px(c, 180, 50), blue = px(c, 220, 50);
  EXPECT_GT(red[0], 240);
  EXPECT_LT(red[2], 15);
  EXPECT_GT(blue[2], 240);
  EXPECT_LT(blue[0], 15);
  bd.blur = 1;  // q = 0.02 × 2 inches × 100 = 4: read at a quarter and enlarged
  picture::RGBA soft = drawn(bd);
  EXPECT_GT(px(soft, 199, 50)[0], 30);
  EXPECT_GT(px(soft, 199, 50)[2], 30);
  bd.blur = 0;
  bd.fade = 1;
  picture::RGBA most = drawn(bd);
  bd.fade = 0.95;
  EXPECT_TRUE(testing::samePixels(most, drawn(bd)));
  EXPECT_GT(px(most, 10, 50)[1], 235);  // mostly paper
  EXPECT_LT(px(most, 10, 50)[1], 255);
}

TEST_F(BackdropTest, ARightPageBackdropLeavesTheLeftPage) {
  album::Backdrop bd;
  bd.photoId = 0;
  bd.page = "right";
  bd.focusX = bd.focusY = 0.5;
  picture::RGBA c = drawn(bd, 0.1);
  int fold = 210;  // (2 + 0.1) × 100
  for (int y = 0; y < c.height(); y += 7) {
    EXPECT_EQ(px(c, fold - 1, y), (P{255, 255, 255, 255})) << y;
    EXPECT_NE(px(c, fold, y), (P{255, 255, 255, 255})) << y;
    EXPECT_NE(px(c, c.width() - 1, y), (P{255, 255, 255, 255})) << y;
  }
}

TEST_F(BackdropTest, AMissingPhotoIsSkippedAndAnUnreadableOneFails) {
  album::Backdrop bd;
  bd.photoId = 5;
  picture::RGBA c = drawn(bd);
  EXPECT_TRUE(testing::samePixels(c, paper(400, 100)));
  bd.photoId = 0;
  a.photos[0].Path = dir / "gone.jpg";
  a.spreads[0].backdrop = bd;
  picture::RGBA canvas = paper(400, 100);
  auto st = drawBackdrop(canvas, 100, {}, false, 0, a, a.spreads[0]);
  EXPECT_FALSE(st);
  EXPECT_TRUE(testing::samePixels(canvas, paper(400, 100)));
}

}  // namespace
}  // namespace printfile

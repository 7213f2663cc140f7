/*
 * Asks for single pieces of spreads and checks the pixels, the sizes and the refusals that come
 * back. Requests go through the routes against a test album, which a case first changes with
 * edit(), and the PNG is decoded again to see where it is clear and where drawn on. One case calls
 * drawPiece directly and compares its pixels with a full print render. Places are in spread
 * inches, so a pixel in a piece is found by taking off the place's corner and multiplying by the
 * dots per inch.
 */
#include "studio/spread_cutouts.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "photo/decode.h"
#include "picture/draw.h"
#include "printfile/render.h"
#include "printfile/testing.h"
#include "studio/spread_pictures_testing.h"
#include "studio/studio.h"

namespace studio {
namespace {

using albumtest::errorOf;
using picturetest::Shoot;

// Uses EXPECT throughout because ASSERT cannot stand in a function that returns a value. When
// decoding fails the caller gets an empty image, so a test must check the size before it reads
// pixels at fixed points.
photo::Image pngOf(const Response& res) {
  EXPECT_EQ(res.status, 200) << res.body;
  EXPECT_EQ(res.headers.get("Content-Type"), "image/png");
  auto img = photo::DecodeBytes(res.body);
  EXPECT_TRUE(img) << (img ? "" : img.error().message());
  return img ? std::move(*img) : photo::Image();
}

// The fractions run from 0 at the first pixel to 1 at the last, rounded down: in a picture 180
// wide, 0.13 is column 23 (0.13 × 179 = 23.27).
uint8_t alphaAt(const photo::Image& img, double fx, double fy) {
  return img.at(static_cast<int>(fx * (img.width - 1)), static_cast<int>(fy * (img.height - 1)))[3];
}

// The first box of the test album lies at (0.5, 0.5), 7 × 5 inches. A place one inch larger on
// every side, at 20 dots per inch, is 180 × 140 pixels with the box from (20, 20) to (160, 120).
constexpr std::string_view kAroundBox = "x=-0.5&y=-0.5&width=9&height=7&dpi=20";

TEST(SpreadPieces, EachKindIsDrawnAloneOnAClearGroundInThePlaceAsked) {
  struct Case {
    const char* what;
    std::function<void(album::Album&)> change;
    std::string target;
    int width, height;
    // Points given as fractions of the picture, and whether each is drawn on.
    std::vector<std::tuple<double, double, bool>> drawn;
  };
  // In the pictures of the photo box, (0.13, 0.16) is pixel (23, 22), just inside the box's corner
  // at (20, 20), and (0.86, 0.84) is (153, 116), just inside the opposite one. A circle leaves the
  // first clear. So would a box drawn turned by 30 degrees, which is why finding both corners
  // filled shows that the turn was left out.
  const std::vector<Case> cases = {
      {"a photo box fills its box and nothing round it",
       [](album::Album&) {},
       "/api/spreads/0/pieces/box/0?" + std::string(kAroundBox),
       180,
       140,
       {{0.5, 0.5, true}, {0.13, 0.16, true}, {0.05, 0.5, false}, {0.5, 0.95, false}}},
      {"a photo in a circle leaves the box's corners clear",
       [](album::Album& a) { a.spreads[0].boxes[0].mask = "circle"; },
       "/api/spreads/0/pieces/box/0?" + std::string(kAroundBox),
       180,
       140,
       {{0.5, 0.5, true}, {0.13, 0.16, false}}},
      {"a turned photo box is drawn unturned: the page turns it",
       [](album::Album& a) { a.spreads[0].boxes[0].rotate = 30; },
       "/api/spreads/0/pieces/box/0?" + std::string(kAroundBox),
       180,
       140,
       {{0.13, 0.16, true}, {0.86, 0.84, true}, {0.05, 0.5, false}}},
      {"words in their box",
       [](album::Album& a) {
         // At 20 dots per inch the box covers (20, 20) to (140, 60) of the 160 × 80 picture. The
         // fill makes the points inside count as drawn on whether or not a letter's stroke crosses
         // them.
         album::TextBox t;
         t.id = 1;
         t.area = {1, 1, 6, 2};
         t.text = "MMMM MMMM";
         t.size = 60;
         t.colour = "#202020";
         t.align = "left";
         t.fill = "#FFCC00";
         a.spreads[0].texts.push_back(t);
       },
       "/api/spreads/0/pieces/text/0?x=0&y=0&width=8&height=4&dpi=20",
       160,
       80,
       {{0.5, 0.5, true}, {0.2, 0.3, true}, {0.05, 0.1, false}, {0.5, 0.9, false}}},
      {"a round block as an ellipse",
       [](album::Album& a) {
         // The place asked for is the block's own area, so the picture's corners are the block's
         // corners, and they stay clear only if it is drawn as an ellipse.
         album::Block b;
         b.area = {2, 2, 4, 2};
         b.colour = "#336699";
         b.round = true;
         a.spreads[0].blocks.push_back(b);
       },
       "/api/spreads/0/pieces/block/0?x=2&y=2&width=4&height=2&dpi=20",
       80,
       40,
       {{0.5, 0.5, true}, {0.02, 0.05, false}, {0.98, 0.95, false}}},
      {"an ornament in its area",
       [](album::Album& a) {
         // The place leaves an inch round the ornament, which covers (20, 20) to (60, 60) of 80 ×
         // 80. Only points in that margin are checked here, as the drawing's own outline decides
         // what is filled within it.
         album::Ornament o;
         o.name = "dove";
         o.area = {10, 1, 2, 2};
         o.colour = "#FF0000";
         a.spreads[0].ornaments.push_back(o);
       },
       "/api/spreads/0/pieces/ornament/0?x=9&y=0&width=4&height=4&dpi=20",
       80,
       80,
       {{0.05, 0.05, false}, {0.95, 0.95, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new album for each case keeps one case's change out of the next.
    Shoot shoot;
    shoot.edit(c.change);
    photo::Image img = pngOf(shoot.get(c.target));
    ASSERT_EQ(img.width, c.width);
    ASSERT_EQ(img.height, c.height);
    for (auto [fx, fy, on] : c.drawn) EXPECT_EQ(alphaAt(img, fx, fy) > 0, on) << fx << ", " << fy;
  }
}

// A photo at the spread's edge is cut for the bleed it grows into, as the print cuts it, and the
// piece keeps only what lies inside the trim: the canvas then frames it as every render does.
TEST(SpreadPieces, AnEdgePhotoIsCutAsThePrintCutsIt) {
  album::Album a;
  a.spec = album::NewSpec(12, 12, 1);
  a.photos.resize(1);
  album::Spread s;
  album::PhotoBox box;
  // Touches the left and top edges of the spread, the sides where a photo grows into the bleed.
  box.area = {0, 0, 6, 5};
  box.focusX = box.focusY = 0.5;
  box.mask = "circle";
  s.boxes.push_back(box);
  a.spreads.push_back(s);
  // Waves across and down, so that a crop moved by a few pixels shows.
  printfile::Loader waves = [](const photo::Photo&) -> core::Result<printfile::Loaded> {
    // Red changes only with x and green only with y, so a shift in either direction alters the
    // colours. The loader ignores the photo it is given, so a blank entry in the album is enough.
    picture::RGBA p(picture::rect(300, 300));
    for (int y = 0; y < 300; ++y)
      for (int x = 0; x < 300; ++x) {
        uint8_t* q = p.at(x, y);
        q[0] = static_cast<uint8_t>(128 + 127 * std::sin(x / 5.0)), q[1] = static_cast<uint8_t>(128 + 127 * std::sin(y / 7.0));
        q[2] = 0, q[3] = 255;
      }
    return printfile::Loaded{std::move(p), 0};
  };
  const int dpi = 40;
  // The place begins an inch outside the spread, so the picture's bounds begin at -40 and pixel
  // (0, 0) is the corner of the trim.
  auto piece = drawPiece(a, a.spreads[0], PieceKind::box, 0, {-1, -1, 8, 7}, dpi, waves);
  ASSERT_TRUE(piece);
  ASSERT_EQ(piece->bounds, (picture::Rect{-40, -40, 280, 240}));
  for (int y = -40; y < 240; ++y) EXPECT_EQ(piece->at(-1, y)[3], 0) << "nothing outside the trim";

  printfile::Options o;
  o.DotsPerInch = dpi;
  o.Quality = 95;
  o.Load = waves;
  // Without the bleed, pixel (x, y) of the print is the same spot as pixel (x, y) of the piece,
  // and the two can be compared directly.
  o.TrimBleed = true;
  picture::RGBA printed;
  o.Saved = [&](const picture::RGBA& canvas, const std::string&) -> core::Status {
    printed = picture::RGBA(canvas.bounds);
    // The canvas is only lent to this call, so its pixels are copied out. The comparison uses them
    // and not the saved file, which keeps compression out of it.
    picture::draw(printed, printed.bounds, canvas, canvas.bounds.min(), picture::Op::replace);
    return {};
  };
  printfile::testing::TempDir dir;
  ASSERT_TRUE(printfile::Render(dir / "out", a, o).second);
  // Where the piece is whole, it is the render's photo.
  double sum = 0;
  int n = 0;
  // The box is 6 × 5 inches at 40 dots per inch, so 240 × 200 pixels.
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 240; ++x) {
      const uint8_t* p = piece->at(x, y);
      // On the rim of the circle the print has blended the photo with the paper while the piece
      // still carries it partly clear, so only fully covered pixels can be compared.
      if (p[3] != 255) continue;
      for (int c = 0; c < 3; ++c) sum += std::abs(p[c] - printed.at(x, y)[c]);
      ++n;
    }
  // Keeps the mean below from resting on a handful of pixels; a circle 200 pixels across covers
  // about 31,400.
  ASSERT_GT(n, 20000);
  // The mean is taken over three channels of n pixels and allows one level out of 255 for
  // rounding.
  EXPECT_LE(sum / (3.0 * n), 1.0);
}

TEST(SpreadPieces, AnOrnamentTakesItsColour) {
  Shoot shoot;
  shoot.edit([](album::Album& a) {
    album::Ornament o;
    o.name = "dove";
    o.area = {10, 1, 2, 2};
    o.colour = "#FF0000";
    a.spreads[0].ornaments.push_back(o);
  });
  photo::Image img = pngOf(shoot.get("/api/spreads/0/pieces/ornament/0?x=10&y=1&width=2&height=2&dpi=40"));
  int red = 0, other = 0;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      const uint8_t* p = img.at(x, y);
      // Leaves out the clear ground and the soft edges, where the colour is not at full strength.
      if (p[3] < 250) continue;
      (p[0] > 240 && p[1] < 15 && p[2] < 15 ? red : other)++;
    }
  // Needed beside the next check, which an empty picture would also pass.
  EXPECT_GT(red, 100);
  EXPECT_EQ(other, 0);
}

// A design's preview of a spread holds pieces the spread itself does not: sent with the request,
// the preview is what the piece is drawn from, with the album's photos.
TEST(SpreadPieces, APreviewsPieceIsDrawnFromTheSpreadSent) {
  Shoot shoot;
  album::Spread preview;
  // Changes nothing: edit() is used here only to get at the spread and copy it.
  shoot.edit([&](album::Album& a) { preview = a.spreads[0]; });
  ASSERT_EQ(preview.boxes.size(), 6u);
  preview.boxes[4].area = {0.5, 0.5, 7, 5};
  preview.boxes[4].mask = "circle";
  album::Block block;
  block.area = {2, 2, 4, 2};
  block.colour = "#336699";
  block.round = true;
  preview.blocks = {block};
  const std::string body = core::json::to_text(preview);

  // The preview is made from spread 0 but asked for as spread 1. Box 4 and block 0 exist only in
  // the preview, so a picture can come only from the body.
  const std::string boxPiece = "/api/spreads/1/pieces/box/4?" + std::string(kAroundBox);
  const std::string blockPiece = "/api/spreads/1/pieces/block/0?x=2&y=2&width=4&height=2&dpi=20";
  EXPECT_EQ(shoot.get(boxPiece).status, 404) << "spread 1 itself holds two photos";
  EXPECT_EQ(shoot.get(blockPiece).status, 404) << "and no block";
  photo::Image box = pngOf(shoot.post(boxPiece, body));
  ASSERT_EQ(box.width, 180);
  EXPECT_GT(alphaAt(box, 0.5, 0.5), 0);
  EXPECT_EQ(alphaAt(box, 0.13, 0.16), 0) << "the preview's circle";
  photo::Image drawn = pngOf(shoot.post(blockPiece, body));
  ASSERT_EQ(drawn.width, 80);
  EXPECT_GT(alphaAt(drawn, 0.5, 0.5), 0);

  EXPECT_EQ(shoot.post(blockPiece, "[1, 2]").status, 400);
  // The handler leaves a number outside the album's photos as it is and copies no photo, so
  // drawPiece finds none for the box and returns an empty picture, which is answered with 404. The
  // body has to be written out again because the earlier text still holds the old number.
  preview.boxes[4].photoId = 999;
  EXPECT_EQ(shoot.post(boxPiece, core::json::to_text(preview)).status, 404) << "a photo the album does not hold";
}

TEST(SpreadPieces, RefusedRequests) {
  Shoot shoot;
  // Has no album open, and must be refused like a spread that does not exist.
  albumtest::Service none;
  const std::string place = "?x=0&y=0&width=4&height=4&dpi=20";
  struct Case {
    albumtest::Service& svc;
    std::string target;
    int status;
    const char* error;
  };
  // Must outlive the rows, which keep only a pointer to its characters.
  const std::string badPlace = "The piece's place must be given in inches, with a whole number of dots per inch.";
  // Spread 0 has six boxes, so box 6 is the first past the end. The word nan does parse as a
  // number and is refused for not being finite. In the last row the width makes 24 × 300 = 7200
  // pixels, over the limit of 4096, though the height's 3600 would fit.
  const std::vector<Case> cases = {
      {shoot, "/api/spreads/x/pieces/box/0" + place, 400, "index must be a whole number"},
      {shoot, "/api/spreads/0/pieces/box/first" + place, 400, "n must be a whole number"},
      {shoot, "/api/spreads/9/pieces/box/0" + place, 404, "This spread doesn't exist."},
      {none, "/api/spreads/0/pieces/box/0" + place, 404, "This spread doesn't exist."},
      {shoot, "/api/spreads/0/pieces/frame/0" + place, 404, "That is no longer on the page."},
      {shoot, "/api/spreads/0/pieces/box/6" + place, 404, "That is no longer on the page."},
      {shoot, "/api/spreads/0/pieces/text/0" + place, 404, "That is no longer on the page."},
      {shoot, "/api/spreads/0/pieces/box/-1" + place, 404, "That is no longer on the page."},
      {shoot, "/api/spreads/0/pieces/box/0?x=0&y=0&width=4&dpi=20", 400, badPlace.c_str()},
      {shoot, "/api/spreads/0/pieces/box/0?x=0&y=0&width=4&height=-1&dpi=20", 400, badPlace.c_str()},
      {shoot, "/api/spreads/0/pieces/box/0?x=0&y=0&width=4&height=4&dpi=20.5", 400, badPlace.c_str()},
      {shoot, "/api/spreads/0/pieces/box/0?x=nan&y=0&width=4&height=4&dpi=20", 400, badPlace.c_str()},
      {shoot, "/api/spreads/0/pieces/box/0?x=0&y=0&width=24&height=12&dpi=300", 400, badPlace.c_str()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    Response res = c.svc.get(c.target);
    EXPECT_EQ(res.status, c.status);
    EXPECT_EQ(errorOf(res), c.error);
  }
}

}  // namespace
}  // namespace studio

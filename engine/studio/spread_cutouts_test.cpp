#include "studio/spread_cutouts.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "photo/decode.h"
#include "studio/spread_pictures_testing.h"
#include "studio/studio.h"

namespace studio {
namespace {

using albumtest::errorOf;
using picturetest::Shoot;

photo::Image pngOf(const Response& res) {
  EXPECT_EQ(res.status, 200) << res.body;
  EXPECT_EQ(res.headers.get("Content-Type"), "image/png");
  auto img = photo::DecodeBytes(res.body);
  EXPECT_TRUE(img) << (img ? "" : img.error().message());
  return img ? std::move(*img) : photo::Image();
}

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
    Shoot shoot;
    shoot.edit(c.change);
    photo::Image img = pngOf(shoot.get(c.target));
    ASSERT_EQ(img.width, c.width);
    ASSERT_EQ(img.height, c.height);
    for (auto [fx, fy, on] : c.drawn) EXPECT_EQ(alphaAt(img, fx, fy) > 0, on) << fx << ", " << fy;
  }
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
      if (p[3] < 250) continue;
      (p[0] > 240 && p[1] < 15 && p[2] < 15 ? red : other)++;
    }
  EXPECT_GT(red, 100);
  EXPECT_EQ(other, 0);
}

TEST(SpreadPieces, RefusedRequests) {
  Shoot shoot;
  albumtest::Service none;
  const std::string place = "?x=0&y=0&width=4&height=4&dpi=20";
  struct Case {
    albumtest::Service& svc;
    std::string target;
    int status;
    const char* error;
  };
  const std::string badPlace = "The piece's place must be given in inches, with a whole number of dots per inch.";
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

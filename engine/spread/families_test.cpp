#include "spread/families.h"

#include <gtest/gtest.h>

#include "spread/collage.h"
#include "spread/spread_testing.h"

namespace spread {
namespace {

using testing::spec12;

std::vector<photo::Photo> shoot(int n) { return testing::shoot(n, {1.5, 0.75}); }

Photos all(const std::vector<photo::Photo>& photos) {
  Photos p;
  for (const auto& ph : photos) p.push_back(&ph);
  return p;
}

// How many boxes lie on the left page (x before the fold).
size_t onLeft(const Option& o) {
  size_t n = 0;
  for (const auto& b : o.Boxes) n += b.area.x < 12 ? 1 : 0;
  return n;
}

TEST(MoreLayouts, FamiliesByCount) {
  struct Case {
    int n;
    std::vector<std::pair<std::string, size_t>> want;  // style, boxes on the left page
  };
  const Case cases[] = {
      {2, {{"inset", 2}, {"airy", 1}}},
      {4, {{"inset", 2}, {"airy", 1}, {"bands", 3}}},
      {5, {{"inset", 2}, {"airy", 1}, {"bands", 4}}},
      {6, {{"inset", 2}, {"airy", 1}, {"bands", 4}, {"pinwheel", 5}}},
      {8, {{"inset", 2}, {"bands", 4}, {"pinwheel", 5}}},
  };
  for (const auto& c : cases) {
    const auto photos = shoot(c.n);
    layout::Seeded r(1);
    const auto got = moreLayouts(spec12(), all(photos), r);
    ASSERT_EQ(got.size(), c.want.size()) << c.n;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].Style, c.want[i].first) << c.n;
      EXPECT_EQ(onLeft(got[i]), c.want[i].second) << c.n << " " << got[i].Style;
      EXPECT_EQ(got[i].Boxes.size(), size_t(c.n));
      EXPECT_EQ(got[i].Score, 0.5);
      for (const auto& b : got[i].Boxes) {
        if (b.area.x < 12) {
          EXPECT_EQ(b.crop, 0);  // shown whole on the designed page
        }
      }
    }
  }
}

TEST(MoreLayouts, RightPageThatTakesNothingDropsTheFamily) {
  auto s = spec12();
  s.right = album::PageSpacing{5.9, 0.2, false};  // no room left on the right page
  const auto photos = shoot(4);
  layout::Seeded r(1);
  const auto got = moreLayouts(s, all(photos), r);
  // Only photo in photo keeps everything on the left page... with four photos it leaves two
  // for the right page too, so nothing is offered.
  EXPECT_TRUE(got.empty());
  const auto two = shoot(2);
  const auto pair = moreLayouts(s, all(two), r);
  ASSERT_EQ(pair.size(), 1u);
  EXPECT_EQ(pair[0].Style, "inset");
}

TEST(MoreLayouts, FilledAlbumKeepsAMarginOnTheDesignedPage) {
  auto s = spec12();
  s.fill = true;
  s.margin = 0;
  const auto photos = shoot(4);
  layout::Seeded r(1);
  const auto got = moreLayouts(s, all(photos), r);
  ASSERT_FALSE(got.empty());
  const auto& bands = got.back();
  ASSERT_EQ(bands.Style, "bands");
  for (size_t i = 0; i < 3; ++i) EXPECT_GE(bands.Boxes[i].area.x, 0.5 - 1e-9);
  // The right page still fills its page edge to edge.
  const auto& last = bands.Boxes[3];
  EXPECT_NEAR(last.area.x + last.area.width, 24 - 0.75 * 0, 1e-6);
}

TEST(InsetPage, FreeCornerAndTallInset) {
  pageArea area;
  area.x = 0.5;
  area.y = 0.5;
  area.space.width = 10;
  area.space.height = 10;
  photo::Photo hero, second;
  hero.ID = 0;
  hero.Aspect = 1;
  second.ID = 1;
  second.Aspect = 1.5;
  auto boxes = insetPage(area, hero, second);
  ASSERT_EQ(boxes.size(), 2u);
  // No faces: bottom-left.
  EXPECT_NEAR(boxes[1].area.x, 0.5 + 0.6, 1e-9);
  EXPECT_GT(boxes[1].area.y, 5);
  EXPECT_EQ(boxes[1].frame, (album::BoxFrame{0.08, "#FFFFFF", 0}));
  EXPECT_EQ(boxes[1].shadow, 0.4);
  EXPECT_TRUE(LayoutBorder(*boxes[1].frame));
  // A face in the bottom-left corner sends the inset to the bottom right.
  photo::Face f;
  f.X = 0.1;
  f.Y = 0.75;
  f.W = 0.1;
  f.H = 0.1;
  hero.Faces = {f};
  boxes = insetPage(area, hero, second);
  EXPECT_GT(boxes[1].area.x, 5);
  EXPECT_GT(boxes[1].area.y, 5);
  // A very tall second photo gets a rectangle of aspect 0.5 and stands narrower in it.
  second.Aspect = 0.3;
  hero.Faces.clear();
  boxes = insetPage(area, hero, second);
  const double ih = std::min(std::min(4.0, 5.0) / 0.5, 6.0);
  EXPECT_NEAR(boxes[1].area.height, ih, 1e-9);
  EXPECT_NEAR(boxes[1].area.width, 0.3 * ih, 1e-9);
  EXPECT_NEAR(boxes[1].area.x, 0.5 + 0.6 + (0.5 * ih - 0.3 * ih) / 2, 1e-9);
}

TEST(Families, SmallSteps) {
  const auto photos = shoot(4);
  auto p = all(photos);
  EXPECT_EQ(strongestFirstOf(p), (std::vector<size_t>{0, 1, 2, 3}));  // equal strengths keep order
  const auto in = shapeInside({0, 0, 10, 4}, 2);
  EXPECT_EQ(in, (album::Area{1, 0, 8, 4}));
  EXPECT_EQ(shapeInside({0, 0, 10, 4}, 0), (album::Area{0, 0, 10, 4}));
  EXPECT_TRUE(LayoutBorder({0.15, "#ffffff", 0}));
  EXPECT_FALSE(LayoutBorder({0.1, "#FFFFFF", 0}));
  EXPECT_FALSE(LayoutBorder({0.08, "#FFFFFF", 0.1}));
  EXPECT_FALSE(LayoutBorder({0.08, "#FFFFFE", 0}));

  pageArea area;
  area.space.width = 12;
  area.space.height = 9;
  area.space.gap = 0.3;
  const auto pin = pinwheel(area, p.size() >= 5 ? p : Photos{p[0], p[1], p[2], p[3], p[0]});
  ASSERT_EQ(pin.size(), 5u);
  const auto airy = airyPhoto(area, photos[0]);
  EXPECT_NEAR(airy.area.width, 6, 1e-9);  // half the page's width
  EXPECT_NEAR(airy.area.x, 3, 1e-9);
  EXPECT_NEAR(airy.area.y, 0.4 * (9 - 4), 1e-9);
  const auto b = bands(area, {p[0], p[1], p[2]});
  ASSERT_EQ(b.size(), 3u);
  EXPECT_NEAR(b[1].area.y + b[1].area.height / 2, (9 - 0.6) / 3 * 1.5 + 0.3, 1e-9);

  // People hidden: a face counts four times, its body once.
  photo::Photo hero;
  hero.Aspect = 1;
  photo::Face f;
  f.X = 0.4;
  f.Y = 0.1;
  f.W = 0.1;
  f.H = 0.1;
  hero.Faces = {f};
  EXPECT_NEAR(peopleHidden({0, 0, 10, 10}, {4, 1, 1, 1}, hero), 4 * 1 + 1, 1e-9);
  EXPECT_NEAR(peopleHidden({0, 0, 10, 10}, {3, 5, 1, 1}, hero), 1, 1e-9);
  hero.Faces[0].NotFace = true;
  EXPECT_EQ(peopleHidden({0, 0, 10, 10}, {4, 1, 1, 1}, hero), 0);
}

}  // namespace
}  // namespace spread

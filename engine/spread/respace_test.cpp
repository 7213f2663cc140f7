#include "spread/respace.h"

#include <gtest/gtest.h>

#include <cmath>

#include "spread/spread_testing.h"

namespace spread {
namespace {

using album::Area;
using album::PhotoBox;

using testing::specOf;

PhotoBox boxAt(double x, double y, double w, double h, int64_t photoId = 0) {
  PhotoBox b;
  b.photoId = photoId;
  b.area = {x, y, w, h};
  return b;
}

std::vector<PhotoBox> boxesAt(const std::vector<Area>& areas) {
  std::vector<PhotoBox> out;
  for (size_t i = 0; i < areas.size(); i++) {
    const Area& a = areas[i];
    out.push_back(boxAt(a.x, a.y, a.width, a.height, int64_t(i)));
  }
  return out;
}

// Four boxes round a centre box on the left page: no straight full-length cut separates them.
std::vector<Area> pinwheel() {
  return {{1, 1, 4, 1.8}, {5.2, 1, 1.8, 4}, {3, 5.2, 4, 1.8}, {1, 3, 1.8, 4}, {3, 3, 2, 2}};
}

void expectArea(const Area& got, const Area& want, double eps = 1e-9) {
  EXPECT_NEAR(got.x, want.x, eps);
  EXPECT_NEAR(got.y, want.y, eps);
  EXPECT_NEAR(got.width, want.width, eps);
  EXPECT_NEAR(got.height, want.height, eps);
}

Area boundsOf(const std::vector<PhotoBox>& boxes, const std::vector<size_t>& group) {
  double l = INFINITY, t = INFINITY, r = -INFINITY, b = -INFINITY;
  for (size_t i : group) {
    l = std::min(l, boxes[i].area.x);
    t = std::min(t, boxes[i].area.y);
    r = std::max(r, boxes[i].area.x + boxes[i].area.width);
    b = std::max(b, boxes[i].area.y + boxes[i].area.height);
  }
  return {l, t, r - l, b - t};
}

TEST(PageOf, EdgesFoldAndCentre) {
  album::Spec margined = specOf(0.5, 0.2), bare = specOf(0, 0.2);
  album::Spec rightBare = margined;
  rightBare.right = album::PageSpacing{0, 0.2, false};
  struct Case {
    const char* name;
    const album::Spec* spec;
    Area area;
    std::string page;
  };
  const Case cases[] = {
      {"touching the left edge with a margin", &margined, {0.003, 2, 5, 5}, ""},
      {"touching the left edge without margin", &bare, {0.003, 2, 5, 5}, "left"},
      {"past the left edge without margin", &bare, {-0.01, 2, 5, 5}, ""},
      {"touching the bottom with a margin", &margined, {2, 7, 5, 5}, ""},
      {"touching the right edge with a margin", &margined, {19, 2, 5, 5}, ""},
      {"touching the right edge, right page without margin", &rightBare, {19, 2, 5, 5}, "right"},
      {"touching the left edge, right page without margin", &rightBare, {0, 2, 5, 5}, ""},
      {"across the fold", &margined, {11.5, 2, 1.1, 5}, "both"},
      {"barely past the fold", &margined, {11.995, 2, 2.005, 5}, "right"},
      {"centred on the fold", &margined, {12 - 1.0 / 128, 2, 1.0 / 64, 5}, "right"},
      {"left of the fold", &margined, {6, 2, 5.99, 5}, "left"},
      {"on the right page", &margined, {14, 2, 5, 5}, "right"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PageOf(*c.spec, boxAt(c.area.x, c.area.y, c.area.width, c.area.height)), c.page) << c.name;
  }
}

TEST(PageGroups, OneGroupAcrossTheFoldElseTwo) {
  const album::Spec spec = specOf(0.5, 0.2);
  auto boxes = boxesAt({{14, 2, 3, 3}, {0, 0, 3, 3}, {2, 2, 3, 3}, {10, 6, 4, 3}, {2, 6, 3, 3}});
  EXPECT_EQ(pageGroups(spec, boxes), (std::vector<pageGroup>{{"both", {3, 2, 4, 0}}}));
  boxes.erase(boxes.begin() + 3);
  EXPECT_EQ(pageGroups(spec, boxes),
            (std::vector<pageGroup>{{"left", {2, 3}}, {"right", {0}}}));
  EXPECT_EQ(pageGroups(spec, {}), (std::vector<pageGroup>{{"left", {}}, {"right", {}}}));
}

TEST(PagesOf, InOrderOfFirstAppearance) {
  const album::Spec spec = specOf(0.5, 0.2);
  auto all = boxesAt({{2, 2, 3, 3}, {14, 2, 3, 3}, {0, 0, 3, 3}});
  EXPECT_EQ(PagesOf(spec, all, {all[1], all[0], all[1]}), (std::vector<std::string>{"right", "left"}));
  EXPECT_EQ(PagesOf(spec, all, {all[2]}), (std::vector<std::string>{}));
  all.push_back(boxAt(10, 6, 4, 3));
  EXPECT_EQ(PagesOf(spec, all, {all[1]}), (std::vector<std::string>{"both"}));
}

TEST(GapsMove, OnlySlicingGroupsOfTwoOrMore) {
  const album::Spec spec = specOf(0.5, 0.2);
  auto pair = boxesAt({{1, 1, 4, 4}, {5.2, 1, 4, 4}});
  EXPECT_FALSE(groupGapsMove(pair, {0}));
  EXPECT_TRUE(groupGapsMove(pair, {0, 1}));
  pair[1].rotate = 5;
  EXPECT_FALSE(groupGapsMove(pair, {0, 1}));
  EXPECT_FALSE(groupGapsMove(boxesAt(pinwheel()), {0, 1, 2, 3, 4}));

  auto spread = boxesAt({{1, 1, 4, 4}, {5.2, 1, 4, 4}, {14, 2, 4, 4}});
  EXPECT_EQ(GapsMovePages(spec, spread), std::make_pair(true, false));
  spread.push_back(boxAt(14, 6.2, 4, 4));
  EXPECT_EQ(GapsMovePages(spec, spread), std::make_pair(true, true));
  // One box across the fold makes one group: both flags answer for the whole spread.
  spread.push_back(boxAt(1, 10.5, 22, 1));
  EXPECT_EQ(GapsMovePages(spec, spread), std::make_pair(false, false));
}

TEST(Respace, SlicingGroupTakesTheNewGap) {
  // Two squares side by side on the left page; the new gap is 0.5. The pair is as high as
  // (10.25 - 0.5) / 2 = 4.875 and centred down the 11 inch area.
  auto boxes = boxesAt({{1, 2, 4, 4}, {5.2, 2, 4, 4}});
  boxes[0].crop = 0.1;
  auto out = Respace(specOf(0.5, 0.2), boxes, specOf(0.5, 0.5));
  ASSERT_EQ(out.size(), 2u);
  expectArea(out[0].area, {0.5, 3.5625, 4.875, 4.875});
  expectArea(out[1].area, {5.875, 3.5625, 4.875, 4.875});
  EXPECT_EQ(out[0].crop, 0.1);
  EXPECT_EQ(boxes[0].area, (Area{1, 2, 4, 4}));  // the input is not changed
}

TEST(Respace, LoneBoxIsCentredOnItsPage) {
  auto out = Respace(specOf(0.5, 0.2), boxesAt({{2, 2, 6, 4}}), specOf(0.5, 0.2));
  // Fitted 10.25 wide, then centred at 5.875 in a room of 9.75.
  EXPECT_NEAR(out[0].area.x + out[0].area.width / 2, 5.875, 1e-9);
  EXPECT_NEAR(out[0].area.width, 9.75, 1e-9);
  EXPECT_NEAR(out[0].area.width / out[0].area.height, 1.5, 1e-9);
}

TEST(Respace, FillingSpecCoversEachPageAreaExactly) {
  album::Spec fill = specOf(0.4, 0.1);
  fill.fill = true;
  const PageAreas areas = pageAreas(fill);
  // Left page: a pinwheel (no slicing tree); right page: a pair that does form one, but not in
  // the right-page area's proportion.
  auto areasIn = pinwheel();
  areasIn.push_back({14, 2, 4, 3});
  areasIn.push_back({18.2, 2, 4, 3});
  auto out = Respace(specOf(0.5, 0.2), boxesAt(areasIn), fill);
  const Area left{areas.left.x, areas.left.y, areas.left.space.width, areas.left.space.height};
  const Area right{areas.right.x, areas.right.y, areas.right.space.width, areas.right.space.height};
  expectArea(boundsOf(out, {0, 1, 2, 3, 4}), left);
  expectArea(boundsOf(out, {5, 6}), right);
  // The pinwheel keeps its arrangement: stretched across and down independently.
  const double sx = left.width / 6, sy = left.height / 6;
  expectArea(out[4].area, {left.x + 2 * sx, left.y + 2 * sy, 2 * sx, 2 * sy});
}

TEST(Respace, BothPagesFillOnlyWhenBothPagesFill) {
  album::Spec halfFill = specOf(0.4, 0.1);
  halfFill.fill = true;
  halfFill.right = album::PageSpacing{0.4, 0.1, false};
  auto boxes = boxesAt({{1, 1, 10.5, 3}, {11.5, 1, 6, 3}, {1, 4.2, 4, 4}});
  auto out = Respace(specOf(0.5, 0.2), boxes, halfFill);
  Area both = boundsOf(out, {0, 1, 2});
  // The right page does not fill, so the group is not stretched over the area: it forms no
  // slicing tree and is scaled uniformly, every box keeping its proportion.
  for (size_t i = 0; i < boxes.size(); i++) {
    EXPECT_NEAR(out[i].area.width / out[i].area.height, boxes[i].area.width / boxes[i].area.height, 1e-9);
  }
  EXPECT_LE(both.width, 2 * 12 - 0.8 + 1e-9);
}

TEST(Respace, TurnedBoxScalesTheGroupUniformly) {
  auto boxes = boxesAt({{1, 2, 4, 3}, {5.2, 2, 4, 3}});
  boxes[1].rotate = 8;
  const album::Spec next = specOf(1, 0.5);
  auto out = Respace(specOf(0.5, 0.2), boxes, next);
  const PageAreas areas = pageAreas(next);
  // Bounding box 8.2 × 3 into 9.25 × 10: one scale 9.25 / 8.2, centred down the area.
  const double s = 9.25 / 8.2;
  const double top = areas.left.y + (10 - 3 * s) / 2;
  expectArea(out[0].area, {1, top, 4 * s, 3 * s});
  expectArea(out[1].area, {1 + 4.2 * s, top, 4 * s, 3 * s});
  EXPECT_EQ(out[1].rotate, 8);
}

TEST(Respace, BoxesAtTheEdgeNeverMove) {
  auto boxes = boxesAt({{0.003, 2, 5, 5}, {14, 2, 4, 4}});
  auto out = Respace(specOf(0.5, 0.2), boxes, specOf(1, 0.4));
  EXPECT_EQ(out[0].area, boxes[0].area);
  EXPECT_NE(out[1].area, boxes[1].area);
}

TEST(StretchAndScale, EmptyBoundsOrAreaChangeNothing) {
  const PageAreas areas = pageAreas(specOf(0.5, 0.2));
  auto flat = boxesAt({{1, 2, 0, 3}});
  auto before = flat;
  stretchToFill(flat, {0}, areas.left);
  scaleInto(flat, {0}, areas.left);
  EXPECT_EQ(flat, before);
  pageArea none = areas.left;
  none.space.width = 0;
  auto boxes = boxesAt({{1, 2, 3, 3}});
  before = boxes;
  stretchToFill(boxes, {0}, none);
  scaleInto(boxes, {0}, none);
  EXPECT_EQ(boxes, before);
  stretchToFill(boxes, {}, areas.left);
  EXPECT_EQ(boxes, before);
}

std::vector<photo::Photo> photosOf(const std::vector<double>& aspects) {
  std::vector<photo::Photo> out;
  for (size_t i = 0; i < aspects.size(); i++) {
    photo::Photo p;
    p.ID = int64_t(i);
    p.Aspect = aspects[i];
    out.push_back(p);
  }
  return out;
}

TEST(FitPhotosOn, BoxesTakeTheirPhotosProportions) {
  album::Spec spec = specOf(0.5, 0.2);
  spec.tidy = 0;  // no stretch, so every box keeps exactly the proportion it was fitted at
  const auto photos = photosOf({1.5, 0.75, 2});
  auto boxes = boxesAt({{1, 1, 4, 4}, {5.2, 1, 4, 4}, {14, 2, 4, 4}, {16, 8, 3, 3}});
  boxes[1].zoom = 2;
  boxes[1].crop = 0.3;
  boxes[2].photoId = 2;
  boxes[3].photoId = 9;  // no such photo
  boxes[3].crop = 0.2;
  auto out = FitPhotos(spec, photos, boxes);
  EXPECT_NEAR(out[0].area.width / out[0].area.height, 1.5, 1e-9);
  EXPECT_NEAR(out[0].crop, 0, 1e-9);
  // Zoomed in by hand: keeps its frame's proportion and its crop.
  EXPECT_NEAR(out[1].area.width / out[1].area.height, 1, 1e-9);
  EXPECT_EQ(out[1].crop, 0.3);
  EXPECT_NEAR(out[2].area.width / out[2].area.height, 2, 1e-9);
  // A photo outside the list: its own proportion, its crop kept.
  EXPECT_NEAR(out[3].area.width / out[3].area.height, 1, 1e-9);
  EXPECT_EQ(out[3].crop, 0.2);

  // Only the right page.
  out = FitPhotosOn(spec, photos, boxes, std::vector<std::string>{"right"});
  EXPECT_EQ(out[0], boxes[0]);
  EXPECT_EQ(out[1], boxes[1]);
  EXPECT_NEAR(out[2].area.width / out[2].area.height, 2, 1e-9);
  // An empty page list refits nothing.
  EXPECT_EQ(FitPhotosOn(spec, photos, boxes, std::vector<std::string>{}), boxes);
}

TEST(FitPhotosOn, ShapedBoxesKeepTheirShape) {
  album::Spec spec = specOf(0.5, 0.2);
  const auto photos = photosOf({1.5, 1.5});
  auto boxes = boxesAt({{1, 1, 4, 4}, {5.2, 1, 4, 4}});
  boxes[0].shape = 1;
  auto out = FitPhotos(spec, photos, boxes);
  // A fixed shape forbids any stretch, so both keep exact proportions.
  EXPECT_NEAR(out[0].area.width / out[0].area.height, 1, 1e-9);
  EXPECT_NEAR(out[1].area.width / out[1].area.height, 1.5, 1e-9);
  EXPECT_NEAR(out[0].crop, 1 - 1 / 1.5, 1e-9);
}

TEST(FitPhotosOn, WithoutTreeBoxesShrinkInsideTheirOldRectangles) {
  album::Spec spec = specOf(0.5, 0.2);
  const auto photos = photosOf({2, 1.8 / 4, 4 / 1.8 * 1.02, 0.5, 1});
  auto out = FitPhotos(spec, photos, boxesAt(pinwheel()));
  const auto in = pinwheel();
  // Photo 0 (aspect 2) in a 4 × 1.8 box: crop 1 - 2 / (4 / 1.8) = 0.1 > 0.05: shrunk to
  // 3.6 × 1.8, centred across.
  expectArea(out[0].area, {1.2, 1, 3.6, 1.8});
  EXPECT_NEAR(out[0].crop, 0, 1e-9);
  // Photo 1 has exactly the box's shape; photo 2 is within the limit (crop about 0.02): both
  // stay, and photo 2 keeps a crop.
  expectArea(out[1].area, in[1]);
  expectArea(out[2].area, in[2]);
  EXPECT_NEAR(out[2].crop, 1 - 1 / 1.02, 1e-9);
  // Photo 3 (aspect 0.5) in a 1.8 × 4 box: shrunk to 1.8 × 3.6, centred down.
  expectArea(out[3].area, {1, 3.2, 1.8, 3.6});
  expectArea(out[4].area, in[4]);
}

}  // namespace
}  // namespace spread

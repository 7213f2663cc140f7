/*
 * Checks how a spread is divided into areas and how an arrangement becomes photo boxes. The
 * expected numbers follow from the margins, gap and gutter of spec12, so changing that spec shifts
 * nearly all of them. The area tests come first, then the centring of a lone box in such an area,
 * and the last test runs both through toBoxes.
 */
#include "spread/pages.h"

#include <gtest/gtest.h>

#include "spread/spread_testing.h"

namespace spread {
namespace {

using testing::spec12;

void expectArea(const pageArea& a, double x, double y, double w, double h, double gap, double crop,
                bool fill) {
  EXPECT_NEAR(a.x, x, 1e-9);
  EXPECT_NEAR(a.y, y, 1e-9);
  EXPECT_NEAR(a.space.width, w, 1e-9);
  EXPECT_NEAR(a.space.height, h, 1e-9);
  EXPECT_NEAR(a.space.gap, gap, 1e-9);
  EXPECT_NEAR(a.space.maxCrop, crop, 1e-9);
  EXPECT_EQ(a.space.fill, fill);
}

TEST(PageAreas, LeftRightBoth) {
  const auto [l, r, b] = pageAreas(spec12());
  // The gutter comes off the fold side only: 12 - 0.5 - (0.75 + 0.5) = 10.25 wide. The right area
  // starts at 12 + 0.5 + 0.75 = 13.25, and the one across the fold loses just two margins, 24 - 1
  // = 23.
  expectArea(l, 0.5, 0.5, 10.25, 11, 0.2, 0.05, false);
  expectArea(r, 13.25, 0.5, 10.25, 11, 0.2, 0.05, false);
  expectArea(b, 0.5, 0.5, 23, 11, 0.2, 0.05, false);
  EXPECT_TRUE(l.leftPage);
  EXPECT_FALSE(r.leftPage);
  EXPECT_FALSE(b.leftPage);
  EXPECT_EQ(l.pageLeft, 0);
  EXPECT_EQ(r.pageLeft, 12);
  EXPECT_EQ(l.pageWidth, 12);
  EXPECT_EQ(r.pageWidth, 12);
  EXPECT_EQ(b.pageWidth, 0);
  EXPECT_EQ(l.safeZone, 0.5);
  EXPECT_EQ(b.safeZone, 0);
  EXPECT_EQ(r.gutter, 0.75);
  EXPECT_EQ(b.gutter, 0);
  EXPECT_EQ(b.tidy, 0.05);
}

TEST(PageAreas, FillAndRightPageSpacing) {
  auto s = spec12();
  s.fill = true;
  auto [l, r, b] = pageAreas(s);
  EXPECT_EQ(l.space.maxCrop, 0.4);
  EXPECT_EQ(r.space.maxCrop, 0.4);
  EXPECT_EQ(b.space.maxCrop, 0.4);

  s = spec12();
  s.right = album::PageSpacing{1, 0.3, true};
  auto [l2, r2, b2] = pageAreas(s);
  expectArea(l2, 0.5, 0.5, 10.25, 11, 0.2, 0.05, false);
  // Margin 1 gives x = 12 + 1 + 0.75 and width 12 - 1 - 1.75 = 9.25. The right page's own fill
  // raises its crop limit alone; the area across the fold keeps the album's spacing.
  expectArea(r2, 13.75, 1, 9.25, 10, 0.3, 0.4, true);
  expectArea(b2, 0.5, 0.5, 23, 11, 0.2, 0.05, false);
}

TEST(CentreOnPage, LoneBoxOnEachPage) {
  const auto [l, r, b] = pageAreas(spec12());
  album::Area box{0.5, 0.5, 10.25, 6};
  centreOnPage(box, l);
  // The centre line is (12 + 0.5 - 0.75) / 2 = 5.875, and the nearer side of the area, at 10.75,
  // is 4.875 away, so 9.75 is the widest centred box. The height shrinks in proportion about the
  // box's vertical middle.
  EXPECT_NEAR(box.width, 9.75, 1e-9);
  EXPECT_NEAR(box.height, 6 * 9.75 / 10.25, 1e-9);
  EXPECT_NEAR(box.y, 0.5 + (1 - 9.75 / 10.25) * 3, 1e-9);
  EXPECT_NEAR(box.x, 1.0, 1e-9);

  album::Area rb{13.25, 0.5, 10.25, 6};
  centreOnPage(rb, r);
  EXPECT_NEAR(rb.width, 9.75, 1e-9);
  EXPECT_NEAR(rb.x + rb.width / 2, 18.125, 1e-9);

  // A narrow box is only moved across.
  album::Area small{0.5, 2, 4, 3};
  centreOnPage(small, l);
  EXPECT_NEAR(small.x, 5.875 - 2, 1e-9);
  EXPECT_EQ(small.width, 4);
  EXPECT_EQ(small.y, 2);

  album::Area across{3, 1, 10, 5};
  const album::Area before = across;
  // Neither call may move the box: the first area has page width 0, the second must be filled.
  centreOnPage(across, b);
  EXPECT_EQ(across, before);
  auto s = spec12();
  s.fill = true;
  const auto filled = pageAreas(s);
  centreOnPage(across, filled.left);
  EXPECT_EQ(across, before);
}

TEST(ToBoxes, BoxesInPhotoOrderWithFocus) {
  const auto [l, r, b] = pageAreas(spec12());
  photo::Photo p0, p1;
  p0.ID = 7;
  p0.Aspect = 1.5;
  photo::Face f;
  f.X = 0.75;
  f.Y = 0.4;
  f.W = 0.1;
  f.H = 0.2;
  p0.Faces = {f};
  p1.ID = 9;
  p1.Aspect = 1;
  layout::Arrangement a;
  a.Rects = {{0, 0, 4, 4}, {4.2, 0, 4, 4}};
  a.Crops = {1.0 / 3, 0};
  auto boxes = toBoxes(a, r, {&p0, &p1});
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].photoId, 7);
  EXPECT_EQ(boxes[1].photoId, 9);
  EXPECT_EQ(boxes[0].area, (album::Area{13.25, 0.5, 4, 4}));  // two boxes are never recentred
  EXPECT_EQ(boxes[1].area, (album::Area{17.45, 0.5, 4, 4}));
  EXPECT_NEAR(boxes[0].crop, 1.0 / 3, 1e-12);
  // The face lies towards the right of the photo, so the focus goes to the right end; the photo
  // without faces stays in the middle.
  EXPECT_EQ(boxes[0].focusX, 1);
  EXPECT_EQ(boxes[1].focusX, 0.5);
  EXPECT_EQ(boxes[0].zoom, 0);

  a.Rects.resize(1);
  a.Crops.resize(1);
  a.Rects[0] = {0, 0, 10.25, 6};
  boxes = toBoxes(a, l, {&p1});
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NEAR(boxes[0].area.x, 1.0, 1e-9);
  EXPECT_NEAR(boxes[0].area.width, 9.75, 1e-9);
}

}  // namespace
}  // namespace spread

#include "spread/drawn_space.h"

#include <gtest/gtest.h>

#include "spread/spread_testing.h"

namespace spread {
namespace {

using testing::specOf;

void expectArea(const album::Area& got, const album::Area& want) {
  EXPECT_NEAR(got.x, want.x, 1e-9);
  EXPECT_NEAR(got.y, want.y, 1e-9);
  EXPECT_NEAR(got.width, want.width, 1e-9);
  EXPECT_NEAR(got.height, want.height, 1e-9);
}

TEST(RespaceDrawn, FacingEdgesMoveByHalfTheGapChange) {
  const std::vector<album::Area> rects{{2, 2, 3, 4}, {5.25, 2, 3, 4}};
  auto out = RespaceDrawn(specOf(0.5, 0.25), rects, specOf(0.5, 0.125));
  ASSERT_EQ(out.size(), 2u);
  expectArea(out[0], {2, 2, 3.0625, 4});
  expectArea(out[1], {5.1875, 2, 3.0625, 4});
  EXPECT_NEAR(out[1].x - (out[0].x + out[0].width), 0.125, 1e-12);

  // The same on the right page, stacked, with the right page's own gap.
  album::Spec before = specOf(0.5, 0.4), after = specOf(0.5, 0.4);
  before.right = album::PageSpacing{0.5, 0.25, false};
  after.right = album::PageSpacing{0.5, 0.125, false};
  const std::vector<album::Area> stacked{{14, 2, 5, 3}, {14, 5.25, 5, 3}};
  out = RespaceDrawn(before, stacked, after);
  expectArea(out[0], {14, 2, 5, 3.0625});
  expectArea(out[1], {14, 5.1875, 5, 3.0625});
}

TEST(RespaceDrawn, WhatCountsAsNeighbours) {
  struct Case {
    const char* name;
    double secondX;  // the second rectangle's left edge; the first ends at 5
    bool moves;
  };
  const Case cases[] = {
      {"0.6 apart is beyond the reach of 0.55", 5.6, false},
      {"0.5 apart is within it", 5.5, true},
      {"overlapping by 0.03 counts as touching", 4.97, true},
      {"overlapping by 0.06 does not", 4.94, false},
  };
  for (const Case& c : cases) {
    const std::vector<album::Area> rects{{2, 2, 3, 4}, {c.secondX, 2, 3, 4}};
    auto out = RespaceDrawn(specOf(0.5, 0.25), rects, specOf(0.5, 0.125));
    if (c.moves) {
      EXPECT_NEAR(out[1].x - (out[0].x + out[0].width), 0.125, 1e-12) << c.name;
      EXPECT_NEAR((out[1].x + out[0].x + out[0].width) / 2, (c.secondX + 5) / 2, 1e-12) << c.name;
    } else {
      expectArea(out[0], rects[0]);
      expectArea(out[1], rects[1]);
    }
  }
  // Side by side needs more than 0.1 in of shared height.
  const std::vector<album::Area> offset{{2, 2, 3, 4}, {5.25, 5.95, 3, 4}};
  auto out = RespaceDrawn(specOf(0.5, 0.25), offset, specOf(0.5, 0.125));
  expectArea(out[0], offset[0]);
  expectArea(out[1], offset[1]);
}

TEST(RespaceDrawn, MarginSidesFollowTheNewMargin) {
  // Left page 0.5 margin: area x 0.5, y 0.5, right edge 12 - 0.5 - 0.75 = 10.75, bottom 11.5.
  // With margin 0.3: x 0.3, y 0.3, right edge 10.95, bottom 11.7.
  const std::vector<album::Area> rects{
      {0.52, 0.47, 4, 11.01},  // left, top and bottom within 0.05 of the old margin
      {0, 3, 2, 2},            // at the paper's edge: not on the old margin
      {8, 4, 2.74, 2},         // right edge 10.74 on the old margin
      {13.25, 0.5, 10.25, 11}, // the whole right page area
  };
  auto out = RespaceDrawn(specOf(0.5, 0.2), rects, specOf(0.3, 0.2));
  expectArea(out[0], {0.3, 0.3, 4.22, 11.4});
  expectArea(out[1], {0, 3, 2, 2});
  expectArea(out[2], {8, 4, 2.95, 2});
  expectArea(out[3], {12 + 0.3 + 0.75, 0.3, 12 - 0.6 - 0.75, 11.4});
}

TEST(RespaceDrawn, NeverSmallerThanMinimum) {
  const std::vector<album::Area> rects{{2, 2, 0.35, 0.32}, {2.6, 2, 3, 4}, {2, 2.57, 0.35, 4}};
  auto out = RespaceDrawn(specOf(0.5, 0.25), rects, specOf(0.5, 0.6));
  // Right edge pulled to 2.475 - 0.3 = 2.175, bottom to 2.445 - 0.3: both below 0.3 in.
  EXPECT_DOUBLE_EQ(out[0].x, 2);
  EXPECT_DOUBLE_EQ(out[0].width, 0.3);
  EXPECT_DOUBLE_EQ(out[0].height, 0.3);
  for (const album::Area& a : out) {
    EXPECT_GE(a.width, 0.3);
    EXPECT_GE(a.height, 0.3);
  }
}

TEST(RespaceDrawn, UsesTheRectanglesAsGivenForEveryPair) {
  // Three in a row: the middle one moves both sides from the original edges.
  const std::vector<album::Area> rects{{1, 2, 2, 3}, {3.25, 2, 2, 3}, {5.5, 2, 2, 3}};
  auto out = RespaceDrawn(specOf(0.5, 0.25), rects, specOf(0.5, 0.5));
  expectArea(out[0], {1, 2, 1.875, 3});
  expectArea(out[1], {3.375, 2, 1.75, 3});
  expectArea(out[2], {5.625, 2, 1.875, 3});
}

TEST(DrawnGaps, MediansPerPage) {
  struct Case {
    const char* name;
    std::vector<album::Area> rects;
    DrawnGapsResult want;
  };
  const Case cases[] = {
      {"three gaps on the left",
       {{1, 1, 2, 2}, {3.2, 1, 2, 2}, {5.45, 1, 2, 2}, {7.75, 1, 2, 2}},
       {true, false, 0.25, 0}},
      {"two gaps: the upper middle",
       {{1, 1, 2, 2}, {3.2, 1, 2, 2}, {5.5, 1, 2, 2}},
       {true, false, 0.3, 0}},
      {"a gap of 1 in is not a gap", {{1, 1, 2, 2}, {4, 1, 2, 2}}, {false, false, 0, 0}},
      {"a slight overlap is a gap of 0",
       {{13, 1, 2, 2}, {13, 2.97, 2, 2}},
       {false, true, 0, 0}},
      {"one rectangle a page", {{1, 1, 2, 2}, {14, 1, 2, 2}}, {false, false, 0, 0}},
      {"both pages",
       {{1, 1, 2, 2}, {3.1, 1, 2, 2}, {14, 1, 2, 2}, {14, 3.4, 2, 2}},
       {true, true, 0.1, 0.4}},
  };
  for (const Case& c : cases) {
    DrawnGapsResult got = DrawnGaps(specOf(0.5, 0.2), c.rects);
    EXPECT_EQ(got.leftHas, c.want.leftHas) << c.name;
    EXPECT_EQ(got.rightHas, c.want.rightHas) << c.name;
    EXPECT_NEAR(got.leftGap, c.want.leftGap, 1e-12) << c.name;
    EXPECT_NEAR(got.rightGap, c.want.rightGap, 1e-12) << c.name;
  }
}

TEST(DrawnGapsMovePages, PerPageFlags) {
  const album::Spec spec = specOf(0.5, 0.25);
  EXPECT_EQ(DrawnGapsMovePages(spec, {{1, 1, 2, 2}, {14, 1, 2, 2}}), std::make_pair(false, false));
  EXPECT_EQ(DrawnGapsMovePages(spec, {{14, 1, 2, 2}, {16.25, 1, 2, 2}}), std::make_pair(false, true));
  EXPECT_EQ(DrawnGapsMovePages(spec, {{1, 1, 2, 2}, {1, 3.5, 2, 2}}), std::make_pair(true, false));
  // 0.6 apart is beyond the reach of the gap plus 0.3.
  EXPECT_EQ(DrawnGapsMovePages(spec, {{1, 1, 2, 2}, {3.6, 1, 2, 2}}), std::make_pair(false, false));
  EXPECT_EQ(DrawnGapsMovePages(spec, {}), std::make_pair(false, false));
}

}  // namespace
}  // namespace spread

#include "layout/rebuild.h"

#include <gtest/gtest.h>

namespace layout {
namespace {

// A compact form that shows leaf numbers: H(V(0,2),V(1,3)).
std::string shape(const TreePtr& t) {
  if (!t) return "none";
  if (t->Split == Leaf) return std::to_string(t->Photo);
  return std::string(1, t->Split) + "(" + shape(t->First) + "," + shape(t->Second) + ")";
}

TEST(TreeFromRects, Cases) {
  struct Case {
    const char* name;
    std::vector<Rect> rects;
    std::string want;
  };
  const Case cases[] = {
      {"empty", {}, "none"},
      {"one", {{1, 2, 3, 4}}, "0"},
      {"right one first", {{5.5, 0, 5, 5}, {0, 0, 5, 5}}, "H(1,0)"},
      {"2x2 grid, side by side tried first",
       {{0, 0, 4.5, 4.5}, {5, 0, 4.5, 4.5}, {0, 5, 4.5, 4.5}, {5, 5, 4.5, 4.5}},
       "H(V(0,2),V(1,3))"},
      {"stacked", {{0, 6, 10, 4}, {0, 0, 10, 5}}, "V(1,0)"},
      {"heights differ by 0.1: second pass", {{0, 0, 5, 5}, {5.5, 0, 5, 5.1}}, "H(0,1)"},
      {"heights differ by 0.2", {{0, 0, 5, 5}, {5.5, 0, 5, 5.2}}, "none"},
      {"overlap on both axes", {{0, 0, 5, 5}, {4, 4, 5, 5}}, "none"},
      {"pinwheel",
       {{0, 0, 6, 4}, {6, 0, 4, 6}, {4, 6, 6, 4}, {0, 4, 4, 6}, {4, 4, 2, 2}},
       "none"},
      {"one beside a stack",
       {{0, 0, 6, 10}, {6.5, 0, 3.5, 4.75}, {6.5, 5.25, 3.5, 4.75}},
       "H(0,V(1,2))"},
  };
  for (const auto& c : cases) {
    auto t = TreeFromRects(c.rects);
    EXPECT_EQ(shape(t), c.want) << c.name;
    if (t) {
      EXPECT_EQ(t->widthPerHeight, 0) << c.name;
      EXPECT_EQ(t->fixedWidth, 0) << c.name;
    }
  }
}

TEST(TreeFromRects, RefitsTheSameArrangement) {
  // Fit a tree, rebuild it from its own rectangles, fit again: the same rectangles.
  auto tree = NodeOf(SideBySide, LeafOf(0), NodeOf(Stacked, LeafOf(1), LeafOf(2)));
  const std::vector<double> aspects = {0.8, 1.5, 1.2};
  auto a = Fit(tree, aspects, false, 12, 8, 0.25, 0);
  ASSERT_TRUE(a);
  auto back = TreeFromRects(a->Rects);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Signature(), tree->Signature());
  auto b = Fit(back, aspects, false, 12, 8, 0.25, 0);
  ASSERT_TRUE(b);
  for (size_t i = 0; i < aspects.size(); ++i) {
    EXPECT_NEAR(b->Rects[i].X, a->Rects[i].X, 1e-9);
    EXPECT_NEAR(b->Rects[i].Width, a->Rects[i].Width, 1e-9);
  }
}

TEST(Cuts, OnlyFullLengthCutsInPositionOrder) {
  // Three columns; the middle column is split in two rows, so a stacked cut of all fails.
  const std::vector<Rect> r = {{0, 0, 2, 10}, {3, 0, 2, 4}, {3, 5, 2, 5}, {6, 0, 2, 10}};
  auto side = cuts(r, {0, 1, 2, 3}, false, 1e-6);
  ASSERT_EQ(side.size(), 2u);
  EXPECT_EQ(side[0].first, (std::vector<size_t>{0}));
  EXPECT_EQ(side[1].first, (std::vector<size_t>{0, 1, 2}));
  EXPECT_TRUE(cuts(r, {0, 1, 2, 3}, true, 1e-6).empty());
  const Rect b = bounds(r, {1, 2});
  EXPECT_EQ(b, (Rect{3, 0, 2, 10}));
}

}  // namespace
}  // namespace layout

namespace layout {
namespace {

// k boxes in a row, each 1 wide with a gap of 0.5, starting at x.
std::vector<Rect> row(size_t k, double x) {
  std::vector<Rect> out;
  for (size_t i = 0; i < k; ++i) out.push_back({x + 1.5 * double(i), 0, 1, 10});
  return out;
}

// Boxes that no cut separates beside many that cut freely: every way of cutting off the free ones
// meets the same stuck remainder, which must be worked out once, not once per way. (A search
// without that bound takes minutes here.)
TEST(TreeFromRects, ManyBoxesBesideAPinwheel) {
  const std::vector<Rect> pinwheel = {{0, 0, 6, 4}, {6, 0, 4, 6}, {4, 6, 6, 4}, {0, 4, 4, 6}, {4, 4, 2, 2}};
  for (size_t k : {8u, 30u}) {
    auto rects = row(k, 10.5);
    rects.insert(rects.begin(), pinwheel.begin(), pinwheel.end());
    EXPECT_EQ(shape(TreeFromRects(rects)), "none") << k;
    // Without the pinwheel the same row has a tree: each box cut off in turn from the left.
    auto free = TreeFromRects(row(k, 0));
    ASSERT_TRUE(free) << k;
    std::string want = std::to_string(k - 1);
    for (size_t i = k - 1; i-- > 0;) want = "H(" + std::to_string(i) + "," + want + ")";
    EXPECT_EQ(shape(free), want);
  }
}

}  // namespace
}  // namespace layout

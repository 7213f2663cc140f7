/*
 * Checks the lattice code from the bottom up: first how cuts are enumerated and named, then the
 * per-photo acceptance rule and the shape order, then the page search built on them. The shortcuts
 * in evenBest are held to a plain loop that calls evenFit on every cut and must give identical
 * results. The memo of cuts is shared by the whole process, so the tests compare its two counters
 * with each other and not with fixed numbers. The last test runs the search and the memo from
 * eight threads at once.
 */
#include "spread/even.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

#include "spread/options.h"
#include "spread/spread_testing.h"

namespace spread {
namespace {

// Frames are written in stored order, unlike cutKey, which sorts them first. Tests built on this
// therefore also pin the order in which cutsOf joins its halves.
std::string shapeOf(const LatticeCut& cut) {
  std::string s;
  for (const auto& c : cut) s += fmt::format("[{},{},{},{}]", c.r0, c.c0, c.r1, c.c1);
  return s;
}

TEST(LatticeCuts, NamedLattices) {
  std::vector<std::string> got;
  // The expected order follows cutsOf: column splits come before row splits, and within one split
  // the first part holds few frames before many. Arrangements with equal scores keep this order in
  // evenBest, so changing it can change which one wins.
  for (const auto& c : latticeCuts(2, 2, 3)) got.push_back(shapeOf(c));
  EXPECT_EQ(got, (std::vector<std::string>{
                     "[0,0,2,1][0,1,1,2][1,1,2,2]",  // tall left, two on the right
                     "[0,0,1,1][1,0,2,1][0,1,2,2]",  // two on the left, tall right
                     "[0,0,1,2][1,0,2,1][1,1,2,2]",  // wide top over two
                     "[0,0,1,1][0,1,1,2][1,0,2,2]",  // two over a wide bottom
                 }));
  got.clear();
  for (const auto& c : latticeCuts(1, 3, 2)) got.push_back(shapeOf(c));
  EXPECT_EQ(got, (std::vector<std::string>{"[0,0,1,1][0,1,1,3]", "[0,0,1,2][0,2,1,3]"}));
  // Five frames cannot share four cells. The empty list is still stored in the memo and counted as
  // an enumeration.
  EXPECT_TRUE(latticeCuts(2, 2, 5).empty());
  for (int r = 1; r <= 3; ++r) {
    for (int c = 1; c <= 4; ++c) {
      const auto& one = latticeCuts(r, c, 1);
      ASSERT_EQ(one.size(), 1u);
      EXPECT_EQ(one[0], (LatticeCut{unitCell{0, 0, r, c}}));
    }
  }
}

TEST(LatticeCuts, TotalsOverTheTwelveLattices) {
  auto total = [](int n) {
    size_t sum = 0;
    for (int r = 1; r <= 3; ++r)
      for (int c = 1; c <= 4; ++c) sum += latticeCuts(r, c, n).size();
    return sum;
  };
  // Lattices with fewer than n cells add nothing to a sum. For 7 frames only 2 × 4, 3 × 3 and 3 ×
  // 4 count: 834 cuts from the last and 60 from the other two.
  EXPECT_EQ(total(3), 88u);
  EXPECT_EQ(total(5), 452u);
  EXPECT_EQ(total(7), 894u);
  EXPECT_EQ(latticeCuts(3, 4, 7).size(), 834u);
  // Only 3 × 4 has twelve cells. Many sequences of splits end in the same twelve single cells, and
  // the seen set in cutsOf keeps one of them.
  EXPECT_EQ(total(12), 1u);
  // Every cut covers each cell exactly once.
  for (const auto& cut : latticeCuts(3, 4, 6)) {
    // A gap would leave a 0 here and an overlap a 2.
    int cover[3][4] = {};
    for (const auto& c : cut)
      for (int r = c.r0; r < c.r1; ++r)
        for (int k = c.c0; k < c.c1; ++k) ++cover[r][k];
    for (auto& row : cover)
      for (int v : row) ASSERT_EQ(v, 1);
  }
  // The recursion stores every smaller lattice it visits, and each store goes with one increment.
  // Working out a key twice would raise the first number but not the second.
  EXPECT_EQ(latticeEnumerations(), int64_t(latticeMemoSize()));
}

TEST(LatticeCuts, CutKeyIgnoresOrder) {
  const LatticeCut a = {{0, 0, 1, 1}, {0, 1, 1, 2}}, b = {{0, 1, 1, 2}, {0, 0, 1, 1}};
  EXPECT_EQ(cutKey(a), "0,0,1,1;0,1,1,2;");
  EXPECT_EQ(cutKey(b), cutKey(a));
}

photo::Photo photoOf(int64_t id, double aspect, std::vector<photo::Box> faces = {}) {
  photo::Photo p;
  p.ID = id;
  p.Aspect = aspect;
  for (const auto& b : faces) {
    photo::Face f;
    f.X = b.X;
    f.Y = b.Y;
    f.W = b.W;
    f.H = b.H;
    p.Faces.push_back(f);
  }
  return p;
}

TEST(HoldsEvenly, CropAndFaces) {
  const auto plain = photoOf(0, 1.5);
  // A photo without faces is judged by the crop argument alone. The limit sits a hair above 0.2 so
  // that rounding does not refuse an exact fifth.
  EXPECT_TRUE(holdsEvenly(1.2, 0.2, plain));
  EXPECT_FALSE(holdsEvenly(1.2, 0.2001, plain));
  // Faces spanning 97 % of the visible width.
  const auto wide = photoOf(0, 1.5, {{0.0, 0.4, 0.97, 0.1}});
  // Frame and photo have the same aspect, so the whole width is visible and the limit is 0.96 of
  // it.
  EXPECT_FALSE(holdsEvenly(1.5, 0, wide));
  auto notFaces = wide;
  notFaces.Faces[0].NotFace = true;
  EXPECT_TRUE(holdsEvenly(1.5, 0, notFaces));
  // An upright photo with a small face: 10 % of its height cut refuses, 5 % passes.
  const auto upright = photoOf(0, 0.75, {{0.4, 0.1, 0.1, 0.1}});
  // The frame shows 0.75 / (0.75 / 0.9) = 0.9 of the height, so the face fits easily. The refusal
  // comes from the upright rule alone: face height 0.1 is under 0.12 and the cut of 0.1 is over
  // 0.06.
  EXPECT_FALSE(holdsEvenly(0.75 / 0.9, 0.1, upright));
  EXPECT_TRUE(holdsEvenly(0.75 / 0.95, 0.05, upright));
}

TEST(ShapeOrder, BucketsAndTies) {
  // The class is 8 · ln(aspect), rounded: 1.33 gives 2.28, so 2, and 1.5 gives 3.24, so 3. Inverse
  // aspects get opposite classes.
  EXPECT_EQ(shapeBucket(1.0), 0);
  EXPECT_EQ(shapeBucket(1.33), 2);
  EXPECT_EQ(shapeBucket(1.5), 3);
  EXPECT_EQ(shapeBucket(0.75), -2);
  EXPECT_EQ(shapeBucket(0.667), -3);
  // Shapes without a logarithm sort with the tallest ones instead of converting infinity or NaN.
  const double inf = std::numeric_limits<double>::infinity();
  for (double bad : {0.0, -0.0, -1.0, -inf, std::nan("")}) EXPECT_LT(shapeBucket(bad), shapeBucket(1e-300)) << bad;
  EXPECT_GT(shapeBucket(inf), shapeBucket(1e300));
  // The classes are 3, -2, 3, 0, -2. Photos 1 and 4 tie fully and keep index order, while 2
  // precedes 0 by its higher rank.
  const std::vector<double> shapes = {1.5, 0.75, 1.5, 1.0, 0.75};
  const std::vector<double> ranks = {1, 1, 2, 0, 1};
  const auto order = byShape(
      5, [&](size_t i) { return shapes[i]; }, [&](size_t i) { return ranks[i]; });
  EXPECT_EQ(order, (std::vector<size_t>{1, 4, 3, 2, 0}));
}

// evenBest reads only the space; its rectangles start at 0, 0, so x and y do not affect them.
pageArea areaOf(double w, double h, double gap) {
  pageArea a;
  a.x = 13.25;
  a.y = 0.5;
  a.space.width = w;
  a.space.height = h;
  a.space.gap = gap;
  return a;
}

// Whether every rectangle lies on the lines of some rows × cols lattice of the space.
bool onLattice(const std::vector<layout::Rect>& rects, const Space& s) {
  for (int rows = 1; rows <= 3; ++rows) {
    for (int cols = 1; cols <= 4; ++cols) {
      const double cw = (s.width - (cols - 1) * s.gap) / cols, ch = (s.height - (rows - 1) * s.gap) / rows;
      auto line = [](double v, double step) {
        const double k = v / step;
        return std::abs(k - std::round(k)) < 1e-9;
      };
      bool all = true;
      for (const auto& r : rects) {
        // A frame of k cells is k · (cell + gap) - gap wide, so one gap is added before testing
        // for a whole step. Two cells of 3 with gap 0.2 are 6.2 wide, and 6.4 is two steps of 3.2.
        all = all && line(r.X, cw + s.gap) && line(r.Y, ch + s.gap) && line(r.Width + s.gap, cw + s.gap) &&
              line(r.Height + s.gap, ch + s.gap);
      }
      if (all) return true;
    }
  }
  return false;
}

TEST(EvenBest, OnTheLatticeBestFirst) {
  std::vector<photo::Photo> ps = {photoOf(0, 1.5), photoOf(1, 1.33), photoOf(2, 1.5), photoOf(3, 1.33),
                                  photoOf(4, 1.5), photoOf(5, 1.42)};
  Photos photos;
  for (const auto& p : ps) photos.push_back(&p);
  const auto area = areaOf(10.25, 11, 0.2);
  const auto got = evenBest(photos, area, 8);
  ASSERT_FALSE(got.empty());
  EXPECT_LE(got.size(), 8u);
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_TRUE(onLattice(got[i].Rects, area.space)) << i;
    EXPECT_EQ(got[i].Coverage, 1);
    // Lattice arrangements never set a tree, which is how a later test tells them from the
    // slicing-tree search.
    EXPECT_EQ(got[i].Tree, nullptr);
    for (double c : got[i].Crops) EXPECT_LE(c, 0.200000001);
    if (i > 0) {
      EXPECT_GE(got[i - 1].Score, got[i].Score);
    }
  }
}

TEST(EvenBest, OnePhotoAndRefusals) {
  const auto one = photoOf(0, 10.25 / 11);
  const auto got = evenBest({&one}, areaOf(10.25, 11, 0.2), 20);
  // One photo has a single cut on each of the twelve lattices, always the whole space. Equal
  // arrangements from different lattices are all kept.
  ASSERT_EQ(got.size(), 12u);
  for (const auto& a : got) EXPECT_EQ(a.Rects[0], got[0].Rects[0]);
  // A single photo without a positive aspect empties the result for the whole page.
  const auto flat = photoOf(1, 0);
  EXPECT_TRUE(evenBest({&one, &flat}, areaOf(10.25, 11, 0.2), 20).empty());
  EXPECT_TRUE(evenBest({}, areaOf(10.25, 11, 0.2), 20).empty());
  std::vector<photo::Photo> thirteen(13, one);
  Photos many;
  for (const auto& p : thirteen) many.push_back(&p);
  EXPECT_TRUE(evenBest(many, areaOf(10.25, 11, 0.2), 20).empty());
  // No room for cells: every lattice is skipped.
  EXPECT_TRUE(evenBest({&one}, areaOf(0.1, 0.1, 0.3), 20).size() == 1u);  // the 1 × 1 lattice has no gap
  // Two photos need at least two cells, and the gap alone is wider than the space: (0.1 - 0.3) / 2
  // is negative.
  EXPECT_TRUE(evenBest({&one, &one}, areaOf(0.1, 0.1, 0.3), 20).empty());
}

// The page search against the plain way: every cut of every lattice placed by evenFit, best
// first in lattice order. Faces that rule frames out, square cells, no gap, and a shoot where
// only a few cuts hold every photo.
TEST(EvenBest, SameAsEveryCutPlacedOneByOne) {
  auto withFace = [](int64_t id, double aspect) {
    photo::Photo p = photoOf(id, aspect);
    p.Faces = {testing::face(0.4, 0.2, 0.1, 0.15)};
    return p;
  };
  struct Case {
    std::vector<photo::Photo> photos;
    pageArea area;
  };
  std::vector<Case> cases = {
      {{withFace(0, 0.667), withFace(1, 0.667), withFace(2, 0.667), withFace(3, 0.667), withFace(4, 0.667),
        withFace(5, 0.667)},
       areaOf(10.25, 11, 0.2)},
      {{photoOf(0, 1.5), photoOf(1, 0.75), photoOf(2, 1.5), photoOf(3, 1.5), withFace(4, 0.75), photoOf(5, 1.5),
        photoOf(6, 1.5)},
       areaOf(22.5, 11, 0)},
      {{photoOf(0, 1.5), photoOf(1, 1.0), photoOf(2, 1.5), photoOf(3, 1.5), photoOf(4, 1.5), withFace(5, 1.5),
        photoOf(6, 1.5)},
       areaOf(22.5, 11, 0)},
      {{photoOf(0, 1.5), photoOf(1, 0.75), photoOf(2, 1.5), photoOf(3, 1.4), photoOf(4, 0.8), photoOf(5, 1.5)},
       areaOf(22.5, 11, 0.2)},
      {{photoOf(0, 1.0), photoOf(1, 1.0), photoOf(2, 1.0), photoOf(3, 1.0)}, areaOf(12, 12, 0)},
  };
  for (size_t k = 0; k < cases.size(); ++k) {
    Photos photos;
    std::vector<double> strengths;
    for (const auto& p : cases[k].photos) {
      photos.push_back(&p);
      strengths.push_back(p.Strength());
    }
    std::vector<layout::Arrangement> want;
    for (int rows = 1; rows <= 3; ++rows) {
      for (int cols = 1; cols <= 4; ++cols) {
        if (rows * cols < int(photos.size())) continue;
        for (const auto& cut : latticeCuts(rows, cols, int(photos.size()))) {
          if (auto a = evenFit(photos, strengths, cut, rows, cols, cases[k].area.space)) want.push_back(*a);
        }
      }
    }
    // The sort must be stable, as in evenBest, so that equal scores stay in lattice order and the
    // lists can be compared index by index.
    std::stable_sort(want.begin(), want.end(), [](const auto& a, const auto& b) { return a.Score > b.Score; });
    // The limit must not be below the number of arrangements found, or trimming would make the
    // sizes differ.
    const auto got = evenBest(photos, cases[k].area, 1000);
    ASSERT_EQ(got.size(), want.size()) << "case " << k;
    for (size_t i = 0; i < got.size(); ++i) {
      // Exact equality is intended: both paths take their rectangles from cellRect and their
      // scores from inFrames.
      EXPECT_EQ(got[i].Rects, want[i].Rects) << "case " << k << ", arrangement " << i;
      EXPECT_EQ(got[i].Crops, want[i].Crops) << "case " << k << ", arrangement " << i;
      EXPECT_EQ(got[i].Score, want[i].Score) << "case " << k << ", arrangement " << i;
    }
  }
}

TEST(EvenBest, SpreadOptionsUseTheLatticeOrFallBack) {
  album::Spec s = testing::spec12();
  s.safeZone = 0;
  s.frames = "even";
  std::vector<photo::Photo> ps = {photoOf(0, 1.5), photoOf(1, 1.5), photoOf(2, 1.5), photoOf(3, 1.5)};
  const auto areas = pageAreas(s);
  layout::Seeded r(1);
  const auto even = bestFor(s, pick(ps, {0, 1, 2}), areas.right, r, 4);
  ASSERT_FALSE(even.empty());
  for (const auto& a : even) EXPECT_TRUE(onLattice(a.Rects, areas.right.space));
  // A 4:1 panorama loses too much in any lattice frame: the slicing-tree search takes over.
  ps[3].Aspect = 4;
  const auto fallback = bestFor(s, pick(ps, {3}), areas.right, r, 4);
  ASSERT_FALSE(fallback.empty());
  EXPECT_NE(fallback[0].Tree, nullptr);
}

TEST(LatticeCuts, EightThreadsEnumerateEachLatticeOnce) {
  std::vector<photo::Photo> ps;
  for (int i = 0; i < 7; ++i) ps.push_back(photoOf(i, i % 2 ? 1.33 : 1.5));
  Photos photos;
  for (const auto& p : ps) photos.push_back(&p);
  const auto area = areaOf(10.25, 11, 0.2);
  std::vector<std::vector<layout::Arrangement>> results(8);
  std::vector<const std::vector<LatticeCut>*> lists(8);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    // Each thread writes only its own slot, and both vectors have their full size beforehand, so
    // the results need no lock. The index is captured by value because the loop variable moves on.
    threads.emplace_back([&, t] {
      results[size_t(t)] = evenBest(photos, area, 6);
      lists[size_t(t)] = &latticeCuts(3, 4, 7);
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(latticeEnumerations(), int64_t(latticeMemoSize()));
  for (int t = 1; t < 8; ++t) {
    // Comparing addresses shows that the callers share one list. The memo is a std::map whose
    // entries stay put as others are added, so the pointers remain valid after the lock is
    // released.
    EXPECT_EQ(lists[size_t(t)], lists[0]);  // one stored list, shared
    ASSERT_EQ(results[size_t(t)].size(), results[0].size());
    for (size_t i = 0; i < results[0].size(); ++i) EXPECT_EQ(results[size_t(t)][i].Rects, results[0][i].Rects);
  }
}

}  // namespace
}  // namespace spread

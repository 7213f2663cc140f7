#include "layout/tree.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cmath>
#include <set>

namespace layout {
namespace {

// A source that must never be asked: exhaustive enumeration draws nothing.
struct NoChance : Random {
  int64_t Int63() override {
    ADD_FAILURE() << "drew from the random source";
    return 0;
  }
};

TEST(Trees, CountsForOneToSixPhotos) {
  NoChance none;
  const size_t want[] = {1, 2, 8, 40, 224, 1344};
  for (int n = 1; n <= 6; ++n) {
    const auto trees = TreesFor(n, none);
    EXPECT_EQ(trees.size(), want[n - 1]) << n;
    std::set<std::string> sigs;
    for (const auto& t : trees) sigs.insert(t->Signature());
    // Different trees may give the same rectangles, but every shape is listed once.
    EXPECT_EQ(sigs.size(), trees.size()) << n;
  }
  EXPECT_TRUE(TreesFor(0, none).empty());
  EXPECT_TRUE(TreesFor(-3, none).empty());
  const auto one = TreesFor(1, none);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0]->Split, Leaf);
  EXPECT_EQ(one[0]->Photo, 0);
}

TEST(Trees, ThreePhotosInCatalogueOrder) {
  NoChance none;
  std::vector<std::string> got;
  for (const auto& t : TreesFor(3, none)) got.push_back(t->Signature());
  const std::vector<std::string> want = {"H(p,H(p,p))", "V(p,H(p,p))", "H(p,V(p,p))", "V(p,V(p,p))",
                                         "H(H(p,p),p)", "V(H(p,p),p)", "H(V(p,p),p)", "V(V(p,p),p)"};
  EXPECT_EQ(got, want);
}

void leavesInOrder(const Tree& t, std::vector<int64_t>& out) {
  if (t.Split == Leaf) {
    out.push_back(t.Photo);
    return;
  }
  leavesInOrder(*t.First, out);
  leavesInOrder(*t.Second, out);
}

TEST(Trees, SampledTreesAreDistinctAndInReadingOrder) {
  Seeded a(7), b(7);
  const auto trees = TreesFor(7, a);
  ASSERT_FALSE(trees.empty());
  EXPECT_LE(trees.size(), 1500u);
  std::set<std::string> sigs;
  for (const auto& t : trees) {
    sigs.insert(t->Signature());
    std::vector<int64_t> leaves;
    leavesInOrder(*t, leaves);
    ASSERT_EQ(leaves, (std::vector<int64_t>{0, 1, 2, 3, 4, 5, 6}));
  }
  EXPECT_EQ(sigs.size(), trees.size());
  // The same seed gives the same sample.
  const auto again = TreesFor(7, b);
  ASSERT_EQ(again.size(), trees.size());
  for (size_t i = 0; i < trees.size(); ++i) EXPECT_EQ(again[i]->Signature(), trees[i]->Signature());
}

// A source that hands out a Seeded's numbers through Random's own Intn, as any other source does.
struct Forwarded : Random {
  explicit Forwarded(int64_t seed) : inner(seed) {}
  int64_t Int63() override { return inner.Int63(); }
  Seeded inner;
};

// A Seeded is drawn from without Random's Intn; the trees and what is left of the source must be
// the very ones any source of the same numbers gives, for every bound a cut can draw.
TEST(Trees, SeededSampleMatchesAnySourceOfTheSameNumbers) {
  for (int64_t n : {7, 12, 17}) {
    for (int64_t seed : {1, 99, -5}) {
      Seeded fast(seed);
      Forwarded plain(seed);
      const auto x = TreesFor(n, fast);
      const auto y = TreesFor(n, plain);
      ASSERT_EQ(x.size(), y.size()) << n << " photos, seed " << seed;
      for (size_t i = 0; i < x.size(); ++i) ASSERT_EQ(x[i]->Signature(), y[i]->Signature()) << n << " photos";
      EXPECT_EQ(fast.Int63(), plain.Int63()) << n << " photos, seed " << seed;
    }
  }
}

// A source that answers a script of Intn draws.
struct Script : Random {
  std::vector<int64_t> answers;
  std::vector<int64_t> asked;
  size_t next = 0;
  int64_t Int63() override { return 0; }
  int64_t Intn(int64_t n) override {
    asked.push_back(n);
    return answers.at(next++);
  }
};

TEST(Trees, RandomTreeDrawOrder) {
  // Four photos: root c=1 (photos 0..1 | 2..3), d=0 (stacked); left c=0 d=1; right c=0 d=0.
  Script s;
  s.answers = {1, 0, 0, 1, 0, 0};
  auto t = randomTree(0, 4, s);
  EXPECT_EQ(t->Signature(), "V(H(p,p),V(p,p))");
  EXPECT_EQ(s.asked, (std::vector<int64_t>{3, 2, 1, 2, 1, 2}));
}

TEST(Trees, CopySharesNothing) {
  NoChance none;
  auto trees = TreesFor(3, none);
  auto c = Copy(trees[0]);
  EXPECT_EQ(c->Signature(), trees[0]->Signature());
  EXPECT_NE(c->Second.get(), trees[0]->Second.get());
  c->measure({1, 1, 1}, 0.1);
  EXPECT_EQ(trees[0]->Second->widthPerHeight, 0);
  EXPECT_EQ(Copy(nullptr), nullptr);
}

constexpr double eps = 1e-9;

void expectRect(const Rect& r, double x, double y, double w, double h) {
  EXPECT_NEAR(r.X, x, eps);
  EXPECT_NEAR(r.Y, y, eps);
  EXPECT_NEAR(r.Width, w, eps);
  EXPECT_NEAR(r.Height, h, eps);
}

TEST(Fit, OneLandscapePhoto) {
  struct Case {
    bool fill;
    double maxCrop;
    bool ok;
    Rect rect;
    double crop, coverage;
  };
  const Case cases[] = {
      {false, 0, true, {1.25, 0, 7.5, 5}, 0, 0.75},
      {false, 0.2, true, {0.3125, 0, 9.375, 5}, 0.2, 0.9375},
      {true, 0.2, false, {}, 0, 0},  // the needed stretch 4/3 would cut 0.25
      {true, 0.3, true, {0, 0, 10, 5}, 0.25, 1},
  };
  for (const auto& c : cases) {
    auto a = Fit(LeafOf(0), {1.5}, c.fill, 10, 5, 0.2, c.maxCrop);
    ASSERT_EQ(a.has_value(), c.ok) << c.maxCrop;
    if (!a) continue;
    expectRect(a->Rects[0], c.rect.X, c.rect.Y, c.rect.Width, c.rect.Height);
    EXPECT_NEAR(a->Crops[0], c.crop, eps);
    EXPECT_NEAR(a->Coverage, c.coverage, eps);
    EXPECT_EQ(a->Score, 0);
  }
}

TEST(Fit, TwoSquaresSideBySide) {
  auto a = Fit(NodeOf(SideBySide, LeafOf(0), LeafOf(1)), {1, 1}, false, 10.5, 5, 0.5, 0);
  ASSERT_TRUE(a);
  expectRect(a->Rects[0], 0, 0, 5, 5);
  expectRect(a->Rects[1], 5.5, 0, 5, 5);
  EXPECT_NEAR(a->Coverage, 1, eps);
}

TEST(Fit, StackedKeepsAspectsAndGap) {
  // A 2:1 photo above a 1:1 photo in a 6 × 20 rectangle with gap 1: both 6 wide, 3 + 1 + 6
  // high, centred down the rectangle.
  auto a = Fit(NodeOf(Stacked, LeafOf(0), LeafOf(1)), {2, 1}, false, 6, 20, 1, 0);
  ASSERT_TRUE(a);
  expectRect(a->Rects[0], 0, 5, 6, 3);
  expectRect(a->Rects[1], 0, 9, 6, 6);
  EXPECT_NEAR(a->Coverage, 0.5, eps);
}

TEST(Fit, RejectsWhatCannotBeFitted) {
  auto pair = NodeOf(SideBySide, LeafOf(0), LeafOf(1));
  EXPECT_FALSE(Fit(pair, {1, 1}, false, 10, 5, 10, 0));   // the gap eats the width
  EXPECT_FALSE(Fit(pair, {1, 0}, false, 10, 5, 0.2, 0));  // a photo without a usable size
  EXPECT_FALSE(Fit(pair, {1}, false, 10, 5, 0.2, 0));     // a leaf beyond the aspect list
  EXPECT_FALSE(Fit(nullptr, {1}, false, 10, 5, 0.2, 0));
  // A rectangle lower than the gap between two stacked photos leaves them less than no height.
  const auto stack = NodeOf(Stacked, LeafOf(0), LeafOf(1));
  for (bool fill : {false, true}) {
    EXPECT_FALSE(Fit(stack, {1, 1}, fill, 10, 0.3, 0.5, 0)) << fill;
    EXPECT_FALSE(Fit(stack, {1, 1}, fill, 10, 0.5, 0.5, 1)) << fill;
  }
}

TEST(Score, Parts) {
  EXPECT_NEAR(sizeBalance({{0, 0, 1, 1}, {0, 0, 2, 2}}), 0.25 / 0.28, 1e-6);
  EXPECT_EQ(sizeBalance({{0, 0, 1, 1}, {0, 0, 1, 3}}), 1);
  EXPECT_EQ(sizeBalance({{0, 0, 0, 0}}), 1);
  EXPECT_EQ(sizeBalance({{0, 0, 3, 2}}), 1);
  EXPECT_EQ(heroBonus({{0, 0, 3, 2}}, {0.9}), 0);
  // The first of equally large rectangles is the hero.
  EXPECT_EQ(heroBonus({{0, 0, 1, 1}, {0, 0, 2, 2}, {0, 0, 2, 2}}, {0.1, 0.6, 0.9}), 0.6);
  EXPECT_EQ(heroBonus({{0, 0, 1, 1}, {0, 0, 2, 2}}, {0.1}), 0);

  Arrangement a;
  a.Rects = {{0, 0, 1, 1}, {0, 0, 2, 2}};
  a.Crops = {0.1, 0.3};
  a.Coverage = 0.8;
  const double want = 0.3 * (0.25 / 0.28) + 1.0 * 0.8 - 0.8 * 0.2 + 0.08 * 0.7;
  EXPECT_NEAR(Score(a, 1.0, 0.3, 0.8, 0.08, {0.4, 0.7}), want, 1e-12);
}

TEST(Best, RanksStablyAndCuts) {
  NoChance none;
  const std::vector<double> aspects = {1.5, 0.75, 1};
  const std::vector<double> strengths = {0.5, 0.5, 0.5};
  auto all = Best(aspects, strengths, false, 100, none, 12, 8, 0.2, 0.1);
  ASSERT_EQ(all.size(), 8u);
  for (size_t i = 1; i < all.size(); ++i) EXPECT_GE(all[i - 1].Score, all[i].Score);
  // Equal scores keep catalogue order.
  const auto trees = TreesFor(3, none);
  auto index = [&](const Arrangement& a) {
    for (size_t i = 0; i < trees.size(); ++i)
      if (trees[i]->Signature() == a.Tree->Signature()) return i;
    return trees.size();
  };
  for (size_t i = 1; i < all.size(); ++i) {
    if (all[i - 1].Score == all[i].Score) {
      EXPECT_LT(index(all[i - 1]), index(all[i]));
    }
  }
  // The returned trees are measured copies, never the catalogue's.
  EXPECT_NE(all[0].Tree->widthPerHeight, 0);
  auto top3 = Best(aspects, strengths, false, 3, none, 12, 8, 0.2, 0.1);
  ASSERT_EQ(top3.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(top3[i].Score, all[i].Score);
  EXPECT_TRUE(Best(aspects, strengths, false, 0, none, 12, 8, 0.2, 0.1).empty());
  EXPECT_TRUE(Best({}, {}, false, 5, none, 12, 8, 0.2, 0.1).empty());
}

TEST(Best, FillRetriesOnceAtAWiderCrop) {
  NoChance none;
  // A 3:1 panorama in a square needs a crop of 2/3 whatever the tree: nothing fits, even at 0.6.
  EXPECT_TRUE(Best({3}, {0.5}, true, 5, none, 10, 10, 0.2, 0.1).empty());
  // A 2:1 photo in a square must lose half: more than 0.1, within 0.6 on the retry.
  auto a = Best({2}, {0.5}, true, 5, none, 10, 10, 0.2, 0.1);
  ASSERT_EQ(a.size(), 1u);
  EXPECT_NEAR(a[0].Crops[0], 0.5, eps);
  EXPECT_NEAR(a[0].Coverage, 1, eps);
  // Already at 0.6 there is no second search.
  EXPECT_TRUE(Best({3}, {0.5}, true, 5, none, 10, 10, 0.2, 0.6).empty());
  EXPECT_TRUE(Best({2.6}, {0.5}, true, 5, none, 10, 10, 0.2, 0.6).empty());
}

TEST(Best, SameSeedSameResultBeyondSixPhotos) {
  const std::vector<double> aspects = {1.5, 0.67, 1, 1.5, 1.5, 0.67, 1.33, 0.75};
  const std::vector<double> strengths(aspects.size(), 0.5);
  Seeded a(42), b(42);
  auto x = Best(aspects, strengths, false, 10, a, 20, 10, 0.2, 0.1);
  auto y = Best(aspects, strengths, false, 10, b, 20, 10, 0.2, 0.1);
  ASSERT_EQ(x.size(), 10u);
  ASSERT_EQ(y.size(), x.size());
  for (size_t i = 0; i < x.size(); ++i) {
    EXPECT_EQ(x[i].Tree->Signature(), y[i].Tree->Signature());
    EXPECT_EQ(x[i].Score, y[i].Score);
  }
}

// Everything Best answers, numbers to the last bit, and the next number the source draws (pages
// of one spread share the source, so what a search leaves of it matters too).
std::string digestOf(const std::vector<Arrangement>& found, Random& random) {
  std::string text;
  for (const auto& a : found) {
    fmt::format_to(std::back_inserter(text), "{}|{:a}|{:a}\n", a.Tree->Signature(), a.Score, a.Coverage);
    for (size_t i = 0; i < a.Rects.size(); ++i) {
      const Rect& r = a.Rects[i];
      fmt::format_to(std::back_inserter(text), "{:a} {:a} {:a} {:a} {:a}\n", r.X, r.Y, r.Width, r.Height,
                     a.Crops[i]);
    }
  }
  fmt::format_to(std::back_inserter(text), "next {}\n", random.Int63());
  uint64_t h = 1469598103934665603ULL;
  for (unsigned char c : text) h = (h ^ c) * 1099511628211ULL;
  return fmt::format("{:016x}", h);
}

// The ranked arrangements for a seed are what every page shows: they stay the same to the bit
// however the search is made to run faster, whatever is wanted, with strong photos, filled
// pages, a retry at a wider crop and strengths that are no number.
TEST(Best, SameAnswersToTheBit) {
  const double nan = std::nan("");
  struct Case {
    int photos;
    bool fill;
    int64_t want;
    double maxCrop;
    double oddStrength;  // the strength of photo 2
    const char* digest;
  };
  const Case cases[] = {
      {4, false, 8, 0.05, 0.5, "a5885e3b2b15ceec"},
      {6, false, 1, 0.05, 0.9, "7639922e7e6f1d7c"},
      {6, true, 8, 0.1, 0.5, "4f222f500920df34"},
      {7, false, 8, 0.05, 0.5, "d6ae92eca587e828"},
      {8, false, 2000, 0.05, 0.5, "c6bb61d1ebb9a66d"},
      {9, true, 8, 0.4, 0.5, "b150718c5f6113bf"},
      {9, false, 8, 0.05, nan, "661104128faf82c5"},
      {11, false, 8, 0.05, 2.0, "5180414adfc6100a"},
      {12, true, 16, 0.05, 0.5, "2b24c5c1af4cf624"},
      {12, false, 0, 0.05, 0.5, "03e41532855d3acb"},
  };
  const double shapes[] = {1.5, 0.667, 1.0, 1.333, 0.75, 1.5, 0.8};
  for (const auto& c : cases) {
    std::vector<double> aspects, strengths;
    for (int i = 0; i < c.photos; ++i) {
      aspects.push_back(shapes[i % 7]);
      strengths.push_back(i == 2 ? c.oddStrength : 0.3 + 0.05 * i);
    }
    Seeded random(c.photos * 31 + int64_t(c.want));
    const auto found = Best(aspects, strengths, c.fill, c.want, random, 10.25, 11, 0.2, c.maxCrop);
    EXPECT_EQ(digestOf(found, random), c.digest) << c.photos << " photos, want " << c.want;
  }
}

// Searches asked again from a source in the same state hand out their samples again: whatever
// came before, each search answers and leaves the source exactly as a source that keeps nothing
// does. Asks repeat, come between each other, and outnumber the samples a thread keeps; a page
// of many photos and a source moved on by one number are asked too.
TEST(Best, SamplesAskedAgainAnswerTheSame) {
  const double shapes[] = {1.5, 0.667, 1.0, 1.333, 0.75, 1.5, 0.8};
  auto ask = [&](Random& random, int photos, double gap) {
    std::vector<double> aspects, strengths;
    for (int i = 0; i < photos; ++i) {
      aspects.push_back(shapes[i % 7]);
      strengths.push_back(0.3 + 0.05 * i);
    }
    const auto found = Best(aspects, strengths, false, 8, random, 10.25, 11, gap, 0.05);
    return digestOf(found, random);
  };
  struct Ask {
    int photos;
    int64_t seed;
    int skip;  // numbers drawn before the search
    double gap;
  };
  const Ask asks[] = {{7, 1, 0, 0.2},  {7, 1, 0, 0.04}, {8, 2, 0, 0.2},  {7, 1, 1, 0.2},  {7, 3, 0, 0.2},
                      {9, 4, 0, 0.2},  {8, 2, 0, 0.3},  {7, 1, 0, 0.2},  {40, 5, 0, 0.2}, {40, 5, 0, 0.2},
                      {7, 3, 0, 0.04}, {7, 1, 1, 0.04}, {9, 4, 0, 0.1},  {8, 2, 0, 0.2}};
  for (const auto& a : asks) {
    Seeded kept(a.seed);
    Forwarded plain(a.seed);
    for (int i = 0; i < a.skip; ++i) {
      kept.Int63();
      plain.Int63();
    }
    EXPECT_EQ(ask(kept, a.photos, a.gap), ask(plain, a.photos, a.gap))
        << a.photos << " photos, seed " << a.seed << ", " << a.skip << " drawn before, gap " << a.gap;
  }
}

// The search leaves out trees that cannot be among the best asked for; asking for every tree
// leaves none out, so the few best must be the first of all of them. Wide gaps, no gap, filled
// pages, uneven strengths and pages of one to nine photos.
TEST(Best, LeavingTreesOutNeverChangesTheBest) {
  const double mixed[] = {1.5, 0.667, 1.0, 1.333, 0.75, 1.5, 0.8, 2.0, 0.5};
  // A panorama among tall photos: no arrangement of these is even, so the best are uneven too.
  const double uneven[] = {4.0, 0.5, 0.6, 0.5, 3.0, 0.55, 0.5, 0.6, 0.5};
  struct Case {
    const double* shapes;
    int photos;
    bool fill;
    double gap;
    double maxCrop;
    int64_t want;
  };
  const Case cases[] = {{mixed, 3, false, 0.2, 0.05, 2},  {mixed, 5, false, 0.0, 0.05, 8},
                        {mixed, 6, true, 0.2, 0.3, 8},    {mixed, 6, false, 1.5, 0.05, 4},
                        {mixed, 7, false, 0.2, 0.05, 8},  {mixed, 7, true, 0.04, 0.25, 8},
                        {mixed, 8, false, 0.6, 0.1, 16},  {mixed, 9, true, 0.2, 0.4, 1},
                        {uneven, 3, false, 0.2, 0.05, 2}, {uneven, 5, false, 0.2, 0.05, 8},
                        {uneven, 6, false, 0.0, 0.2, 8},  {uneven, 7, false, 0.3, 0.05, 8},
                        {uneven, 9, false, 0.2, 0.1, 4}};
  for (const auto& c : cases) {
    std::vector<double> aspects, strengths;
    for (int i = 0; i < c.photos; ++i) {
      aspects.push_back(c.shapes[i % 9]);
      strengths.push_back(i % 3 == 1 ? 0.9 : 0.2 + 0.05 * i);
    }
    Seeded few(c.photos), all(c.photos);
    const auto best = Best(aspects, strengths, c.fill, c.want, few, 10.25, 11, c.gap, c.maxCrop);
    const auto every = Best(aspects, strengths, c.fill, 100000, all, 10.25, 11, c.gap, c.maxCrop);
    ASSERT_FALSE(best.empty()) << c.photos << " photos";
    ASSERT_LE(best.size(), every.size());
    for (size_t i = 0; i < best.size(); ++i) {
      EXPECT_EQ(best[i].Tree->Signature(), every[i].Tree->Signature()) << c.photos << " photos, " << i;
      EXPECT_EQ(best[i].Score, every[i].Score) << c.photos << " photos, " << i;
      EXPECT_EQ(best[i].Rects, every[i].Rects) << c.photos << " photos, " << i;
    }
  }
}

TEST(Random, DrawsStayInRange) {
  Seeded s(1);
  for (int i = 0; i < 1000; ++i) {
    const auto v = s.Intn(7);
    EXPECT_GE(v, 0);
    EXPECT_LT(v, 7);
    const double f = s.Float64();
    EXPECT_GE(f, 0);
    EXPECT_LT(f, 1);
    EXPECT_GE(s.Int63(), 0);
  }
  EXPECT_EQ(s.Intn(1), 0);
}

}  // namespace
}  // namespace layout

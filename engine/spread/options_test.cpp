#include "spread/options.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <set>

#include "album/focus.h"
#include "album/safezone.h"
#include "spread/safe.h"
#include "spread/spread_testing.h"

namespace spread {
namespace {

using testing::digestOf;
using testing::face;
using testing::spec12;

// A shoot of n photos of mixed shapes; every second one has a face near its top edge.
std::vector<photo::Photo> shoot(int n) {
  auto out = testing::shoot(n, {1.5, 0.667, 1.0, 1.333, 0.75, 1.5, 0.8});
  for (size_t i = 0; i < out.size(); i += 2) out[i].Faces = {face(0.3, 0.02, 0.15, 0.2)};
  return out;
}

std::vector<int64_t> idsOf(int n) {
  std::vector<int64_t> ids;
  for (int i = 0; i < n; ++i) ids.push_back(i);
  return ids;
}

std::vector<std::string> names(const std::vector<Option>& options) {
  std::vector<std::string> out;
  for (const auto& o : options) out.push_back(o.Name);
  return out;
}

TEST(Options, RankedDistinctAndRepeatable) {
  const auto photos = shoot(5);
  const auto a = Options(spec12(true), photos, idsOf(5), 16, 99);
  const auto b = Options(spec12(true), photos, idsOf(5), 16, 99);
  ASSERT_EQ(a.size(), 16u);
  std::set<std::string> keys;
  for (size_t i = 0; i < a.size(); ++i) {
    if (i > 0) {
      EXPECT_GE(a[i - 1].Score, a[i].Score);
    }
    EXPECT_TRUE(keys.insert(lookKey(a[i])).second);
    EXPECT_EQ(a[i].Name, b[i].Name);
    EXPECT_EQ(a[i].Score, b[i].Score);
    EXPECT_EQ(a[i].Boxes, b[i].Boxes);
    ASSERT_EQ(a[i].Boxes.size(), 5u);
    for (size_t k = 0; k < 5; ++k) EXPECT_EQ(a[i].Boxes[k].photoId, int64_t(k));
  }
  EXPECT_TRUE(Options(spec12(true), photos, {}, 16, 99).empty());
  // Beyond six photos a page is sampled; the same seed still gives the same options.
  const auto many = shoot(12);
  const auto x = Options(spec12(true), many, idsOf(12), 16, 5);
  const auto y = Options(spec12(true), many, idsOf(12), 16, 5);
  ASSERT_FALSE(x.empty());
  ASSERT_EQ(x.size(), y.size());
  for (size_t i = 0; i < x.size(); ++i) EXPECT_EQ(x[i].Boxes, y[i].Boxes);
}

// A mixed shoot with faces near every edge, so that the safe-zone pass moves some focus.
std::vector<photo::Photo> edgyShoot(int n) {
  auto out = testing::shoot(n, {1.5, 0.667, 1.5, 1.0, 0.75, 1.333, 1.5, 0.667});
  const double faceX[] = {0.05, 0.4, 0.7, 0.3};
  for (size_t i = 0; i < out.size(); i += 2) {
    auto f = face(faceX[(i / 2) % 4], 0.05 + 0.1 * double(i % 3), 0.12, 0.18);
    auto g = f;
    g.X += 0.15;
    out[i].Faces = {f, g};
  }
  return out;
}

// Photos filling the pages edge to edge, as the "edge" style asks.
album::Spec edgeSpec() {
  album::Spec s = spec12(true);
  s.margin = 0;
  s.gap = 0.04;
  s.fill = true;
  s.bleed = 0.125;
  return s;
}

// The options for a seed are part of what a user sees: the same request must keep giving the
// very same options, in the same order, whatever is done to make the search faster. The
// digests were taken from the search as first written.
TEST(Options, SameSeedSameOptionsForever) {
  struct Case {
    bool edge;
    int photos;
    int64_t seed;
    size_t count;
    const char* digest;
  };
  const Case cases[] = {
      {false, 2, 3, 1, "12ea0a6d9cdd4a21"},   {false, 5, 4, 16, "5952169b38d8d176"},
      {false, 7, 5, 16, "30135c197f025608"},  {false, 9, 6, 16, "c58ac71753cf388f"},
      {false, 13, 7, 16, "73424150f0ed25b8"}, {false, 25, 11, 16, "753278297e9eb856"},
      {true, 6, 8, 16, "367a8d83fee40778"},   {true, 9, 9, 16, "3ee3ab7c9511ed4a"},
      {true, 25, 12, 16, "095e32a8396751ec"},
  };
  for (const auto& c : cases) {
    const auto photos = edgyShoot(c.photos);
    const auto options = Options(c.edge ? edgeSpec() : spec12(true), photos, idsOf(c.photos), 16, c.seed);
    EXPECT_EQ(options.size(), c.count) << c.photos << " photos, seed " << c.seed;
    EXPECT_EQ(digestOf(options), c.digest) << c.photos << " photos, seed " << c.seed;
  }
  // Asking for more looks deeper with the same draws.
  const auto photos = edgyShoot(9);
  const auto first = Options(spec12(true), photos, idsOf(9), 16, 21);
  const auto more = MoreOptions(spec12(true), photos, idsOf(9), first, 16, 22);
  EXPECT_EQ(digestOf(more), "0abb930ee22e5d8c") << "more options";
}

// The same for even frames, whose lattice search is made faster apart from the tree search.
TEST(Options, EvenFramesSameSeedSameOptionsForever) {
  auto even = [](album::Spec s) {
    s.frames = "even";
    return s;
  };
  struct Case {
    album::Spec spec;
    int photos;
    const char* digest;
  };
  const Case cases[] = {
      {even(spec12(true)), 8, "6b2cffc2a35cd1e3"},
      {even(edgeSpec()), 9, "ef635fbc7cbdfd28"},
  };
  for (const auto& c : cases) {
    const auto options = Options(c.spec, edgyShoot(c.photos), idsOf(c.photos), 16, 1);
    EXPECT_EQ(options.size(), 16u) << c.photos << " photos";
    EXPECT_EQ(digestOf(options), c.digest) << c.photos << " photos";
  }
}

TEST(Options, SingleLandscapePhoto) {
  photo::Photo p;
  p.Aspect = 1.5;
  const std::vector<photo::Photo> photos = {p};
  auto before = singlePhotoOptions(spec12(true), p);
  ASSERT_EQ(names(before), (std::vector<std::string>{"Across the fold", "Right page feature", "Left page feature"}));
  // Across: a 23 × 11 area; the 1.5 photo is 16.5 wide, stretched by the tidy crop to 16.5 / 0.95.
  EXPECT_NEAR(before[0].Score, 1.0 * (16.5 / 0.95) / 23 + 0.2, 1e-9);
  EXPECT_NEAR(before[2].Score + 0.01, before[1].Score, 1e-12);

  auto ranked = Options(spec12(true), photos, {0}, 16, 1);
  ASSERT_EQ(ranked.size(), 3u);
  EXPECT_EQ(ranked[0].Name, "Across the fold");

  EXPECT_EQ(names(singlePhotoOptions(spec12(false), p)),
            (std::vector<std::string>{"Right page feature", "Left page feature"}));
  photo::Photo q = p;
  q.Aspect = 1.29;
  EXPECT_EQ(names(singlePhotoOptions(spec12(true), q)),
            (std::vector<std::string>{"Right page feature", "Left page feature"}));

  // A face in the middle of the photo lands on the fold across the spread.
  photo::Photo onFold = p;
  onFold.Faces = {face(0.45, 0.3, 0.1, 0.15)};
  EXPECT_EQ(names(singlePhotoOptions(spec12(true), onFold)),
            (std::vector<std::string>{"Right page feature", "Left page feature"}));
}

TEST(Options, SplitNamesAndPairs) {
  const auto photos = shoot(3);
  layout::Seeded r(1);
  const auto two = twoPageOptions(spec12(true), pick(photos, {0, 1}), r);
  EXPECT_LE(two.size(), 16u);
  for (const auto& o : two) EXPECT_EQ(o.Name, "1 + 1");

  const auto three = twoPageOptions(spec12(true), pick(photos, {0, 1, 2}), r);
  ASSERT_FALSE(three.empty());
  EXPECT_EQ(three.front().Name, "1 + 2");
  EXPECT_EQ(three.back().Name, "2 + 1");
  bool turned = false;
  for (size_t i = 1; i < three.size(); ++i) {
    if (three[i].Name != three[i - 1].Name) {
      EXPECT_FALSE(turned);  // the names change once: all "1 + 2" first
      turned = true;
    }
  }
  // Boxes of the left page lie on the left page, those of the right page on the right page.
  for (const auto& o : three) {
    const size_t onLeft = o.Name == "1 + 2" ? 1 : 2;
    for (size_t k = 0; k < o.Boxes.size(); ++k) {
      const auto& a = o.Boxes[k].area;
      if (k < onLeft) {
        EXPECT_LE(a.x + a.width, 12 - 0.75 + 1e-9);
      } else {
        EXPECT_GE(a.x, 12 + 0.75 - 1e-9);
      }
    }
  }
}

TEST(Options, SmallSteps) {
  layout::Arrangement l, r;
  l.Score = 1.2;
  l.Coverage = 0.9;
  r.Score = 1.0;
  r.Coverage = 0.7;
  EXPECT_NEAR(pairScore(l, r, 1, 3), 1.205, 1e-12);

  Option o;
  album::PhotoBox b;
  b.area = {0.54, 0.54, 10.17, 5.31};
  o.Boxes = {b};
  EXPECT_EQ(lookKey(o), "0.5,0.5,10.2,5.3|");

  std::vector<layout::Arrangement> arr(3);
  arr[0].Coverage = 0.9;
  arr[1].Coverage = 0.5;
  arr[2].Coverage = 0.6;
  arr[2].Score = 7;
  const auto kept = fullEnough(arr, 2);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[1].Score, 7);

  // Look-alikes: the higher one stays, and on equal scores the earlier one.
  Option a = o, c = o, d = o;
  a.Name = "a";
  a.Score = 1;
  c.Name = "c";
  c.Score = 2;
  d.Name = "d";
  d.Score = 2;
  d.Boxes[0].area.x = 3;
  EXPECT_EQ(names(bestDistinct({a, c, d}, 0)), (std::vector<std::string>{"c", "d"}));
  EXPECT_EQ(names(bestDistinct({a, c, d}, 1)), (std::vector<std::string>{"c"}));
}

TEST(MoreOptions, NeverRepeatsAndStopsWhenDry) {
  const auto photos = shoot(3);
  const auto first = Options(spec12(true), photos, idsOf(3), 16, 7);
  std::set<std::string> shownKeys;
  for (const auto& o : first) shownKeys.insert(lookKey(o));
  std::vector<Option> shown = first;
  // Ask again and again: nothing shown comes back, and once the deepest look is spent the
  // answer is empty rather than slower.
  int rounds = 0;
  for (; rounds < 40; ++rounds) {
    auto more = MoreOptions(spec12(true), photos, idsOf(3), shown, 16, 7 + int64_t(shown.size()));
    if (more.empty()) break;
    for (const auto& o : more) {
      EXPECT_TRUE(shownKeys.insert(lookKey(o)).second) << "repeated " << lookKey(o);
      shown.push_back(o);
    }
  }
  EXPECT_LT(rounds, 40);
  EXPECT_TRUE(MoreOptions(spec12(true), photos, {0}, shown, 16, 1).empty());
}

TEST(KeepSafe, CachedPassMatchesBoxByBox) {
  const auto photos = shoot(6);
  layout::Seeded r(3);
  auto options = twoPageOptions(spec12(true), pick(photos, idsOf(6)), r);
  auto plain = options;
  keepSafe(spec12(true), photos, options, "both");
  for (auto& o : plain) {
    for (auto& b : o.Boxes) {
      const auto& p = photos[size_t(b.photoId)];
      album::KeepFacesSafe(spec12(true), b, "both", p);
      o.Score -= 0.5 * album::FacesPastSafeZone(spec12(true), "both", b, p);
    }
  }
  ASSERT_EQ(options.size(), plain.size());
  for (size_t i = 0; i < options.size(); ++i) {
    EXPECT_EQ(options[i].Boxes, plain[i].Boxes);
    EXPECT_EQ(options[i].Score, plain[i].Score);
  }
}

}  // namespace
}  // namespace spread

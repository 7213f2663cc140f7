#include "designer/designer.h"

#include <gtest/gtest.h>

#include "album/json.h"
#include "pick/shots_testing.h"

namespace designer {
namespace {

using pick::testing::Shot;
using pick::testing::text;

// Landscape and portrait photos a minute apart, with a long pause before photo `pause`.
std::vector<photo::Photo> photosOf(int n, int pause = -1) {
  std::vector<Shot> shots;
  double at = 0;
  for (int i = 0; i < n; ++i) {
    at += i == pause ? 3000 : 60;
    shots.push_back({.at = at, .sharp = 0.9 - 0.01 * (i % 7), .smile = i % 3 == 0 ? 0.5 : -1});
  }
  auto photos = pick::testing::shoot(shots);
  for (size_t i = 0; i < photos.size(); ++i) {
    photos[i].Width = i % 2 ? 2000 : 3000;
    photos[i].Height = i % 2 ? 3000 : 2000;
    photos[i].Aspect = static_cast<double>(photos[i].Width) / static_cast<double>(photos[i].Height);
  }
  return photos;
}

Request request(std::vector<photo::Photo> photos, int64_t spreads, int64_t use = 0) {
  Request r;
  r.Spec = *album::SpecFromSizeName("12x12", spreads);
  r.Photos = std::move(photos);
  r.PhotosToUse = use;
  r.Seed = 7;
  return r;
}

// Each spread as "moment: photo ids of its boxes".
std::vector<std::string> spreads(const album::Album& a) {
  std::vector<std::string> out;
  for (const auto& s : a.spreads) {
    std::vector<int64_t> ids;
    for (const auto& b : s.boxes) ids.push_back(b.photoId);
    std::sort(ids.begin(), ids.end());
    out.push_back(fmt::format("{}: {}", s.moment, text(ids)));
  }
  return out;
}

TEST(Designer, RequestFromPlan) {
  const auto photos = photosOf(3);
  guide::Guidelines edge{"10x8", {}, {}, {}, "edge", "even"};
  guide::Plan fine = guide::MakePlan(3, edge);
  guide::Plan stuck = guide::MakePlan(100, guide::Guidelines{"12x12", {}, {6, 8}, {10, 10}, "", ""});
  guide::Plan unexplained = fine;
  unexplained.CanBuild = false;

  auto r = RequestFromPlan(fine, edge, photos, 42);
  ASSERT_TRUE(r.has_value()) << r.error().message();
  EXPECT_EQ(r->Spec.pageWidth, 10);
  EXPECT_EQ(r->Spec.pageHeight, 8);
  EXPECT_EQ(r->Spec.spreads, fine.Spreads);
  EXPECT_EQ(r->Spec.margin, 0);
  EXPECT_EQ(r->Spec.gap, 0.04);
  EXPECT_TRUE(r->Spec.fill);
  EXPECT_EQ(r->Spec.frames, "even");
  EXPECT_EQ(r->Spec.maxCrop, 0.2);
  EXPECT_EQ(r->PhotosToUse, 3);
  EXPECT_EQ(r->PhotosPerSpread, fine.PhotosPerSpread);
  EXPECT_EQ(r->Seed, 42);
  EXPECT_EQ(r->Photos, photos);

  guide::Guidelines plain{"12x12", {}, {}, {}, "mix", ""};
  auto p = RequestFromPlan(guide::MakePlan(3, plain), plain, photos, 1);
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->Spec, *album::SpecFromSizeName("12x12", p->Spec.spreads));

  struct Case {
    guide::Plan plan;
    std::string size;
    std::string error;
  };
  const Case cases[] = {
      {stuck, "12x12",
       "the guidelines need a decision first: Not all your photos fit: 10 spreads with at most 8 on each hold 80 of "
       "your 100 photos. Add at least 3 more spreads (13 in all), or allow up to 10 on a spread."},
      {unexplained, "12x12", "the guidelines need a decision first: unknown problem"},
      {fine, "huge", album::SpecFromSizeName("huge", 1).error().message()},
      {guide::Plan{.Spreads = 0, .CanBuild = true}, "12x12", "an album needs at least one spread, got 0"},
  };
  for (const auto& c : cases) {
    guide::Guidelines g{c.size, {}, {}, {}, "", ""};
    auto bad = RequestFromPlan(c.plan, g, photos, 1);
    ASSERT_FALSE(bad.has_value()) << c.error;
    EXPECT_EQ(bad.error().message(), c.error);
  }
}

TEST(Designer, BuildsEveryCase) {
  // Photos with ids that are not their places: the album renumbers them.
  auto oddIds = photosOf(12);
  for (auto& p : oddIds) p.ID += 1000;
  Request twoChapters = request(photosOf(6, 3), 2);
  twoChapters.ChapterOf = {1, 1, 1, 0, 0, 0};
  twoChapters.ChaptersApart = [](int64_t, int64_t) { return 5.0; };
  Request wrongChapters = twoChapters;
  wrongChapters.ChapterOf = {1, 0};

  struct Case {
    const char* what;
    Request r;
    size_t why;
    std::vector<std::string> spreads;
  };
  const Case cases[] = {
      {"use 0 means all", request(photosOf(6, 3), 2, 0), 0, {"0: 0 1 2", "1: 3 4 5"}},
      {"use below 0 means all", request(photosOf(6, 3), 2, -4), 0, {"0: 0 1 2", "1: 3 4 5"}},
      {"use more than the shoot", request(photosOf(6, 3), 2, 60), 0, {"0: 0 1 2", "1: 3 4 5"}},
      {"use fewer", request(photosOf(6, 3), 2, 4), 6, {"0: 0 1", "1: 3 4"}},
      // Ordered by chapter: the later time moment comes first.
      {"chapters", twoChapters, 0, {"1: 3 4 5", "0: 0 1 2"}},
      {"chapters of another length", wrongChapters, 0, {"0: 0 1 2", "1: 3 4 5"}},
      {"ids renumbered", request(oddIds, 3), 0, {"0: 0 1 2 3", "0: 4 5 6 7", "0: 8 9 10 11"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto a = Build(c.r);
    ASSERT_TRUE(a.has_value()) << a.error().message();
    EXPECT_EQ(a->spec, c.r.Spec);
    EXPECT_EQ(a->why.size(), c.why);
    EXPECT_EQ(spreads(*a), c.spreads);
    ASSERT_EQ(a->photos.size(), c.r.Photos.size());
    for (size_t i = 0; i < a->photos.size(); ++i) EXPECT_EQ(a->photos[i].ID, static_cast<int64_t>(i));
    for (size_t i = 0; i < a->spreads.size(); ++i) {
      EXPECT_EQ(a->spreads[i].index, static_cast<int64_t>(i));
      EXPECT_FALSE(a->spreads[i].layoutName.empty());
      for (const auto& b : a->spreads[i].boxes) {
        EXPECT_GE(b.photoId, 0);
        EXPECT_LT(b.photoId, static_cast<int64_t>(a->photos.size()));
      }
    }
    for (size_t i = 0; i < a->why.size(); ++i) EXPECT_EQ(a->why[i].id, static_cast<int64_t>(i));
  }
}

TEST(Designer, OneSeedOneAlbum) {
  Request r = request(photosOf(60, 25), 8);
  r.PhotosToUse = 45;
  r.Who = {1, 2, 0, 1};
  r.Choosing = "balanced";
  auto a = Build(r);
  auto b = Build(r);
  ASSERT_TRUE(a.has_value() && b.has_value());
  EXPECT_EQ(album::WriteAlbum(*a), album::WriteAlbum(*b));
  // Spread i is laid out with the seed plus i.
  for (size_t i = 0; i < a->spreads.size(); ++i) {
    std::vector<int64_t> ids;
    for (const auto& box : a->spreads[i].boxes) ids.push_back(box.photoId);
    auto again = buildSpread(r.Spec, a->photos, ids, static_cast<int64_t>(i), r.Seed);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->layoutName, a->spreads[i].layoutName) << i;
  }
}

// A made album is what the photographer sees: the same request and seed must keep giving the very
// same album, whatever is done to make the layout search faster. Fifteen photos a spread take the
// sampled search; the digest was taken from the search as first written.
TEST(Designer, SameSeedSameAlbumForever) {
  auto a = Build(request(photosOf(120, 50), 8));
  ASSERT_TRUE(a.has_value());
  uint64_t h = 1469598103934665603ULL;
  for (unsigned char c : album::WriteAlbum(*a)) h = (h ^ c) * 1099511628211ULL;
  EXPECT_EQ(fmt::format("{:016x}", h), "4cd4aca4c93bbbc2");
}

TEST(Designer, AFreshLookTakesTurnsAmongTheGoodOptions) {
  auto scored = [](std::vector<double> scores) {
    std::vector<spread::Option> out;
    for (double s : scores) out.push_back(spread::Option{.Score = s});
    return out;
  };
  struct Case {
    std::vector<double> scores;  // best first
    std::vector<size_t> taken;   // after 0, 1, 2, … fresh looks
  };
  const Case cases[] = {
      {{1.2}, {0, 0, 0}},                         // one option: nothing else to take
      {{1.2, 1.0}, {0, 0, 0}},                    // the other is not good enough
      {{1.2, 1.1, 1.0}, {0, 1, 0, 1}},            // within a tenth of the best, at the edge
      {{1.2, 1.15, 1.12, 1.11}, {0, 1, 2, 3, 0}},  // every one good
      {{1.3, 1.3, 1.3, 1.3, 1.3, 1.3}, {0, 1, 2, 3, 0}},  // at most four take turns
      {{}, {0, 0}},
  };
  for (const Case& c : cases) {
    for (size_t fresh = 0; fresh < c.taken.size(); ++fresh) {
      EXPECT_EQ(FreshChoice(scored(c.scores), static_cast<int64_t>(fresh)), c.taken[fresh])
          << c.scores.size() << " options, " << fresh << " fresh looks";
    }
  }
}

// Six photos a spread: pages the layout search arranges the same for any seed.
TEST(Designer, FreshLooksChangeTheLayoutsButNotThePhotos) {
  Request r = request(photosOf(60, 25), 10);
  auto first = Build(r);
  ASSERT_TRUE(first.has_value());
  r.FreshLooks = 1;
  auto fresh = Build(r);
  ASSERT_TRUE(fresh.has_value());
  EXPECT_EQ(spreads(*fresh), spreads(*first)) << "the same photos on the same spreads";
  size_t changed = 0;
  for (size_t i = 0; i < first->spreads.size(); ++i) {
    if (core::json::to_text(fresh->spreads[i]) != core::json::to_text(first->spreads[i])) ++changed;
  }
  EXPECT_GE(2 * changed, first->spreads.size()) << changed;
}

TEST(Designer, Failures) {
  EXPECT_EQ(Build(request({}, 2)).error().message(), "there are no photos to build an album from");
  // Photos without a size cannot be laid out.
  auto sizeless = photosOf(3);
  for (auto& p : sizeless) p.Width = p.Height = 0, p.Aspect = 0;
  auto a = Build(request(sizeless, 1));
  ASSERT_FALSE(a.has_value());
  EXPECT_EQ(a.error().message(), "spread 1: none of the layouts fit these 3 photos");
}

}  // namespace
}  // namespace designer

#include "spread/collage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "album/rules.h"
#include "album/testdata/full_album.h"
#include "spread/families.h"
#include "spread/options.h"
#include "spread/spread_testing.h"

namespace spread {
namespace {

using testing::spec12;

std::vector<photo::Photo> shoot(int n) { return testing::shoot(n, {1.5, 0.667, 1.0, 1.333, 0.75}); }

std::vector<std::string> styles(const std::vector<Option>& options) {
  std::vector<std::string> out;
  for (const auto& o : options) out.push_back(o.Style);
  return out;
}

TEST(Collages, FamiliesInOrder) {
  struct Case {
    int photos;
    std::string page;
    bool layflat;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {1, "both", true, {}},
      // One photo a page has one arrangement a page: one mosaic.
      {2, "both", true, {"mosaic", "scattered", "inset", "airy"}},
      {3, "both", false, {"mosaic", "mosaic", "scattered", "inset", "airy"}},
      {3, "left", false, {"mosaic", "mosaic", "hero", "scattered"}},
      {4, "both", true, {"mosaic", "mosaic", "hero", "scattered", "inset", "airy", "bands"}},
      {6, "both", true, {"mosaic", "mosaic", "hero", "scattered", "inset", "airy", "bands", "pinwheel"}},
      {8, "both", true, {"mosaic", "mosaic", "hero", "scattered", "inset", "bands", "pinwheel"}},
      {9, "right", true, {"mosaic", "mosaic", "hero"}},
  };
  for (const auto& c : cases) {
    const auto photos = shoot(c.photos);
    const auto got = Collages(spec12(c.layflat), photos, positions(size_t(c.photos)), c.page, 3);
    EXPECT_EQ(styles(got), c.want) << c.photos << " " << c.page;
    for (const auto& o : got) {
      EXPECT_EQ(o.Boxes.size(), size_t(c.photos)) << o.Name;
      if (o.Style == "mosaic") {
        EXPECT_EQ(o.Name, "Mosaic");
      }
      if (o.Style == "hero") {
        EXPECT_EQ(o.Name, "Hero + strip");
      }
      if (o.Style == "scattered") {
        EXPECT_EQ(o.Name, "Scattered prints");
      }
      if (o.Style == "inset") {
        EXPECT_EQ(o.Name, "Photo in photo");
      }
      if (o.Style == "airy") {
        EXPECT_EQ(o.Name, "Lots of white");
      }
      if (o.Style == "bands") {
        EXPECT_EQ(o.Name, "Thin bands");
      }
      if (o.Style == "pinwheel") {
        EXPECT_EQ(o.Name, "Pinwheel");
      }
    }
  }
}

TEST(Collages, SameSeedSameList) {
  const auto photos = shoot(7);
  const auto a = Collages(spec12(true), photos, positions(7), "both", 11);
  const auto b = Collages(spec12(true), photos, positions(7), "both", 11);
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].Name, b[i].Name);
    EXPECT_EQ(a[i].Boxes, b[i].Boxes);
    EXPECT_EQ(a[i].Score, b[i].Score);
  }
}

// The collages of a seed are what a user sees after a shuffle: the same ask must keep giving the
// very same list, to the last bit, whatever is done to make the search faster.
TEST(Collages, SameSeedSameCollagesForever) {
  auto withFaces = [](int n) {
    auto out = testing::shoot(n, {1.5, 0.667, 1.5, 1.0, 0.75, 1.333, 1.5, 0.667});
    for (size_t i = 0; i < out.size(); i += 2) {
      out[i].Faces = {testing::face(0.05 + 0.1 * double(i % 5), 0.1, 0.12, 0.18)};
    }
    return out;
  };
  album::Spec even = spec12(true);
  even.frames = "even";
  // The editor's large album: eight upright photos with a face, even frames, a filled right page.
  const album::Album big = album::testdata::bigAlbum();
  const album::Spec bigSpec = album::specOfSpread(big.spec, big.spreads[3]);
  const std::vector<photo::Photo> bigShoot(big.photos.begin(), big.photos.begin() + 8);
  struct Case {
    album::Spec spec;
    std::vector<photo::Photo> photos;
    std::string page;
    int64_t seed;
    const char* digest;
  };
  const Case cases[] = {
      {spec12(true), withFaces(7), "both", 11, "3bd501b5a06af0b0"},
      {spec12(false), withFaces(9), "right", 5, "16ec56f4c6e40e76"},
      {even, withFaces(8), "both", 2, "a693b93e8752a16f"},
      {bigSpec, bigShoot, "both", 3, "c41c9d65eea17830"},
      {bigSpec, bigShoot, "left", 4, "6637f119dd1b5331"},
  };
  for (const auto& c : cases) {
    const auto got = Collages(c.spec, c.photos, positions(c.photos.size()), c.page, c.seed);
    EXPECT_EQ(testing::digestOf(got), c.digest) << c.photos.size() << " photos on " << c.page;
  }
}

TEST(Collages, HeroStrip) {
  auto photos = shoot(3);
  Photos p = {&photos[0], &photos[1], &photos[2]};
  auto hero = heroWithStrip(spec12(false), p, "right");
  ASSERT_TRUE(hero);
  // Equal strengths: the first photo is the hero, on top; the others side by side below it.
  EXPECT_LT(hero->Boxes[0].area.y + hero->Boxes[0].area.height, hero->Boxes[1].area.y);
  EXPECT_NEAR(hero->Boxes[1].area.y, hero->Boxes[2].area.y, 1e-9);
  EXPECT_LT(hero->Boxes[1].area.x, hero->Boxes[2].area.x);
  EXPECT_FALSE(heroWithStrip(spec12(false), p, "both"));
  EXPECT_FALSE(heroWithStrip(spec12(true), {&photos[0], &photos[1]}, "left"));
  // A face on the fold drops the hero of a spread.
  photos[0].Aspect = 2.5;
  EXPECT_TRUE(heroWithStrip(spec12(true), p, "both"));
  photo::Face f;
  f.X = 0.47;
  f.Y = 0.3;
  f.W = 0.06;
  f.H = 0.1;
  photos[0].Faces = {f};
  EXPECT_FALSE(heroWithStrip(spec12(true), p, "both"));
}

TEST(Collages, MosaicSpec) {
  for (auto [in, out] : {std::pair{0.0, 0.0}, {0.1, 0.25}, {0.3, 0.3}}) {
    auto s = spec12(true);
    s.maxCrop = in;
    s.right = album::PageSpacing{1, 0.3, false};
    const auto m = mosaicSpec(s);
    EXPECT_EQ(m.maxCrop, out);
    EXPECT_EQ(m.gap, 0.04);
    EXPECT_EQ(m.right->gap, 0.04);
  }
}

// A source whose reals are all one half and whose coin always lands on 0.
struct Halves : layout::Random {
  int64_t Int63() override { return int64_t(1) << 62; }
};

TEST(Scatter, ShortLastRowIsCentred) {
  const auto photos = shoot(5);
  Photos p;
  for (auto& ph : photos) p.push_back(&ph);
  pageArea area;
  area.x = 1;
  area.y = 2;
  area.space.width = 30;
  area.space.height = 20;
  Halves h;
  EXPECT_EQ(jitter(h), 0);
  const auto boxes = scatter(p, area, h);
  ASSERT_EQ(boxes.size(), 5u);
  // Three columns of 10 and two rows of 10; prints at the area's edges are pulled in, so only
  // the inner centres across are checked: the second row's two sit half a cell to the right.
  auto cx = [&](size_t i) { return boxes[i].area.x + boxes[i].area.width / 2; };
  EXPECT_NEAR(cx(1), 1 + 15, 1e-9);
  EXPECT_NEAR(cx(3), 1 + 5 + 5, 1e-9);
  EXPECT_NEAR(cx(4), 1 + 5 + 15, 1e-9);
  EXPECT_LT(boxes[0].area.y, boxes[3].area.y);
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(boxes[i].rotate, -std::round((0.3 + 0.7 * 0.5) * 70) / 10);
    EXPECT_EQ(boxes[i].shadow, 0.6);
    EXPECT_EQ(boxes[i].frame, (album::BoxFrame{0.15, "#FFFFFF", 0}));
    EXPECT_EQ(boxes[i].crop, 0);
    EXPECT_NEAR(boxes[i].area.width / boxes[i].area.height, photos[i].Aspect, 1e-9);
  }
}

TEST(Scatter, TiltsInRangeAndInsideTheArea) {
  for (const char* page : {"both", "left", "right"}) {
    for (int n = 2; n <= 8; ++n) {
      auto s = spec12(true);
      s.fill = true;
      s.margin = 0;
      const auto photos = shoot(n);
      Photos p;
      for (auto& ph : photos) p.push_back(&ph);
      for (int seed = 0; seed < 20; ++seed) {
        layout::Seeded r(seed);
        const auto o = scatteredPrints(s, p, page, r);
        ASSERT_TRUE(o);
        for (const auto& b : o->Boxes) {
          const double t = std::abs(b.rotate);
          EXPECT_GE(t, 2.1 - 1e-12);
          EXPECT_LE(t, 7.0 + 1e-12);
          EXPECT_NEAR(t * 10, std::round(t * 10), 1e-9);
          // The tilted outline stays within a margin of the safe zone on its page.
          const double rad = b.rotate * std::numbers::pi / 180;
          const double bw = b.area.width * std::cos(rad) + b.area.height * std::abs(std::sin(rad));
          const double bh = b.area.width * std::abs(std::sin(rad)) + b.area.height * std::cos(rad);
          const double cx = b.area.x + b.area.width / 2, cy = b.area.y + b.area.height / 2;
          const bool onLeft = cx < 12;
          EXPECT_GE(cx - bw / 2, (onLeft ? 0 : 12.75) + 0.5 - 1e-9);
          EXPECT_LE(cx + bw / 2, (onLeft ? 11.25 : 24) - 0.5 + 1e-9);
          EXPECT_GE(cy - bh / 2, 0.5 - 1e-9);
          EXPECT_LE(cy + bh / 2, 11.5 + 1e-9);
        }
      }
    }
  }
  const auto nine = shoot(9);
  Photos p;
  for (auto& ph : nine) p.push_back(&ph);
  layout::Seeded r(1);
  EXPECT_FALSE(scatteredPrints(spec12(true), p, "both", r));
}

TEST(OnPaper, PullsInBleedingPages) {
  auto s = spec12(true);
  s.fill = true;
  s.margin = 0.1;
  s.right = album::PageSpacing{0.2, 0.3, true};
  const auto o = onPaper(s);
  EXPECT_FALSE(o.fill);
  EXPECT_EQ(o.margin, 0.5);
  EXPECT_FALSE(o.right->fill);
  EXPECT_EQ(o.right->margin, 0.5);
  EXPECT_EQ(o.right->gap, 0.3);
}

}  // namespace
}  // namespace spread

namespace spread {
namespace {

// No option may hand the album a box without room: a page whose margins eat it gives fewer
// options, never boxes of zero or negative size.
TEST(Collages, NoBoxWithoutRoom) {
  struct Case {
    const char* what;
    double margin, gap;
    std::optional<album::PageSpacing> right;
  };
  const Case cases[] = {
      {"margins wider than half the page", 7, 0.2, std::nullopt},
      {"margins leave exactly nothing", 6, 0.2, std::nullopt},
      {"a sliver thinner than the gap", 5.9, 0.5, std::nullopt},
      {"only the right page has room", 7, 0.2, album::PageSpacing{0.5, 0.2, false}},
      {"only the left page has room", 0.5, 0.2, album::PageSpacing{7, 0.2, false}},
  };
  for (const auto& c : cases) {
    auto s = spec12();
    s.margin = c.margin;
    s.gap = c.gap;
    s.right = c.right;
    for (const char* page : {"both", "left", "right"}) {
      for (int n = 2; n <= 8; ++n) {
        const auto photos = shoot(n);
        for (const auto& o : Collages(s, photos, positions(size_t(n)), page, 5)) {
          for (const auto& b : o.Boxes) {
            EXPECT_TRUE(b.area.width > 0 && b.area.height > 0)
                << c.what << ", page " << page << ", " << n << " photos, " << o.Style << ": " << b.area.width
                << " x " << b.area.height;
          }
        }
      }
    }
  }
}

// A photo without a usable shape cannot be shown whole: no layout places it.
TEST(Collages, PhotoWithoutShapeIsPlacedNowhere) {
  for (size_t bad : {0u, 1u, 2u}) {
    auto photos = shoot(4);
    photos[bad].Aspect = 0;
    for (const char* page : {"both", "left"}) {
      const auto got = Collages(spec12(), photos, positions(4), page, 9);
      EXPECT_EQ(styles(got), std::vector<std::string>{}) << "photo " << bad << " on " << page;
    }
  }
}

}  // namespace
}  // namespace spread

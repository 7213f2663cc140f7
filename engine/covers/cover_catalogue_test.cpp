// What every catalogue cover shares: it draws on any cover, shows only the cover's picks, keeps
// nothing from one drawing to the next and takes its colour as its record says.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>

#include "album/json.h"
#include "covers/cover_groups.h"
#include "covers/cover_testing.h"

namespace covers {
namespace {

using testing::designedCover;

using table = const std::vector<coverDesign>& (*)();

std::vector<coverDesign> joined(std::initializer_list<table> tables) {
  std::vector<coverDesign> out;
  for (table t : tables) out.insert(out.end(), t().begin(), t().end());
  return out;
}

std::vector<coverDesign> fourGroups() { return joined({birthdayDesigns, weddingDesigns, familyDesigns, properDesigns}); }

std::vector<coverDesign> laterGroups() {
  return joined({portraitDesigns, graduationDesigns, newbornDesigns, travelDesigns});
}

// Every photo the spread shows: boxes, photo-filled words, the backdrop.
std::set<int64_t> shown(const album::Spread& s) {
  std::set<int64_t> out;
  for (const album::PhotoBox& b : s.boxes) out.insert(b.photoId);
  for (const album::TextBox& t : s.texts) {
    if (t.photo) out.insert(t.photo->photoId);
  }
  if (s.backdrop) out.insert(s.backdrop->photoId);
  return out;
}

void drawsWithOnlyTheCoversPicks(const std::vector<coverDesign>& designs) {
  const std::vector<std::vector<int64_t>> pickLists = {{3}, {4, 2}, {1, 2, 3, 4, 0}};
  for (const coverDesign& d : designs) {
    ASSERT_NE(d.draw, nullptr) << d.id;
    for (const auto& picks : pickLists) {
      designedCover c;
      ASSERT_TRUE(c.design(d.id, "Anna & Ben", "14 June 2025", picks)) << d.id;
      const std::set<int64_t> allowed(picks.begin(), picks.end());
      for (int64_t id : shown(c.sheet())) EXPECT_TRUE(allowed.contains(id)) << d.id << " shows photo " << id;
      // Without a colour of its own the cover takes the deep or the light colour as the record asks.
      EXPECT_EQ(c.sheet().madeColour, d.deep ? "#2E2C2A" : "#E4E1DB") << d.id;
      EXPECT_EQ(c.sheet().layoutName, "cover: " + std::string(d.id));
      for (const album::TextBox& t : c.sheet().texts) EXPECT_EQ(t.role, "design") << d.id;
    }
  }
}

TEST(CatalogueCovers, EveryDesignDrawsWithOnlyTheCoversPicks) {
  const auto designs = fourGroups();
  ASSERT_EQ(designs.size(), 59u);
  drawsWithOnlyTheCoversPicks(designs);
}

TEST(CatalogueCovers, EveryPortraitGraduationNewbornAndTravelDesignDrawsWithOnlyTheCoversPicks) {
  const auto designs = laterGroups();
  ASSERT_EQ(designs.size(), 75u);
  drawsWithOnlyTheCoversPicks(designs);
}

// A design drawn after another leaves the cover as it leaves a fresh one, and one drawn twice
// draws the same: nothing is kept between drawings.
void keepsNothingBetweenDrawings(const std::vector<coverDesign>& designs) {
  // The dispatch takes the earlier design's words away before it draws again.
  auto clearWords = [](designedCover& c) {
    std::erase_if(c.sheet().texts, [](const album::TextBox& t) { return t.role == "design"; });
  };
  for (size_t i = 0; i < designs.size(); ++i) {
    const std::string_view id = designs[i].id;
    const std::string_view before = designs[(i + 7) % designs.size()].id;
    designedCover fresh;
    ASSERT_TRUE(fresh.design(id));
    designedCover after;
    ASSERT_TRUE(after.design(before));
    clearWords(after);
    ASSERT_TRUE(after.design(id));
    EXPECT_EQ(core::json::to_text(after.sheet()), core::json::to_text(fresh.sheet())) << before << " then " << id;
    clearWords(after);
    ASSERT_TRUE(after.design(id));
    EXPECT_EQ(core::json::to_text(after.sheet()), core::json::to_text(fresh.sheet())) << id << " twice";
  }
}

TEST(CatalogueCovers, NothingIsKeptFromOneDrawingToTheNext) { keepsNothingBetweenDrawings(fourGroups()); }

TEST(CatalogueCovers, NoPortraitGraduationNewbornOrTravelDesignKeepsAnythingBetweenDrawings) {
  keepsNothingBetweenDrawings(laterGroups());
}


bool sound(const album::Area& a) {
  return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.width) && std::isfinite(a.height) &&
         a.width >= 0 && a.height >= 0;
}

// Every id of the catalogue on three page shapes, with few and many picks, one or two names and
// with or without a date: it draws, names the spread after itself and leaves no part of a
// negative or unreadable size.
TEST(CatalogueCovers, EveryIdDrawsOnEveryShapeOfCover) {
  ASSERT_EQ(coverDesigns().size(), 155u);
  std::vector<int64_t> fourteen;
  for (int64_t i = 0; i < 14; ++i) fourteen.push_back(13 - i);
  const std::vector<std::vector<int64_t>> pickLists = {{5}, {6, 1, 2}, fourteen};
  const std::pair<double, double> shapes[] = {{12, 12}, {12, 8}, {8, 10}};
  for (const coverDesign& d : coverDesigns()) {
    for (const auto& [W, H] : shapes) {
      for (const auto& picks : pickLists) {
        for (std::string_view title : {"Anna & Ben", "Anna"}) {
          for (std::string_view date : {"14 June 2025", ""}) {
            std::shared_ptr<album::Album> book = testing::sweepAlbum(W, H);
            const std::string where = std::string(d.id) + " on " + std::to_string(W) + " x " + std::to_string(H) +
                                      ", " + std::to_string(picks.size()) + " picks, " + std::string(title) + ", '" +
                                      std::string(date) + "'";
            auto st = designNeutralCover(*book, 0, d.id, picks, title, date, testing::em());
            ASSERT_TRUE(st) << where << ": " << st.error().message();
            const album::Spread& s = book->spreads[0];
            ASSERT_EQ(s.layoutName, "cover: " + std::string(d.id)) << where;
            for (const album::PhotoBox& b : s.boxes) {
              EXPECT_TRUE(sound(b.area)) << where << ": photo " << b.photoId;
              EXPECT_TRUE(std::isfinite(b.zoom) && std::isfinite(b.focusX) && std::isfinite(b.focusY)) << where;
            }
            for (const album::Block& b : s.blocks) EXPECT_TRUE(sound(b.area)) << where << ": block " << b.colour;
            for (const album::Ornament& o : s.ornaments) EXPECT_TRUE(sound(o.area)) << where << ": " << o.name;
            for (const album::TextBox& t : s.texts) {
              EXPECT_TRUE(sound(t.area) && std::isfinite(t.size) && t.size >= 0) << where << ": " << t.text;
            }
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace covers

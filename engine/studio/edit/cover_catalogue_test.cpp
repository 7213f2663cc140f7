// What every everyday, birthday, wedding and family cover shares: it draws on any cover, shows
// only the cover's picks, keeps nothing from one drawing to the next and takes its colour as its
// record says.
#include <gtest/gtest.h>

#include <set>

#include "album/json.h"
#include "studio/edit/cover_groups.h"
#include "studio/edit/cover_testing.h"

namespace studio {
namespace {

using testing::designedCover;

std::vector<coverDesign> fourGroups() {
  std::vector<coverDesign> out;
  using table = const std::vector<coverDesign>& (*)();
  for (table t : {birthdayDesigns, weddingDesigns, familyDesigns, properDesigns}) {
    out.insert(out.end(), t().begin(), t().end());
  }
  return out;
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

TEST(CatalogueCovers, EveryDesignDrawsWithOnlyTheCoversPicks) {
  const std::vector<std::vector<int64_t>> pickLists = {{3}, {4, 2}, {1, 2, 3, 4, 0}};
  const auto designs = fourGroups();
  ASSERT_EQ(designs.size(), 59u);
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

// A design drawn after another leaves the cover as it leaves a fresh one, and one drawn twice
// draws the same: nothing is kept between drawings.
TEST(CatalogueCovers, NothingIsKeptFromOneDrawingToTheNext) {
  // The dispatch takes the earlier design's words away before it draws again.
  auto clearWords = [](designedCover& c) {
    std::erase_if(c.sheet().texts, [](const album::TextBox& t) { return t.role == "design"; });
  };
  const auto designs = fourGroups();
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

}  // namespace
}  // namespace studio

/*
 * Pins the numbers and exact sentences of Advise and Recommend, and the JSON they turn into. The
 * tables pair inputs with worked results, mostly on a 12x12 page, where 4.5 photos a spread is
 * comfortable, above 6 is crowded and below 2.5 is sparse. A change to a threshold, a rounding
 * rule or a word of a message shows up here as a failed row. One check ties the advice to
 * MakePlan, so the two wordings cannot drift apart unnoticed.
 */
#include <gtest/gtest.h>

#include "guide/guide.h"

namespace guide {
namespace {

TEST(Advice, LevelsSuggestionsAndWords) {
  struct Case {
    int64_t photos, spreads;
    const char* size;
    int64_t fewest, most;
    const char* level;
    // For both suggestions, 0 stands for none.
    int64_t suggest, suggestMost;
    const char* message;
  };
  // Rows run through the rules of Advise and their edges. For 75 photos on 10 spreads of at most
  // 8, the 80 places are enough, but 75 is above nine tenths of them, 72, so the level is crowded;
  // at 7 each, 75 photos need 11 spreads. For 30 photos on 20 spreads, 1.5 each is sparse, and 30
  // / 4.5 = 6.67 rounds to 7.
  const Case cases[] = {
      {0, 20, "12x12", 0, 0, "good", 0, 0, "Choose a folder with your photos."},
      {100, 20, "12x12", 0, 0, "good", 0, 0, "100 photos on 20 spreads is about 5 on each. A good fit."},
      {100, 10, "12x12", 0, 0, "crowded", 22, 0,
       "100 photos on 10 spreads is about 10 on each, which is crowded. 22 spreads gives about 5 each."},
      // 2.5 a spread is not below 2.5, and rounds up.
      {100, 40, "12x12", 0, 0, "good", 0, 0, "100 photos on 40 spreads is about 3 on each. A good fit."},
      {100, 10, "12x12", 0, 8, "wontfit", 13, 10,
       "Not all your photos fit: 10 spreads with at most 8 on each hold 80 of your 100 photos. Add at least 3 more "
       "spreads (13 in all), or allow up to 10 on a spread."},
      // 30 a spread is more than the size takes: no maximum to suggest.
      {300, 10, "12x12", 0, 8, "wontfit", 38, 0,
       "Not all your photos fit: 10 spreads with at most 8 on each hold 80 of your 300 photos. Add at least 28 more "
       "spreads (38 in all)."},
      {75, 10, "12x12", 0, 8, "crowded", 11, 0,
       "It fits, but every spread will be nearly full: about 8 on each. 11 spreads lets some hold fewer."},
      {20, 10, "12x12", 3, 0, "sparse", 6, 0, "At least 3 on each, your 20 photos fill 6 spreads, not 10."},
      {30, 20, "12x12", 0, 0, "sparse", 7, 0,
       "30 photos on 20 spreads is about 2 on each, which leaves the pages empty. 7 spreads is a better fit."},
      {2, 20, "12x12", 0, 0, "sparse", 1, 0,
       "2 photos on 20 spreads is about 1 on each, which leaves the pages empty. 1 spread is a better fit."},
      // The sparse rule needs more than one photo.
      {1, 20, "12x12", 0, 0, "good", 0, 0, "1 photo on 20 spreads is about 0 on each. A good fit."},
      {5, 0, "12x12", 0, 0, "good", 0, 0, "5 photos on 1 spread is about 5 on each. A good fit."},
      // 3 a spread is above 6 × 2 / 4.5 for the smaller page.
      {30, 10, "8x8", 0, 0, "crowded", 15, 0,
       "30 photos on 10 spreads is about 3 on each, which is crowded. 15 spreads gives about 2 each."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(fmt::format("{} photos on {} spreads of {}, {} to {}", c.photos, c.spreads, c.size, c.fewest, c.most));
    Advice a = Advise(c.photos, c.spreads, c.size, c.fewest, c.most);
    EXPECT_EQ(a.Photos, c.photos);
    // A spread count of 0 is raised to 1 before anything is divided by it, as the row with 5
    // photos shows.
    EXPECT_EQ(a.Spreads, std::max<int64_t>(1, c.spreads));
    EXPECT_EQ(a.Level, c.level);
    EXPECT_EQ(a.SuggestSpread, c.suggest);
    EXPECT_EQ(a.SuggestMost, c.suggestMost);
    EXPECT_EQ(a.Message, c.message);
  }
  // The too-many advice says what the plan's problem says.
  Plan p = MakePlan(100, Guidelines{"12x12", {}, {6, 8}, {10, 10}, "", ""});
  // Using at(0) makes a plan without notes throw and fail the test, where plain indexing would be
  // undefined.
  EXPECT_EQ(Advise(100, 10, "12x12", 0, 8).Message, p.Notes.at(0).Message);
}

TEST(Advice, RecommendationFixesTheSuggestedSpreads) {
  struct Case {
    int64_t photos;
    const char* size;
    const char* guidelines;
    const char* summary;
    const char* reason;
  };
  // 100 photos / 4.5 = 22.2 gives 22 spreads, and 100 / 22 = 4.55 is told as about 5. One photo
  // rounds to 0 spreads and is raised to 1. On 8x8 the comfortable number is 2, so 30 photos give
  // 15 spreads. With no photos, the 8x8 asked for gives way to the default 12x12 and 20 to 40
  // spreads.
  const Case cases[] = {
      {100, "12x12",
       R"({"sizeName":"12x12","photosToUse":{"min":0,"max":0},"photosPerSpread":{"min":0,"max":0},"spreads":{"min":22,"max":22}})",
       "22 spreads (44 pages), about 5 photos each, using all 100 photos",
       "Every photo you added goes in, about 5 photos on a spread, so the pages are full but easy to enjoy."},
      {1, "12x12",
       R"({"sizeName":"12x12","photosToUse":{"min":0,"max":0},"photosPerSpread":{"min":0,"max":0},"spreads":{"min":1,"max":1}})",
       "1 spread (2 pages), about 1 photo each, using the 1 photo",
       "Every photo you added goes in, about 1 photo on a spread, so the pages are full but easy to enjoy."},
      {0, "8x8",
       R"({"sizeName":"12x12","photosToUse":{"min":0,"max":0},"photosPerSpread":{"min":0,"max":0},"spreads":{"min":20,"max":40}})",
       "", ""},
      // A size that cannot be read is carried as given; the room is a 12 × 12 page's.
      {100, "poster",
       R"({"sizeName":"poster","photosToUse":{"min":0,"max":0},"photosPerSpread":{"min":0,"max":0},"spreads":{"min":22,"max":22}})",
       "22 spreads (44 pages), about 5 photos each, using all 100 photos",
       "Every photo you added goes in, about 5 photos on a spread, so the pages are full but easy to enjoy."},
      {30, "8x8",
       R"({"sizeName":"8x8","photosToUse":{"min":0,"max":0},"photosPerSpread":{"min":0,"max":0},"spreads":{"min":15,"max":15}})",
       "15 spreads (30 pages), about 2 photos each, using all 30 photos",
       "Every photo you added goes in, about 2 photos on a spread, so the pages are full but easy to enjoy."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.photos);
    Recommendation r = Recommend(c.photos, c.size);
    // Comparing the text also fixes the member names and their order. Empty borders and frames are
    // left out, while unset ranges are written as zeros.
    EXPECT_EQ(core::json::dump(ToJSON(r.Guidelines)), c.guidelines);
    EXPECT_EQ(r.Summary, c.summary);
    EXPECT_EQ(r.Reason, c.reason);
    auto back = RecommendationFromJSON(ToJSON(r));
    // An assertion that stops the test, because the next line dereferences the result.
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, r);
  }
}

// The first case has no suggestion, so neither suggestion member appears. The second is crowded by
// page size, which sets a spread count but no maximum, so suggestMost stays out. A whole perSpread
// is written as 10, without a fraction.
TEST(Advice, JSONLeavesOutMissingSuggestions) {
  EXPECT_EQ(core::json::dump(ToJSON(Advise(100, 40, "12x12", 0, 0))),
            R"({"photos":100,"spreads":40,"perSpread":2.5,"level":"good","message":"100 photos on 40 spreads is about 3 on each. A good fit."})");
  EXPECT_EQ(core::json::dump(ToJSON(Advise(100, 10, "12x12", 0, 0))),
            R"({"photos":100,"spreads":10,"perSpread":10,"level":"crowded","message":"100 photos on 10 spreads is about 10 on each, which is crowded. 22 spreads gives about 5 each.","suggestSpreads":22})");
}

}  // namespace
}  // namespace guide

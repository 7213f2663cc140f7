/*
 * Checks the guideline helpers in two tests: one table of small calculations, and one trip of
 * guidelines through JSON and back. The table covers the comfortable and largest number of photos
 * for an album size, the tidying of ranges, the methods of story::Range and the suggested number
 * of spreads. Both tests build their guidelines through withRanges, so they differ in the two
 * ranges under test and not in the size.
 */
#include "guide/guide.h"

#include <gtest/gtest.h>

namespace guide {
namespace {

// PhotosToUse, Borders and Frames keep their defaults here. The JSON test relies on this: it
// expects photosToUse as 0..0 and no borders or frames keys for the plain case.
Guidelines withRanges(story::Range perSpread, story::Range spreads) {
  Guidelines g;
  g.SizeName = "12x12";
  g.PhotosPerSpread = perSpread;
  g.Spreads = spreads;
  return g;
}

// Runs tidy and writes both ranges as one text, so that a change to the range a row is not about
// also fails that row.
std::string tidied(story::Range perSpread, story::Range spreads) {
  Guidelines t = tidy(withRanges(perSpread, spreads));
  return "per spread " + std::to_string(t.PhotosPerSpread.Min) + ".." + std::to_string(t.PhotosPerSpread.Max) +
         ", spreads " + std::to_string(t.Spreads.Min) + ".." + std::to_string(t.Spreads.Max);
}

TEST(Guide, RangesTidyingAndRoomRules) {
  // Each result is held as text, which lets whole numbers, fractions, booleans and ranges share
  // one table and one comparison.
  struct Case {
    const char* what;
    std::string got;
    std::string want;
  };
  // The comfortable number follows the area of the page: 10x10 gives 4.5 * 100 / 144 = 3.125, and
  // 8x8 gives 4.5 * 64 / 144 = 2. An upper end of 0 is treated differently by the two ranges: 3..0
  // per spread stays as it is and means no upper end, while 5..0 spreads becomes 1..5. Suggested
  // spreads are the photos divided by the comfortable number and rounded: 100 / 4.5 = 22.2 gives
  // 22, and 2 / 4.5 rounds to 0 and is raised to 1.
  const Case cases[] = {
      // Sizes that cannot be read plan as 12 × 12.
      {"comfortable, empty size", fmt::format("{}", comfortableFor("")), "4.5"},
      {"most, empty size", fmt::format("{}", mostFor("")), "20"},
      {"comfortable, no numbers", fmt::format("{}", comfortableFor("large")), "4.5"},
      {"most, one number", fmt::format("{}", mostFor("12")), "20"},
      {"comfortable 12x12", fmt::format("{}", comfortableFor("12x12")), "4.5"},
      {"comfortable 10x10", fmt::format("{}", comfortableFor("10x10")), "3.125"},
      {"comfortable 8x8", fmt::format("{}", comfortableFor("8x8")), "2"},
      {"most 10x10", fmt::format("{}", mostFor("10x10")), "14"},
      {"most 8x8", fmt::format("{}", mostFor("8x8")), "8"},
      {"page of 8x10", fmt::format("{}x{}", pageOf("8x10").first, pageOf("8x10").second), "8x10"},
      {"page of a bad size", fmt::format("{}x{}", pageOf("0x10").first, pageOf("0x10").second), "12x12"},
      // Spreads, then photos per spread.
      {"spreads 0 to 0", tidied({}, {0, 0}), "per spread 0..0, spreads 20..40"},
      {"spreads 0 to 30", tidied({}, {0, 30}), "per spread 0..0, spreads 1..30"},
      {"spreads 40 to 20", tidied({}, {40, 20}), "per spread 0..0, spreads 20..40"},
      {"spreads 5 to 0", tidied({}, {5, 0}), "per spread 0..0, spreads 1..5"},
      {"spreads -3 to 7", tidied({}, {-3, 7}), "per spread 0..0, spreads 1..7"},
      {"per spread 0 to 6", tidied({0, 6}, {20, 40}), "per spread 1..6, spreads 20..40"},
      {"per spread 8 to 3", tidied({8, 3}, {20, 40}), "per spread 3..8, spreads 20..40"},
      {"per spread 3 to 0", tidied({3, 0}, {20, 40}), "per spread 3..0, spreads 20..40"},
      {"per spread -2 to -1", tidied({-2, -1}, {20, 40}), "per spread 0..0, spreads 20..40"},
      {"per spread -4 to 5", tidied({-4, 5}, {20, 40}), "per spread 1..5, spreads 20..40"},
      // story::Range methods.
      {"clamp 10..0 of 4", fmt::format("{}", story::Range{10, 0}.Clamp(4)), "10"},
      {"clamp 10..0 of 50", fmt::format("{}", story::Range{10, 0}.Clamp(50)), "50"},
      {"clamp 10..20 of 50", fmt::format("{}", story::Range{10, 20}.Clamp(50)), "20"},
      {"clamp 10..20 of 15", fmt::format("{}", story::Range{10, 20}.Clamp(15)), "15"},
      {"text 7..7", story::Range{7, 7}.Text(), "7"},
      {"text 2..8", story::Range{2, 8}.Text(), "2 to 8"},
      {"text unset", story::Range{}.Text(), "0 to 0"},
      {"middle 2..7", fmt::format("{}", story::Range{2, 7}.Middle()), "4.5"},
      {"set/fixed of 0..0", fmt::format("{}{}", story::Range{}.IsSet(), story::Range{}.IsFixed()), "falsefalse"},
      {"set/fixed of 0..4", fmt::format("{}{}", story::Range{0, 4}.IsSet(), story::Range{0, 4}.IsFixed()), "truefalse"},
      {"set/fixed of 3..3", fmt::format("{}{}", story::Range{3, 3}.IsSet(), story::Range{3, 3}.IsFixed()), "truetrue"},
      // Suggested spreads for a 12 × 12 album, never below 1.
      {"suggest 100", fmt::format("{}", SuggestSpreads(100, "12x12")), "22"},
      {"suggest 50", fmt::format("{}", SuggestSpreads(50, "12x12")), "11"},
      {"suggest 200", fmt::format("{}", SuggestSpreads(200, "12x12")), "44"},
      {"suggest 0", fmt::format("{}", SuggestSpreads(0, "12x12")), "1"},
      {"suggest 2", fmt::format("{}", SuggestSpreads(2, "12x12")), "1"},
      // 6.25 photos on a 10 × 10 comfort of 3.125 is exactly 2: no rounding drift.
      {"suggest 10x10 of 25", fmt::format("{}", SuggestSpreads(25, "10x10")), "8"},
      // A half rounds away from zero: 9 / 2 = 4.5 spreads of an 8 × 8 album.
      {"suggest 8x8 of 9", fmt::format("{}", SuggestSpreads(9, "8x8")), "5"},
  };
  // EXPECT rather than ASSERT lets the remaining rows run after a failure, and c.what tells which
  // row failed.
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(Guide, GuidelinesJSONLeavesOutEmptyBordersAndFrames) {
  Guidelines plain = withRanges({1, 6}, {20, 40});
  Guidelines edge = plain;
  edge.Borders = "edge";
  edge.Frames = "even";
  // The expected texts fix the order of the keys as well as their values, since the comparison
  // below is made on the dumped string.
  const std::pair<Guidelines, std::string> cases[] = {
      {plain,
       R"({"sizeName":"12x12","photosToUse":{"min":0,"max":0},"photosPerSpread":{"min":1,"max":6},"spreads":{"min":20,"max":40}})"},
      {edge,
       R"({"sizeName":"12x12","photosToUse":{"min":0,"max":0},"photosPerSpread":{"min":1,"max":6},"spreads":{"min":20,"max":40},"borders":"edge","frames":"even"})"},
  };
  for (const auto& [g, want] : cases) {
    std::string text = core::json::dump(ToJSON(g));
    EXPECT_EQ(text, want);
    auto back = GuidelinesFromJSON(*core::json::parse(text));
    // This has to be an ASSERT, because the next line dereferences the result.
    ASSERT_TRUE(back.has_value()) << back.error().message();
    EXPECT_EQ(*back, g);
  }
  // Key names match in any letter case, an unknown key is passed over, and the end missing from
  // spreads stays 0, so {"Min":3} reads as 3..0.
  auto loose = GuidelinesFromJSON(*core::json::parse(R"({"SIZENAME":"8x8","spreads":{"Min":3},"other":1})"));
  ASSERT_TRUE(loose.has_value());
  EXPECT_EQ(loose->SizeName, "8x8");
  EXPECT_EQ(loose->Spreads, (story::Range{3, 0}));
  // A value of the wrong type is an error, unlike an unknown key, and its message has to name the
  // field it was found in.
  auto wrong = GuidelinesFromJSON(*core::json::parse(R"({"spreads":{"min":"many"}})"));
  ASSERT_FALSE(wrong.has_value());
  EXPECT_NE(wrong.error().message().find("spreads"), std::string::npos) << wrong.error().message();
}

}  // namespace
}  // namespace guide

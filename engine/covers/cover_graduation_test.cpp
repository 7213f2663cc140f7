// The graduation covers, drawn through the cover frame on a 12 × 10 album unless a case says
// otherwise.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "covers/cover_testing.h"

namespace covers {
namespace {

using testing::designedCover;

// Checks the graduation designs by drawing them and reading back the words, boxes, blocks and
// ornaments. The first test follows the year through its fallbacks; the others measure layouts
// that depend on the number of picks, the page shape or the length of the names. Where parts hang
// together, such as dots on a rule or rules around the names, they are compared with each other,
// so a shift of the whole group does not matter. Each case draws on a new designedCover, and front
// x values start at W.
TEST(GraduationCovers, TheYearComesFromTheDateElseTheNames) {
  struct {
    std::string_view id, title, date, year;
  } cases[] = {
      {"tiles", "Anna & Ben", "14 June 2024", "20\n24"},
      {"tiles", "Class of 18", "summer", "18"},
      // A fallback letter of four bytes is no year: it stays whole.
      {"tiles", "\U00010428ee", "", "\U00010400"},
      {"jersey", "Anna & Ben", "14 June 2024", "\u201924"},
      {"jersey", "Class 21", "summer", "21"},
      {"jersey", "anna", "", "A"},
      {"rosette", "Anna & Ben", "5 6 24", "2024"},
      {"badges", "Anna & Ben", "5 6 24", "\u201924"},
  };
  for (const auto& c : cases) {
    designedCover d;
    ASSERT_TRUE(d.design(c.id, c.title, c.date));
    bool found = false;
    // Looks through every front text because the year's place among them differs from design to
    // design. A match must be the whole text, so a year with an unwanted apostrophe fails.
    for (const album::TextBox& t : d.texts(true)) found = found || t.text == c.year;
    EXPECT_TRUE(found) << c.id << " " << c.title << " " << c.date;
  }
}

TEST(GraduationCovers, TheTimelineDrawsOnlyThePicksThereAre) {
  designedCover d;
  // With two of the four places filled, the photos keep the first two positions, 0.14 and 0.38,
  // and no dot is left without a photo.
  ASSERT_TRUE(d.design("timeline", "Anna & Ben", "14 June 2025", {3, 1}));
  const auto boxes = d.sheet().boxes;
  ASSERT_EQ(boxes.size(), 2u);
  const double xs[] = {0.14, 0.38};
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_NEAR(boxes[i].area.x + boxes[i].area.width / 2, d.W + xs[i] * d.W, 1e-9);
    EXPECT_EQ(boxes[i].mask, "circle");
  }
  const auto& blocks = d.sheet().blocks;
  ASSERT_EQ(blocks.size(), 3u);  // the rule and two dots
  EXPECT_NEAR(blocks[0].area.x, d.W + 0.08 * d.W, 1e-9);
  EXPECT_NEAR(blocks[0].area.width, 0.84 * d.W, 1e-9);
  for (size_t i = 1; i < 3; ++i) {
    EXPECT_TRUE(blocks[i].round);
    EXPECT_FALSE(blocks[i].over);
    EXPECT_NEAR(blocks[i].area.x + blocks[i].area.width / 2, d.W + xs[i - 1] * d.W, 1e-9);
    // The dots are placed by their centre and the rule by its y, so equal values mean that the
    // dots sit on the rule.
    EXPECT_NEAR(blocks[i].area.y + blocks[i].area.height / 2, blocks[0].area.y, 1e-9);
  }
}

TEST(GraduationCovers, TheYearbookFillsItsCellsInReadingOrder) {
  designedCover d;
  ASSERT_TRUE(d.design("yearbook", "Anna & Ben", "14 June 2025", {0, 1, 2, 3, 4}));
  // The boxes come in cell order, not pick order: the first pick belongs in the middle cell and is
  // therefore drawn fifth.
  EXPECT_EQ(d.photoIds(), (std::vector<int64_t>{1, 2, 3, 4, 0}));
  const int cells[][2] = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}};
  for (size_t i = 0; i < 5; ++i) {
    const album::PhotoBox& b = d.sheet().boxes[i];
    EXPECT_NEAR(b.area.x, d.W + (0.12 + 0.26 * cells[i][0]) * d.W, 1e-9) << i;
    EXPECT_NEAR(b.area.y, (0.06 + 0.22 * cells[i][1]) * d.H, 1e-9) << i;
    // The first pick alone has a frame and keeps its colour; the others are mono and frameless.
    EXPECT_EQ(b.photoId == 0, b.frame.has_value());
    EXPECT_EQ(b.tone, b.photoId == 0 ? "" : "mono");
  }
}

TEST(GraduationCovers, TheRecordCardRulesItsLinesByTheShortSide) {
  // Pages of 12 × 12 and 12 × 10 share one step of 0.07, while 8 × 10 takes 3.5 * 8 / 50 / 10 =
  // 0.056 and so fits ten lines instead of eight.
  struct {
    double W, H;
    std::vector<double> lines;
  } cases[] = {
      {12, 12, {0.27, 0.34, 0.41, 0.48, 0.55, 0.62, 0.69, 0.76}},
      {12, 10, {0.27, 0.34, 0.41, 0.48, 0.55, 0.62, 0.69, 0.76}},
      {8, 10, {0.256, 0.312, 0.368, 0.424, 0.48, 0.536, 0.592, 0.648, 0.704, 0.76}},
  };
  for (const auto& c : cases) {
    designedCover d(c.W, c.H);
    ASSERT_TRUE(d.design("recordcard"));
    const coverInks k = d.inks();
    std::vector<double> lines;
    for (const album::Block& b : d.sheet().blocks) {
      // Colour picks out the ruled lines: the card is white and the heading rule is in the deeper
      // ink, so neither is counted.
      if (b.colour == k.lighter) lines.push_back(b.area.y / c.H);
    }
    ASSERT_EQ(lines.size(), c.lines.size()) << c.W << "x" << c.H;
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_NEAR(lines[i], c.lines[i], 1e-9);
  }
  // One light and one dark paper. The words stand on the white card, so a dark paper colour can
  // serve as their ink, but a light one could not be read and gives way to the ink colour.
  for (std::string_view colour : {"#E4E1DB", "#283547"}) {
    designedCover d;
    ASSERT_TRUE(d.design("recordcard", "Anna & Ben", "14 June 2025", {0}, colour));
    const coverInks k = d.inks();
    for (const album::TextBox& t : d.texts(true)) EXPECT_EQ(t.colour, lightHex(k.main) ? k.ink : k.main);
  }
}

TEST(GraduationCovers, HonoursFramesTheNamesWhereverTheyEnd) {
  double spans[2];
  int i = 0;
  for (std::string_view title : {"Anna", "Annabelle Christina Maria & Benedict Alexander"}) {
    designedCover d;
    ASSERT_TRUE(d.design("honours", title));
    const auto front = d.texts(true);
    ASSERT_GE(front.size(), 2u);
    double top = 1e9, bottom = 0;
    // The date is the last front text and lies outside the rules, so it is left out when measuring
    // the names.
    for (size_t j = 0; j + 1 < front.size(); ++j) {
      top = std::min(top, front[j].area.y);
      bottom = std::max(bottom, front[j].area.y + front[j].area.height);
    }
    const auto rules = d.blocks(true);
    ASSERT_EQ(rules.size(), 4u);
    // Rules 0 and 1 are the upper pair and 2 and 3 the lower, so the first of each pair is
    // measured.
    EXPECT_NEAR(rules[0].area.y, top - 0.05 * d.H, 1e-9) << title;
    EXPECT_NEAR(rules[2].area.y, bottom + 0.03 * d.H, 1e-9) << title;
    const auto& stars = d.sheet().ornaments;
    // Two rows of stars on the front, above and below the names, and a third on the back.
    ASSERT_EQ(stars.size(), 3u);
    EXPECT_NEAR(stars[0].area.y, top - 0.13 * d.H, 1e-9);
    EXPECT_NEAR(stars[1].area.y, bottom + 0.15 * d.H, 1e-9);
    spans[i++] = rules[2].area.y - rules[0].area.y;
  }
  // The long title takes more lines, so its rules must stand further apart; fixed rules would pass
  // with one title and fail here.
  EXPECT_GT(spans[1], spans[0]);
}

TEST(GraduationCovers, RingsAndDiscsLieUnderOrOverThePhotosAsTheEntrySays) {
  struct {
    std::string_view id;
    size_t over;   // round blocks over the photos
    size_t under;  // round blocks beneath them
  } cases[] = {{"badges", 0, 3}, {"chalkboard", 1, 0}, {"rosette", 1, 0}, {"timeline", 0, 4}};
  // The three under badges are its disc and the two blocks of its ring, and the four under
  // timeline are one dot for each photo. Straight rules and frames are not round and stay out of
  // both counts.
  for (const auto& c : cases) {
    designedCover d;
    ASSERT_TRUE(d.design(c.id));
    size_t over = 0, under = 0;
    for (const album::Block& b : d.sheet().blocks) {
      if (b.round) (b.over ? over : under) += 1;
    }
    EXPECT_EQ(over, c.over) << c.id;
    EXPECT_EQ(under, c.under) << c.id;
  }
}

TEST(GraduationCovers, TheNotebookIsNeverMovedByTheCentring) {
  designedCover d;
  const double bleed = d.spec().bleed;
  ASSERT_TRUE(d.design("notebook"));
  const album::Block& margin = d.sheet().blocks.at(0);
  // A margin line that runs into the bleed at the top and bottom must not be shifted, or one end
  // would fall short. The photo is checked against its plain share of 0.1 for the same reason.
  EXPECT_NEAR(margin.area.y, -bleed, 1e-12);
  EXPECT_NEAR(margin.area.height, d.H + 2 * bleed, 1e-12);
  const album::PhotoBox& b = d.sheet().boxes.at(0);
  EXPECT_NEAR(b.area.y, 0.1 * d.H, 1e-12);
  ASSERT_EQ(b.holders.size(), 2u);
  EXPECT_FALSE(b.holders[0].bottom);
  EXPECT_TRUE(b.holders[1].bottom);
  ASSERT_TRUE(d.sheet().pattern.has_value());
  EXPECT_EQ(d.sheet().pattern->name, "ruled");
}

TEST(GraduationCovers, TheBackPages) {
  // Three kinds of back page are told apart: the names in capitals on one line, the names with the
  // date below, and a back without words that has a photo or stars instead.
  struct {
    std::string_view id;
    std::vector<std::string> words;
    size_t boxes, ornaments;
  } cases[] = {
      {"jersey", {}, 1, 0},
      {"honours", {}, 0, 1},
      {"diploma", {"ANNA & BEN"}, 0, 0},
      {"tiles", {"ANNA & BEN"}, 0, 0},
      {"bigtitle", {"ANNA & BEN"}, 0, 0},
      {"mortarboard", {"Anna & Ben", "14 JUNE 2025"}, 0, 0},
      {"recordcard", {"Anna & Ben", "14 JUNE 2025"}, 0, 0},
  };
  for (const auto& c : cases) {
    designedCover d;
    ASSERT_TRUE(d.design(c.id));
    EXPECT_EQ(d.words(false), c.words) << c.id;
    EXPECT_EQ(d.boxes(false).size(), c.boxes) << c.id;
    size_t ornaments = 0;
    // Ornaments are kept in one list for the whole spread, so those on the front are left out of
    // the count by their place.
    for (const album::Ornament& o : d.sheet().ornaments) ornaments += d.onFront(o.area) ? 0 : 1;
    EXPECT_EQ(ornaments, c.ornaments) << c.id;
  }
}

}  // namespace
}  // namespace covers

// The travel covers, drawn through the cover frame on a 12 × 10 album unless a case says
// otherwise.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "covers/cover_designs.h"
#include "covers/cover_testing.h"

namespace covers {
namespace {

using testing::designedCover;

// One pale and one dark main colour. Tests that loop over both reach each side of the choices the
// covers make with lightHex.
constexpr std::string_view kLight = "#E4E1DB";
constexpr std::string_view kDark = "#283547";

// The date's year comes first, and a two-digit one is filled out, so "14 June 24" gives 2024 and
// not 14. Next comes a number in the names, then the first name's initial as a capital, and for
// "李" nothing at all. Only a year from the date is shortened with an apostrophe: 2019 from "Class
// of 2019" stays whole.
TEST(TravelCovers, YearOrFallsBackOnTheNamesNumber) {
  struct {
    std::string_view first, both, date;
    std::string_view year, shortYear;
  } cases[] = {
      {"Anna", "Anna & Ben", "14 June 2024", "2024", "\u201924"},
      {"Anna", "Anna & Ben", "14 June 24", "2024", "\u201924"},
      {"Class", "Class of 2019", "", "2019", "2019"},
      {"Sam", "Sam 30", "summer", "30", "30"},
      {"anna", "anna", "", "A", "A"},
      {"李", "李 & 王", "", "", ""},
  };
  for (const auto& c : cases) {
    cover k;
    k.first = std::string(c.first);
    k.both = std::string(c.both);
    k.date = std::string(c.date);
    EXPECT_EQ(k.yearOr(), c.year) << c.both << " " << c.date;
    EXPECT_EQ(k.shortYearOr(), c.shortYear) << c.both << " " << c.date;
  }
}

// The last two cases share their names and differ in the date, which shows that the year is left
// out for want of a date and not because of the letters.
TEST(TravelCovers, AStampWithoutAYearWritesNoYear) {
  struct {
    std::string_view title, date;
    size_t years;  // one in each stamp, front and back
  } cases[] = {{"Anna & Ben", "14 June 2025", 2}, {"李 & 王", "", 0}, {"李 & 王", "14 June 2025", 2}};
  for (const auto& c : cases) {
    designedCover d;
    ASSERT_TRUE(d.design("passport", c.title, c.date));
    size_t rings = 0, years = 0;
    for (const album::TextBox& t : d.sheet().texts) {
      if (t.curve == "circle") {
        ++rings;
        // A find at position 0 means the ring's text starts with the names, a bullet and the names
        // again.
        EXPECT_EQ(t.text.find(capitals(c.title) + " \u2022 " + capitals(c.title)), 0u) << t.text;
      }
      if (t.text == "2025") ++years;
    }
    EXPECT_EQ(rings, 2u) << c.title;
    EXPECT_EQ(years, c.years) << c.title;
    // One ring drawing on each page, even when there is no year to put in it.
    EXPECT_EQ(d.sheet().ornaments.size(), 2u);
  }
}

// The picks are photo ids in the order chosen, and shown lists the ids in the order their boxes
// were drawn. For pile that is from the bottom up: {3, 1, 2, 0} gives {2, 1, 3}, with the fourth
// pick unused.
TEST(TravelCovers, FewPicksRepeatOrLeaveOutAsTheEntrySays) {
  struct {
    std::string_view id;
    std::vector<int64_t> picks;
    std::vector<int64_t> shown;
  } cases[] = {
      {"horizon", {3}, {3, 3}},
      {"postcardphoto", {3}, {3, 3, 3}},
      {"postcardphoto", {3, 1}, {3, 1, 1}},
      {"pile", {3}, {3}},
      {"pile", {3, 1}, {1, 3}},
      {"pile", {3, 1, 2, 0}, {2, 1, 3}},
  };
  for (const auto& c : cases) {
    designedCover d;
    ASSERT_TRUE(d.design(c.id, "Anna & Ben", "14 June 2025", c.picks));
    EXPECT_EQ(d.photoIds(), c.shown) << c.id << " " << c.picks.size();
  }
  designedCover one;
  ASSERT_TRUE(one.design("pile", "Anna & Ben", "14 June 2025", {3}));
  const album::PhotoBox& top = one.sheet().boxes.at(0);
  // The lone print lies where the top one of three would, at 0.22 and 0.16 with a turn of -2. The
  // extra W is there because the front page begins at the fold.
  EXPECT_NEAR(top.area.x, one.W + 0.22 * one.W, 1e-9);
  EXPECT_NEAR(top.area.y, 0.16 * one.H, 1e-9);
  EXPECT_EQ(top.rotate, -2);
}

// Each entry becomes a text of its own, with the date after them, hence one text more than there
// are lines. A title of one word has no line in the last colour.
TEST(TravelCovers, DestinationsGiveOnlyTheLastWordTheLastColour) {
  struct {
    std::string_view title;
    std::vector<std::string> lines;
    bool coloured;  // the last name line in the last colour
  } cases[] = {
      {"Anna & Ben", {"Anna", "& Ben"}, true},
      {"Anna", {"Anna"}, false},
      {"Anna Marie & Ben", {"Anna", "Marie", "& Ben"}, true},
      {"Lisbon Porto Faro", {"Lisbon", "Porto", "Faro"}, true},
  };
  for (std::string_view colour : {kLight, kDark}) {
    for (const auto& c : cases) {
      designedCover d;
      ASSERT_TRUE(d.design("destinations", c.title, "14 June 2025", {0}, colour));
      const coverInks k = d.inks();
      const std::string last = lightHex(k.main) ? k.deeper : k.accent;
      const auto front = d.texts(true);
      ASSERT_EQ(front.size(), c.lines.size() + 1) << c.title;
      for (size_t i = 0; i < c.lines.size(); ++i) {
        EXPECT_EQ(front[i].text, c.lines[i]);
        const bool isLast = c.coloured && i + 1 == c.lines.size();
        EXPECT_EQ(front[i].colour, isLast ? last : k.ink) << c.title << " " << i;
      }
      EXPECT_EQ(front.back().text, "14 JUNE 2025");
      EXPECT_EQ(front.back().colour, k.ink);
      // This cover is drawn with words alone, so the pick it was given must not appear.
      EXPECT_TRUE(d.sheet().boxes.empty());
      const auto back = d.texts(false);
      ASSERT_EQ(back.size(), 1u);
      EXPECT_EQ(back[0].text, "14 JUNE 2025");
    }
  }
}

TEST(TravelCovers, ThePassAndThePosterReadOnTheirGround) {
  for (std::string_view colour : {kLight, kDark}) {
    designedCover d;
    ASSERT_TRUE(d.design("boarding", "Anna & Ben", "14 June 2025", {0}, colour));
    const coverInks k = d.inks();
    const std::string pass = lightHex(k.main) ? k.ink : k.main;
    for (const album::TextBox& t : d.texts(true)) EXPECT_EQ(t.colour, pass) << colour << " " << t.text;
    size_t dashes = 0;
    for (const album::Block& b : d.blocks(true)) {
      // The dashes are told from the pass's other blocks by their width of 0.012 W, compared with
      // a small tolerance because it is a computed fraction.
      if (b.colour == pass && b.over && std::abs(b.area.width - 0.012 * d.W) < 1e-9) ++dashes;
    }
    // The steps run from 0.1 to 0.868 in 0.024s, which makes 33 dashes. A change to the pitch or
    // the end in boarding changes this number.
    EXPECT_EQ(dashes, 33u) << colour;

    designedCover p;
    ASSERT_TRUE(p.design("travelposter", "Anna & Ben", "14 June 2025", {0}, colour));
    const coverInks pk = p.inks();
    const auto blocks = p.blocks(true);
    // The tint is the front's only block, so the checks on blocks[0] below are sure to look at it.
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].colour, lightHex(pk.main) ? pk.main : pk.lighter);
    EXPECT_EQ(blocks[0].to, lightHex(pk.main) ? pk.deeper : pk.main);
    EXPECT_EQ(blocks[0].blend, "multiply");
    EXPECT_EQ(p.sheet().background, pk.pale);
    for (const album::TextBox& t : p.texts(true)) EXPECT_EQ(t.colour, readOn(pk.pale)) << t.text;
    const auto back = p.texts(false);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].colour, readOn(pk.pale));
    EXPECT_EQ(back[1].colour, readOn(pk.pale));
  }
}

// On pale paper a back's date is written in the names' colour whatever the main colour: the
// kit's ink on a dark main colour is pale itself.
TEST(TravelCovers, PaleCoversDateTheirBacksInTheNamesColour) {
  for (std::string_view id : {"travelposter", "notebook", "blocks"}) {
    for (std::string_view colour : {kLight, kDark}) {
      SCOPED_TRACE(std::string(id) + " " + std::string(colour));
      designedCover d;
      ASSERT_TRUE(d.design(id, "Anna & Ben", "14 June 2025", {0, 1, 2}, colour));
      const coverInks k = d.inks();
      // Makes sure the cover really has pale paper, without which the colours checked below would
      // prove nothing.
      ASSERT_EQ(d.sheet().background, k.pale);
      const auto back = d.texts(false);
      ASSERT_EQ(back.size(), 2u);
      EXPECT_EQ(back[1].text, "14 JUNE 2025");
      EXPECT_EQ(back[0].colour, readOn(k.pale));
      EXPECT_EQ(back[1].colour, readOn(k.pale));
    }
  }
}

// On a square page the path and the spacing grow together, so the number of dots is the same at 8
// and at 12 inches: 59 small ones and then the two large ends.
TEST(TravelCovers, TheRouteIsDottedEvenlyOnSquarePagesOfAnySize) {
  for (double side : {8.0, 12.0}) {
    designedCover d(side, side);
    ASSERT_TRUE(d.design("route"));
    const auto& blocks = d.sheet().blocks;
    ASSERT_EQ(blocks.size(), 61u) << side;
    const album::Block& first = blocks[0];
    // The large dots are drawn after the small ones, so index 59 is the start and 60 the end. The
    // start shares its centre with the first small dot, both being the curve at t = 0.
    const album::Block& start = blocks[59];
    EXPECT_NEAR(first.area.width, 0.011 * side, 1e-9);
    EXPECT_NEAR(start.area.width, 0.032 * side, 1e-9);
    EXPECT_NEAR(first.area.x + first.area.width / 2, 0.3 * side, 1e-9);
    EXPECT_NEAR(start.area.x + start.area.width / 2, 0.3 * side, 1e-9);
    EXPECT_NEAR(blocks[60].area.x + blocks[60].area.width / 2, 1.7 * side, 1e-9);
    EXPECT_NEAR(blocks[60].area.y + blocks[60].area.height / 2, 0.4 * side, 1e-9);
    for (const album::Block& b : blocks) EXPECT_TRUE(b.round);
    EXPECT_TRUE(d.texts(false).empty());
  }
}

// The route's dots are worked out once per page size: a route drawn again after one on another
// page is the route drawn first.
TEST(TravelCovers, ARouteDrawnAgainAfterAnotherPageSizeIsTheFirst) {
  // The wide page has the same width as the others and differs only in height, so dots kept by
  // width alone would be caught. Drawing it in between also replaces the dots kept for 12 × 12,
  // and the third cover must work them out afresh.
  designedCover first(12, 12), wide(12, 8), again(12, 12);
  ASSERT_TRUE(first.design("route"));
  ASSERT_TRUE(wide.design("route"));
  ASSERT_TRUE(again.design("route"));
  EXPECT_EQ(again.sheet().blocks, first.sheet().blocks);
  EXPECT_NE(wide.sheet().blocks, first.sheet().blocks);
  // On the wide page the path runs through the same page fractions.
  const album::Block& start = wide.sheet().blocks[0];
  EXPECT_NEAR(start.area.x + start.area.width / 2, 0.3 * 12, 1e-9);
  EXPECT_NEAR(start.area.y + start.area.height / 2, 0.78 * 8, 1e-9);
}

TEST(TravelCovers, BandsReachPastTheOuterEdgesByTheBleed) {
  designedCover d;
  const double bleed = d.spec().bleed;
  // With a bleed of zero the checks below would pass even if the bands stopped at the page edge.
  ASSERT_GT(bleed, 0);
  ASSERT_TRUE(d.design("tornphoto"));
  ASSERT_EQ(d.sheet().blocks.size(), 2u);
  for (const album::Block& b : d.sheet().blocks) {
    EXPECT_NEAR(b.area.x, -bleed, 1e-12);
    EXPECT_NEAR(b.area.width, 2 * d.W + 2 * bleed, 1e-12);
    EXPECT_TRUE(b.torn && b.over);
  }
  const album::PhotoBox& band = d.sheet().boxes.at(0);
  // The strips' outer edges lie 0.05 inches beyond the photo's at the top and at the bottom, so
  // the photo's cut edge stays covered.
  EXPECT_NEAR(band.area.y - d.sheet().blocks[0].area.y, 0.05, 1e-12);
  EXPECT_NEAR(d.sheet().blocks[1].area.y + d.sheet().blocks[1].area.height - (band.area.y + band.area.height), 0.05,
              1e-12);

  designedCover t;
  ASSERT_TRUE(t.design("triwide"));
  ASSERT_EQ(t.sheet().blocks.size(), 2u);
  // The strips' places are fractions of both pages together: 2 × 0.34 = 0.68 and 2 × 0.646 = 1.292
  // page widths.
  const double xs[] = {0.68 * t.W, 1.292 * t.W};
  for (size_t i = 0; i < 2; ++i) {
    const album::Block& b = t.sheet().blocks[i];
    EXPECT_NEAR(b.area.x, xs[i], 1e-12);
    EXPECT_NEAR(b.area.y, -bleed, 1e-12);
    // Only the top reaches into the bleed, as the band ends at 0.8 of the page and not at its
    // foot.
    EXPECT_NEAR(b.area.height, 0.8 * t.H + bleed, 1e-12);
  }
}

// The window fills (0.24, 0.08, 0.52, 0.6) of the front with its round ends on its shorter
// sides, clear of the names beneath it, on tall, square and wide pages alike.
TEST(TravelCovers, TheWindowKeepsToItsPlaceOnEveryPage) {
  // The first two pages stand the window upright, where the round ends take 0.52 W from the
  // height: 0.96 inches are left on 12 × 12 and 1.84 on 8 × 10. On the others it lies and the
  // block keeps the full 0.6 H. The 12 × 10 page is close to the turning point, 6.24 against 6.
  struct {
    double W, H;
    double middle;  // the middle block's height in inches
  } cases[] = {{12, 12, 0.6 * 12 - 0.52 * 12}, {8, 10, 0.6 * 10 - 0.52 * 8}, {12, 8, 0.6 * 8}, {16, 8, 0.6 * 8},
               {12, 10, 0.6 * 10}};
  for (const auto& c : cases) {
    // The second title is long enough to need more room, which is when names could climb into the
    // window.
    for (std::string names : {"Anna & Ben", "Maximiliana Alexandrovna Ostrowska & Bartholomew Kensingtons"}) {
      SCOPED_TRACE(fmt::format("{}x{} {}", c.W, c.H, names));
      designedCover d(c.W, c.H);
      ASSERT_TRUE(d.design("windowseat", names));
      const auto& blocks = d.sheet().blocks;
      ASSERT_EQ(blocks.size(), 3u);
      EXPECT_NEAR(blocks[0].area.height, c.middle, 1e-9);
      EXPECT_TRUE(blocks[1].round && blocks[2].round);
      EXPECT_NEAR(blocks[1].area.width, std::min(0.52 * c.W, 0.6 * c.H), 1e-9) << "round ends on the shorter sides";
      // Starting far outside any page, these shrink to the box around all three blocks, which must
      // be exactly the window.
      double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
      for (const album::Block& b : blocks) {
        x0 = std::min(x0, b.area.x), y0 = std::min(y0, b.area.y);
        x1 = std::max(x1, b.area.x + b.area.width), y1 = std::max(y1, b.area.y + b.area.height);
      }
      EXPECT_NEAR(x0, c.W + 0.24 * c.W, 1e-9);
      EXPECT_NEAR(x1, c.W + 0.76 * c.W, 1e-9);
      EXPECT_NEAR(y0, 0.08 * c.H, 1e-9);
      EXPECT_NEAR(y1, 0.68 * c.H, 1e-9);
      for (const album::TextBox& t : d.texts(true)) EXPECT_GE(t.area.y, y1) << t.text;
    }
  }
}

TEST(TravelCovers, TheCompassPointsStandJustOutsideTheRing) {
  designedCover d;
  ASSERT_TRUE(d.design("compass"));
  // The default page is 12 × 10, so the short side is 10. The distance is the ring's radius of 0.3
  // plus a gap of 0.05, 3.5 inches in all.
  const double S = 10, q = 0.35 * S;
  const double cx = d.W + 0.5 * d.W, cy = 0.42 * d.H;
  struct {
    std::string_view letter;
    double dx, dy;
  } points[] = {{"N", 0, -1}, {"S", 0, 1}, {"W", -1, 0}, {"E", 1, 0}};
  const auto front = d.texts(true);
  for (const auto& p : points) {
    const auto t = std::find_if(front.begin(), front.end(), [&](const auto& b) { return b.text == p.letter; });
    ASSERT_NE(t, front.end()) << p.letter;
    EXPECT_NEAR(t->area.x + t->area.width / 2, cx + p.dx * q, 1e-9) << p.letter;
    // The north point stands at the top of the page, where the safe margin may push it down.
    if (p.dy < 0) {
      // Checked from one side only, with the letter allowed to sit higher but at most 0.1 inches
      // lower.
      EXPECT_LE(t->area.y + t->area.height / 2, cy + p.dy * q + 0.1) << p.letter;
    } else {
      EXPECT_NEAR(t->area.y + t->area.height / 2, cy + p.dy * q, 0.05) << p.letter;
    }
  }
  // The ring and its ticks lie beneath the round photo.
  for (const album::Block& b : d.sheet().blocks) EXPECT_FALSE(b.over);
  ASSERT_EQ(d.sheet().ornaments.size(), 1u);
  EXPECT_TRUE(d.sheet().ornaments[0].under);
  EXPECT_EQ(d.sheet().boxes.at(0).mask, "circle");
}

TEST(TravelCovers, TheLuggageRuleFollowsWhereTheNamesEnd) {
  for (std::string_view title : {"Anna & Ben", "Annabelle Christina & Benedict Alexander"}) {
    designedCover d;
    ASSERT_TRUE(d.design("luggage", title));
    const auto front = d.texts(true);
    ASSERT_GE(front.size(), 2u);
    double bottom = 0;
    // The last text on the front is the date, so it is left out, and the lowest edge of the rest
    // is where the names end.
    for (size_t i = 0; i + 1 < front.size(); ++i) bottom = std::max(bottom, front[i].area.y + front[i].area.height);
    const auto blocks = d.blocks(true);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_NEAR(blocks[0].area.y, bottom + 0.02 * d.H, 1e-9) << title;
    // The date may sit anywhere in its box, so the tolerance is that box's height, 0.06 of the
    // page. The rule above is held to its exact place.
    EXPECT_NEAR(front.back().area.y, bottom + 0.04 * d.H, 0.06 * d.H) << title;
  }
}

}  // namespace
}  // namespace covers

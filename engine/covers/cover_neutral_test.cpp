/*
 * Builds a small album in memory, draws one cover into its first spread by id, and checks the
 * colours, words, boxes and blocks that the drawing leaves there; nothing is rendered. openCover
 * holds the album and passes each drawing to designNeutralCover, so a test sets fields of the
 * spread before it calls design and reads the result afterwards. The last tests go below the
 * designs and call coverPage and centreDown on bare spreads, with numbers that can be worked out
 * by hand.
 */
#include <gtest/gtest.h>

#include <memory>

#include "covers/cover_designs.h"
#include "covers/cover_kit.h"
#include "covers/designs.h"

namespace covers {
namespace {

// Lives at namespace scope because the coverPage values below keep its address in `m`.
const emMeasurer em;

// An album of W × H pages (bleed 0.125, safe zone 0.5) whose first spread is the cover, with
// four photos of aspect 1.5.
struct openCover {
  std::shared_ptr<album::Album> book;

  explicit openCover(double W = 12, double H = 12) {
    auto a = std::make_shared<album::Album>();
    a->spec = album::NewSpec(W, H, 2);
    for (int64_t i = 0; i < 4; ++i) {
      photo::Photo p;
      // The ID equals the position in `photos`, so a picked id can also be used as an index, as
      // the colour test does with photo 1.
      p.ID = i;
      p.Aspect = 1.5;
      a->photos.push_back(p);
    }
    a->spreads.resize(2);
    a->spreads[0].kind = "cover";
    book = a;
  }
  album::Spread& cover() { return book->spreads[0]; }
  // The default picks begin with photo 1, not 0, so a design that wrongly took the album's first
  // photo would show up.
  core::Status design(std::string_view id, std::string_view title = "Anna & Ben", std::string_view date = "June 2024",
                      std::vector<int64_t> picks = {1, 2}) {
    return designNeutralCover(*book, 0, id, picks, title, date, em);
  }
  std::vector<std::string> texts() {
    std::vector<std::string> out;
    for (const album::TextBox& t : cover().texts) out.push_back(t.text);
    return out;
  }
};

TEST(NeutralCover, IdsTheProgramCannotDrawAreUnknownCovers) {
  // Ids are matched by case: "Plain" is refused although "plain" draws.
  for (std::string_view id : {"xyz", "Plain", "Band", "Column", ""}) {
    openCover o;
    auto st = o.design(id);
    ASSERT_FALSE(st) << id;
    EXPECT_EQ(st.error().message(), "unknown cover \"" + std::string(id) + "\"");
    // The refusal comes before the spread is marked with a layout, so a failed call leaves the
    // name empty.
    EXPECT_EQ(o.cover().layoutName, "");
  }
}

// A valid chosen colour wins over the photo's and is stored in capitals. One digit too few, a
// trailing space or a colour word is enough for the choice to be ignored.
TEST(NeutralCover, AChosenCoverColourStaysAndAMalformedOneCountsAsNone) {
  struct {
    std::string chosen;
    std::string main;
  } cases[] = {
      {"#a04020", "#A04020"},
      {"red", "#E4E1DB"},      // the soft colour of a photo without a palette
      {"#A0402", "#E4E1DB"},
      {"#A04020 ", "#E4E1DB"},
  };
  for (const auto& c : cases) {
    // A deep design and a light one keep the same chosen colour.
    for (std::string_view id : {"plain", "typeset", "onthisday"}) {
      openCover o;
      o.cover().coverColour = c.chosen;
      ASSERT_TRUE(o.design(id));
      // The soft colour in the table only marks "nothing chosen". The colour wanted then depends
      // on the design, since typeset falls back to a deep one, so it is asked from photoColour for
      // the first pick.
      const bool chosen = c.main != "#E4E1DB";
      const std::string want = chosen ? c.main : photoColour(o.book->photos, 1, id);
      EXPECT_EQ(o.cover().madeColour, want) << c.chosen << " " << id;
      EXPECT_EQ(o.cover().background, want) << c.chosen << " " << id;
    }
  }
}

// Photos without a palette give one of two fixed colours, picked by the design: deep for typeset,
// soft for plain and for an id that names no design. With two photos, the indexes 9 and -1 are out
// of range and give the same fallback.
TEST(NeutralCover, PhotoColourIsDeepOrSoftAndNeverReachesPastThePhotos) {
  const std::vector<photo::Photo> photos(2);
  EXPECT_EQ(photoColour(photos, 0, "typeset"), "#2E2C2A");
  EXPECT_EQ(photoColour(photos, 0, "plain"), "#E4E1DB");
  EXPECT_EQ(photoColour(photos, 0, "nothing"), "#E4E1DB");
  EXPECT_EQ(photoColour(photos, 9, "typeset"), "#2E2C2A");
  EXPECT_EQ(photoColour(photos, -1, "plain"), "#E4E1DB");
}

TEST(NeutralCover, TheTitleGivesTheNamesTheDesignsWrite) {
  struct {
    std::string title;
    std::string named;  // as plain writes it, lines joined by spaces
    std::string both;   // as onthisday writes it above its words
  } cases[] = {
      {"Anna & Ben", "Anna & Ben", "ANNA & BEN"},
      {"Anna and Ben", "Anna & Ben", "ANNA & BEN"},
      {"Anna+Ben", "Anna & Ben", "ANNA & BEN"},
      {"", "Our & Story", "OUR & STORY"},
      {"  Anna\n\n  and   Ben ", "Anna and Ben", "ANNA & BEN"},  // typed lines stay as typed
      {"The Millers", "The Millers", "THE MILLERS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    openCover plain;
    ASSERT_TRUE(plain.design("plain", c.title));
    ASSERT_FALSE(plain.texts().empty());
    // Plain may break the names over several lines, so they are joined before comparing.
    EXPECT_EQ(flatWords(plain.texts()[0]), c.named);
    openCover day;
    ASSERT_TRUE(day.design("onthisday", c.title));
    EXPECT_EQ(day.texts().front(), c.both);
  }
  openCover typed;
  ASSERT_TRUE(typed.design("plain", "Anna\nand Ben"));
  // Read without flatWords, which would hide the break: typed lines keep both their break and
  // their "and".
  EXPECT_EQ(typed.texts()[0], "Anna\nand Ben");
}

TEST(NeutralCover, WithoutADateNoDateIsWritten) {
  struct {
    std::string_view id;
    // Torn writes the date twice, after the names and after the initials. Without a date both go
    // and the initials stay.
    std::vector<std::string> withDate;
    std::vector<std::string> withoutDate;
  } cases[] = {
      {"plain", {"Anna & Ben", "JUNE 2024"}, {"Anna & Ben"}},
      {"torn", {"Anna & Ben", "JUNE 2024", "A & B", "JUNE 2024"}, {"Anna & Ben", "A & B"}},
      {"typeset", {"ANNA & BEN", "JUNE 2024"}, {"ANNA & BEN"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    openCover with;
    ASSERT_TRUE(with.design(c.id));
    std::vector<std::string> flat;
    for (const auto& t : with.texts()) flat.push_back(flatWords(t));
    EXPECT_EQ(flat, c.withDate);
    openCover without;
    ASSERT_TRUE(without.design(c.id, "Anna & Ben", ""));
    flat.clear();
    for (const auto& t : without.texts()) flat.push_back(flatWords(t));
    // Comparing whole lists also catches an empty text box left where the date would have been.
    EXPECT_EQ(flat, c.withoutDate);
  }
}

TEST(NeutralCover, WordOnlyDesignsDrawTheirShapes) {
  openCover set;
  ASSERT_TRUE(set.design("typeset", "Anna & Ben", "June 2024", {3}));
  const album::Spread& s = set.cover();
  ASSERT_EQ(s.boxes.size(), 1u);
  EXPECT_EQ(s.boxes[0].photoId, 3);
  // The photo fills the left page only: the spread is 24 wide and the front begins at 12.
  EXPECT_EQ(s.boxes[0].area, (album::Area{0, 0, 12, 12}));
  ASSERT_TRUE(s.texture.has_value());
  EXPECT_EQ(s.texture->name, "canvas");
  ASSERT_EQ(s.blocks.size(), 1u);
  EXPECT_TRUE(s.blocks[0].over);
  EXPECT_EQ(s.blocks[0].opacity, 0.85);

  openCover torn;
  ASSERT_TRUE(torn.design("torn"));
  const album::Spread& t = torn.cover();
  EXPECT_TRUE(t.boxes.empty());
  EXPECT_EQ(t.background, "#F6F1E7");
  EXPECT_EQ(t.rightPaper, "#F6F1E7");
  ASSERT_EQ(t.blocks.size(), 1u);
  // The strip runs one bleed past both outer edges: it starts at -0.125 and is 2 × 12 + 2 × 0.125
  // = 24.25 wide.
  EXPECT_EQ(t.blocks[0].area, (album::Area{-0.125, 0.2 * 12, 24.25, 0.58 * 12}));
  EXPECT_TRUE(t.blocks[0].torn);
  EXPECT_EQ(t.blocks[0].texture, "mottled");
  EXPECT_FALSE(t.blocks[0].over);

  openCover day;
  ASSERT_TRUE(day.design("onthisday"));
  EXPECT_EQ(day.texts(), (std::vector<std::string>{"ANNA & BEN", "ON", "THIS", "DAY", "JUNE 2024", "A\n&\nB"}));
  EXPECT_EQ(day.cover().blocks.size(), 4u);
  openCover alone;
  ASSERT_TRUE(alone.design("onthisday", "Anna", ""));
  // A single name has no pair of initials, so the last text is the name itself, and the empty date
  // leaves no text.
  EXPECT_EQ(alone.texts(), (std::vector<std::string>{"ANNA", "ON", "THIS", "DAY", "ANNA"}));
}

TEST(CoverPageWords, SmallLinesTakeTheirSizeFromThePage) {
  struct {
    double W, H;
    // The sizes fit 1.05 points for each unit of the shorter side, held between 8.5 and 14: 12
    // gives 12.6, 8 gives 8.4 and is raised to 8.5, 14 gives 14.7 and is cut to 14.
    double points;
  } cases[] = {{12, 12, 12.6}, {8, 10, 8.5}, {10, 8, 8.5}, {14, 14, 14}, {20, 16, 14}};
  for (const auto& c : cases) {
    album::Spread s;
    const coverPage page{.sheet = &s, .left = c.W, .W = c.W, .H = c.H, .safe = 0.5, .m = &em};
    EXPECT_NEAR(page.smallPoints(), c.points, 1e-12) << c.W;
    page.small("x", "#000000", "center", 0.1, 0.5, 0.8);
    ASSERT_EQ(s.texts.size(), 1u);
    EXPECT_EQ(s.texts[0].text, "X");
    EXPECT_NEAR(s.texts[0].size, c.points, 1e-12) << c.W;
    EXPECT_EQ(s.texts[0].spacing, 0.24);
  }
}

TEST(CoverPageWords, WordsAreKeptInsideTheSafeMargin) {
  album::Spread s;
  const coverPage page{.sheet = &s, .left = 10, .W = 10, .H = 8, .safe = 0.5, .m = &em};
  // Words keep 0.03 more than the safe zone: 0.5 + 0.03 = 0.53, here as a share of the page width.
  const double mx = 0.53 / 10;
  // Asks for the full page width at 0.99 of the height, so both the sides and the bottom have to
  // be corrected. The result is the height used, as a share of the page height, which lets a
  // caller place the next thing below.
  const double h = page.write("Hi", 20, 20.0 / 72 * 1.2, 0, 0.99, 1, "Outfit", "#000000", "left", 0);
  ASSERT_EQ(s.texts.size(), 1u);
  const album::TextBox& t = s.texts[0];
  EXPECT_NEAR(t.area.x, 10 + mx * 10, 1e-9);
  EXPECT_NEAR(t.area.width, (1 - 2 * mx) * 10, 1e-9);
  EXPECT_NEAR(t.area.y + t.area.height, 8 - 0.53, 1e-9);  // pulled up off the bottom margin
  EXPECT_NEAR(h, t.area.height / 8, 1e-12);
  EXPECT_EQ(page.write("  ", 20, 1, 0.1, 0.1, 0.8, "Outfit", "#000000", "left", 0), 0);
  EXPECT_EQ(page.small("", "#000000", "left", 0.1, 0.1, 0.8), 0);
  EXPECT_EQ(s.texts.size(), 1u);
  // A line too wide for its room is set smaller than asked.
  page.write("A very long line of words indeed", 200, 1, 0.1, 0.1, 0.8, "Outfit", "#000000", "left", 0);
  EXPECT_LT(s.texts.back().size, 200);
  EXPECT_NEAR(page.room(0.2, 0.02), 1 - 0.53 / 8 - 0.2 - (page.smallTall() / 8 + 0.02), 1e-12);
  // Here the sum above would be negative, so the lower limit of 0.03 is returned.
  EXPECT_EQ(page.room(0.99, 0.02), 0.03);
}

TEST(CentreDown, MovesOnlyAGroupThatSitsHighDownToTheMiddle) {
  // A 10 × 10 front page (left 10); the group's top and bottom, and where its top should end.
  struct {
    const char* what;
    double top, bottom;
    // A group 2 high on a page 10 high is centred with its top at (10 - 2) / 2 = 4. From 3.8 to 6
    // the centred top is 3.9, a move too small to make; from 3.5 to 6 it is 3.75, which is made.
    double wantTop;
  } cases[] = {
      {"high up", 1, 3, 4},
      {"already centred", 4, 6, 4},
      {"below the middle", 6, 8, 6},
      {"would move by 1 %", 3.8, 6, 3.8},
      {"would move by 2.5 %", 3.5, 6, 3.75},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    album::Spread s;
    album::PhotoBox box;
    // The photo takes the group except its last unit and the words take that unit, so together
    // they span exactly top to bottom.
    box.area = {12, c.top, 4, c.bottom - c.top - 1};
    s.boxes.push_back(box);
    album::TextBox words;
    // This role marks words written by a design; the next test shows that words without it stay
    // put.
    words.role = "design";
    words.area = {12, c.bottom - 1, 4, 1};
    s.texts.push_back(words);
    centreDown(s, 10, 10, 10);
    EXPECT_NEAR(s.boxes[0].area.y, c.wantTop, 1e-9);
    EXPECT_NEAR(s.texts[0].area.y - s.boxes[0].area.y, c.bottom - 1 - c.top, 1e-9);
  }
}

TEST(CentreDown, PageFillingPhotosOtherWordsAndTheOtherPageStay) {
  album::Spread s;
  album::PhotoBox filling;
  // At 9.5 of 10 both ways this counts as filling the page, so its top at 0 does not stretch the
  // group.
  filling.area = {10, 0, 9.5, 9.5};
  s.boxes.push_back(filling);
  album::PhotoBox back;
  back.area = {2, 0.5, 4, 2};
  s.boxes.push_back(back);
  album::TextBox mine;
  mine.area = {12, 0.5, 4, 1};
  // If these words counted, the group would span 0.5 to 2.5 and move by 3.5 instead of 3.25.
  s.texts.push_back(mine);  // no role: the photographer's words
  album::Block band;
  band.area = {12, 1, 4, 1};
  s.blocks.push_back(band);
  album::Ornament leaf;
  leaf.area = {14, 1.5, 1, 1};
  s.ornaments.push_back(leaf);
  centreDown(s, 10, 10, 10);
  EXPECT_EQ(s.boxes[0].area.y, 0);
  EXPECT_EQ(s.boxes[1].area.y, 0.5);
  EXPECT_EQ(s.texts[0].area.y, 0.5);
  // The block and the ornament span 1 to 2.5: they move down by 3.25.
  EXPECT_NEAR(s.blocks[0].area.y, 4.25, 1e-9);
  EXPECT_NEAR(s.ornaments[0].area.y, 4.75, 1e-9);
}

}  // namespace
}  // namespace covers

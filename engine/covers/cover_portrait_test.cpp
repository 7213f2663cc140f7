// The portrait covers, drawn through the cover frame on a 12 × 10 album unless a case says
// otherwise.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "covers/cover_designs.h"
#include "covers/cover_groups.h"
#include "covers/cover_testing.h"

namespace covers {
namespace {

using testing::designedCover;

// Counts matches that do not overlap. The part must not be empty, as the search moves on by its
// length.
size_t count(std::string_view text, std::string_view part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// Works on a bare cover with nothing but the names set, as stackWord reads no more than that.
// "Mary Ann" joins to 7 characters and stays whole; "Marianne Louise" joins to 14 and is cut at
// the space.
TEST(PortraitCovers, StackWordTakesBothNamesOnlyWhileTheyAreShort) {
  struct {
    std::string_view both;
    std::string_view column;
  } cases[] = {
      {"Anna & Ben", "A\nN\nN\nA\n&\nB\nE\nN"},
      {"Catherine & Maximilian", "C\nA\nT\nH\nE\nR\nI\nN\nE"},
      // Ten characters but fourteen bytes: still the short form.
      {"Zoë & Jérôme", "Z\nO\nË\n&\nJ\nÉ\nR\nÔ\nM\nE"},
      {"Mary Ann", "M\nA\nR\nY\nA\nN\nN"},
      {"Marianne Louise", "M\nA\nR\nI\nA\nN\nN\nE"},
  };
  for (const auto& c : cases) {
    cover k;
    k.both = std::string(c.both);
    EXPECT_EQ(k.stackWord(), c.column) << c.both;
  }
}

// A tall narrow album, so that the column fits and keeps the size the letters ask for.
TEST(PortraitCovers, ColumnSizesItsLettersByTheirNumber) {
  struct {
    std::string_view title;
    size_t letters;
    double size;  // fiftieths
  } cases[] = {{"Anna & Ben", 8, 8}, {"Catherine & Maximilian", 9, 70.0 / 9}, {"Annabel & Ben", 7, 8}};
  for (const auto& c : cases) {
    // On a page 4 wide, size 8 comes to 8 × 4 / 50 × 72 = 46.08 points.
    designedCover d(4, 40);
    ASSERT_TRUE(d.design("column", c.title));
    const auto front = d.texts(true);
    // The column of letters comes first and the date second, in the order the design lays them.
    ASSERT_EQ(front.size(), 2u) << c.title;
    EXPECT_EQ(count(front[0].text, "\n") + 1, c.letters) << c.title;
    EXPECT_NEAR(front[0].size, c.size * 4 / 50 * 72, 1e-9) << c.title;
    EXPECT_EQ(front[1].text, "14 JUNE 2025");
  }
}

// A strip here is 1.992 × 6.6, an aspect of about 0.30. The cases are a photo narrower than that,
// one that needs enlarging, one so wide that the formula falls to 0.27, and one of unknown shape.
TEST(PortraitCovers, SlicesNeverZoomBelowOne) {
  struct {
    double aspect;
    double zoom;
  } cases[] = {{0.2, 1}, {1.5, 0.89 * 12 / (1.5 * 0.66 * 10)}, {6, 1}, {0, 1}};
  for (const auto& c : cases) {
    designedCover d;
    // Set before the design is drawn, as the zoom is worked out from it during drawing.
    d.book->photos[0].Aspect = c.aspect;
    ASSERT_TRUE(d.design("slices", "Anna & Ben", "14 June 2025", {0}));
    const auto boxes = d.boxes(true);
    ASSERT_EQ(boxes.size(), 5u);
    for (int i = 0; i < 5; ++i) {
      EXPECT_NEAR(boxes[i].zoom, c.zoom, 1e-9) << c.aspect;
      EXPECT_GE(boxes[i].zoom, 1);
      EXPECT_NEAR(boxes[i].focusX, 0.25 * i, 1e-12);
      EXPECT_NEAR(boxes[i].area.y, (i % 2 == 0 ? 0.05 : 0.09) * d.H, 1e-9);
    }
  }
}

TEST(PortraitCovers, PixelsLeaveOutTheCornersAndFadeOutwards) {
  designedCover d;
  ASSERT_TRUE(d.design("pixels", "Anna & Ben", "14 June 2025", {3}));
  const auto& boxes = d.sheet().boxes;
  // Counted over the whole spread: 64 cells less the four corners, and no photo on the back.
  ASSERT_EQ(boxes.size(), 60u);
  auto cell = [&](const album::PhotoBox& b) {
    // Turns a box's place back into its column and row. The front page starts at W, so that is
    // taken off along with the grid's own margin; rounding absorbs the floating-point error.
    return std::pair{static_cast<int>(std::lround((b.area.x - d.W - 0.1 * d.W) / (0.1 * d.W))),
                     static_cast<int>(std::lround((b.area.y - 0.04 * d.H) / (0.08 * d.H)))};
  };
  double middle = 0, strongest = 0;
  for (const album::PhotoBox& b : boxes) {
    const auto [a, r] = cell(b);
    EXPECT_FALSE((a == 0 || a == 7) && (r == 0 || r == 7)) << a << " " << r;
    EXPECT_EQ(b.photoId, 3);
    EXPECT_EQ(b.zoom, 8);
    EXPECT_NEAR(b.focusX, a / 7.0, 1e-12);
    EXPECT_NEAR(b.focusY, r / 7.0, 1e-12);
    if ((a == 3 || a == 4) && (r == 3 || r == 4)) middle = std::max(middle, b.fade);
    strongest = std::max(strongest, b.fade);
  }
  // A middle cell is 0.707 from the centre, and (0.707 / 4.95) to the power 2.2 is 0.014. The
  // cells next to a corner are 4.301 away, which gives 0.734.
  EXPECT_NEAR(middle, 0.014, 0.001);
  EXPECT_NEAR(strongest, 0.734, 0.001);
  for (const album::PhotoBox& b : boxes) {
    const auto [a, r] = cell(b);
    const bool besideCorner = (a == 1 || a == 6) == (r == 0 || r == 7) || (r == 1 || r == 6) == (a == 0 || a == 7);
    if (std::abs(b.fade - strongest) < 1e-9) EXPECT_TRUE(besideCorner) << a << " " << r;
  }
}

// The cases sit on both sides of a step: "Annabel & Bean" gives 44 / 17 = 2.59 and so 3 copies,
// "Annabell & Bean" gives 44 / 18 = 2.44 and so 2. The last case would get fewer copies if bytes
// were counted.
TEST(PortraitCovers, RingRepeatsShortNamesMoreOften) {
  struct {
    std::string_view title;
    size_t times;
  } cases[] = {{"A & B", 6},           {"Anna & Bea", 3},       {"Annabel & Bean", 3},
               {"Annabell & Bean", 2}, {"Annabelle Rose & Ben", 2},
               // Five characters in seven bytes.
               {"É & Ö", 6}};
  for (const auto& c : cases) {
    designedCover d;
    ASSERT_TRUE(d.design("ring", c.title));
    const auto front = d.texts(true);
    // Found by its curve, as the date is a text box on the front too.
    const auto ring = std::find_if(front.begin(), front.end(), [](const auto& t) { return t.curve == "circle"; });
    ASSERT_NE(ring, front.end()) << c.title;
    // The ring drops the last separator's trailing space.
    EXPECT_EQ(count(ring->text, " •"), c.times) << c.title;
    EXPECT_EQ(ring->text.find(capitals(c.title)), 0u);
  }
}

// Checks how many front texts lie beneath the photos and how many photo boxes the whole spread
// holds, so a photo added to the back would fail as well.
TEST(PortraitCovers, WordsUnderThePhotosWhereTheEntrySaysSo) {
  struct {
    std::string_view id;
    size_t under;  // front text boxes beneath the photos
    size_t boxes;
  } cases[] = {{"echo", 7, 1}, {"behind", 1, 1}, {"initial", 1, 1}, {"photoname", 0, 0}, {"quiet", 0, 1}};
  for (const auto& c : cases) {
    designedCover d;
    ASSERT_TRUE(d.design(c.id));
    size_t under = 0;
    for (const album::TextBox& t : d.texts(true)) under += t.under ? 1 : 0;
    EXPECT_EQ(under, c.under) << c.id;
    EXPECT_EQ(d.sheet().boxes.size(), c.boxes) << c.id;
  }
  // Echo: six outlined lines and one solid, the sixth.
  designedCover echo;
  ASSERT_TRUE(echo.design("echo"));
  const auto front = echo.texts(true);
  // The seven name lines are laid before the date, so the first seven texts are the rows in order.
  ASSERT_GE(front.size(), 7u);
  const std::string E = mixHex(echo.inks().ink, echo.inks().main, 0.45);
  for (size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(front[i].hollow, i != 5) << i;
    if (i != 5) EXPECT_EQ(front[i].outlineColour, E);
  }
  // The name fills its letters with the first pick and places no photo.
  designedCover name;
  ASSERT_TRUE(name.design("photoname", "Anna & Ben", "14 June 2025", {4, 1}));
  const auto words = name.texts(true);
  ASSERT_FALSE(words.empty());
  // Stops here if the letters carry no photo, as the next line reads it.
  ASSERT_TRUE(words[0].photo.has_value());
  EXPECT_EQ(words[0].photo->photoId, 4);
}

// These designs ask for a second pick on the back. With just one given, the back must still hold a
// photo, and it must be that same one.
TEST(PortraitCovers, OnePickIsShownOnTheBackAsWell) {
  for (std::string_view id : {"column", "coverstory", "cornerwords", "ring", "glow"}) {
    designedCover d;
    ASSERT_TRUE(d.design(id, "Anna & Ben", "14 June 2025", {2}));
    EXPECT_EQ(d.boxes(false).size(), 1u) << id;
    for (int64_t p : d.photoIds()) EXPECT_EQ(p, 2) << id;
  }
}

// A safe zone of 0.25 is still covered by the least margin of 0.04; 0.6 and 1 push the words and
// rules inwards.
TEST(PortraitCovers, CornersFollowTheSafeZone) {
  struct {
    double safe;
    double margin;
  } cases[] = {{0, 0.04}, {0.25, 0.04}, {0.6, 0.063}, {1, 0.103}};  // (safe + 0.03) / H, at least 0.04
  for (const auto& c : cases) {
    designedCover d;
    d.book->spec.safeZone = c.safe;
    ASSERT_TRUE(d.design("cornerwords"));
    const auto rules = d.blocks(true);
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_NEAR(rules[0].area.y, (c.margin + 0.05) * d.H, 1e-9) << c.safe;
    EXPECT_NEAR(rules[1].area.y, (1 - c.margin - 0.05) * d.H, 1e-9) << c.safe;
    const auto front = d.texts(true);
    ASSERT_EQ(front.size(), 3u);
    EXPECT_GE(front[0].area.y, c.margin * d.H - 1e-9);
    // The third text is the title at the foot, whose lower edge must stay above the bottom margin.
    EXPECT_LE(front[2].area.y + front[2].area.height, (1 - c.margin) * d.H + 1e-9);
  }
  // Without a date the top right stays empty; the rules stay.
  designedCover d;
  ASSERT_TRUE(d.design("cornerwords", "Anna & Ben", ""));
  // The name appears twice, once in small capitals at the top left and once as the title at the
  // foot.
  EXPECT_EQ(d.words(true), (std::vector<std::string>{"ANNA & BEN", "ANNA & BEN"}));
  EXPECT_EQ(d.blocks(true).size(), 2u);
}

// Runs over the whole table, so a new design is checked without being named here. A date has to be
// a text box of its own: if it shared one with the name, that box would count as dated yet remain,
// and the sums would not agree.
TEST(PortraitCovers, WithoutADateOnlyTheDateLinesGo) {
  for (const coverDesign& design : portraitDesigns()) {
    designedCover with, without;
    ASSERT_TRUE(with.design(design.id));
    ASSERT_TRUE(without.design(design.id, "Anna & Ben", ""));
    size_t dated = 0;
    for (const album::TextBox& t : with.sheet().texts) dated += t.text.find("2025") != std::string::npos ? 1 : 0;
    EXPECT_EQ(without.sheet().texts.size() + dated, with.sheet().texts.size()) << design.id;
    // Leaving out the date must not change the number of photos.
    EXPECT_EQ(without.sheet().boxes.size(), with.sheet().boxes.size()) << design.id;
  }
}

}  // namespace
}  // namespace covers

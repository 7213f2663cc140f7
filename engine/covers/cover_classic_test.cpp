/*
 * Draws the plain classic looks on a test album and reads the front back as words, text boxes,
 * photo boxes and paper. Looks go through classicCover, which passes its album and occasion to
 * designCover; each case builds a new one, so nothing carries over. The addWords tests skip the
 * album and work on a bare spread with a 12 by 10 inch page. Expected places and sizes are shares
 * of the page, scaled by its width or height before comparing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "covers/cover_classic.h"
#include "covers/cover_designs.h"
#include "covers/cover_testing.h"
#include "covers/occasion.h"

namespace covers {
namespace {

using testing::designedCover;
using testing::em;

// Wraps the shared test cover so that a test names only what it varies. `front` reads
// shootOccasion when it is called, so a test that changes the occasion must do so before drawing.
struct classicCover : designedCover {
  core::Status front(std::string_view look, std::string_view title = "Anna & Ben",
                     std::string_view date = "14 June 2025", std::vector<int64_t> picks = {0, 1, 2, 3, 4}) {
    return designCover(*book, 0, look, picks, title, date, shootOccasion, em());
  }
  std::vector<std::string> frontWords() { return words(true); }
};

const std::vector<std::string_view> kPlain = {"magazine", "names", "date", "clean", "black", "plaque", "book"};

TEST(ClassicFronts, WordsOfEachLook) {
  struct wordsCase {
    std::string_view look, title, date;
    std::vector<std::string> front;
  };
  // The lists are compared in order, so they also fix the order in which designCover adds its
  // lines. Blank titles and dates must vanish rather than leave empty boxes, while the plaque
  // keeps its occasion line even with neither. For the date look, a date that reads whole stacks
  // as numbers and other wording is split at its spaces.
  const std::vector<wordsCase> cases = {
      {"magazine", "Anna & Ben", "14 June 2025", {"ANNA & BEN", "14 June 2025"}},
      {"magazine", "", "14 June 2025", {"14 June 2025"}},
      {"magazine", "Anna & Ben", " ", {"ANNA & BEN"}},
      {"names", "Anna & Ben", "", {"ANNA & BEN"}},
      {"date", "Anna & Ben", "14 June 2025", {"14", "06", "25", "ANNA & BEN"}},
      {"date", "Anna & Ben", "Summer of 2025", {"Summer", "of", "2025", "ANNA & BEN"}},
      {"date", "Anna & Ben", "June 2025", {"June", "2025", "ANNA & BEN"}},
      {"date", "", "", {}},
      {"clean", "Anna & Ben", "14 June 2025", {"ANNA & BEN", "14 June 2025"}},
      {"black", "", "14 June 2025", {"14 June 2025"}},
      {"plaque", "Anna & Ben", "14 June 2025", {"A CELEBRATION", "ANNA & BEN", "14 June 2025"}},
      {"plaque", "", "", {"A CELEBRATION"}},
      {"book", "Anna & Ben", "14 June 2025", {"ANNA & BEN", "14 June 2025"}},
  };
  for (const wordsCase& w : cases) {
    SCOPED_TRACE(std::string(w.look) + " / " + std::string(w.title) + " / " + std::string(w.date));
    classicCover c;
    ASSERT_TRUE(c.front(w.look, w.title, w.date));
    EXPECT_EQ(c.frontWords(), w.front);
  }
}

TEST(ClassicFronts, TheDateStacksDownTheFront) {
  classicCover c;
  ASSERT_TRUE(c.front("date"));
  const std::vector<album::TextBox> t = c.texts(true);
  // Three date parts and then the title, which is why the loop below stops at 3.
  ASSERT_EQ(t.size(), 4u);
  // Exact heights of 0.3, 0.5 and 0.7 also show that the safe zone did not shift these boxes up or
  // down.
  for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(t[i].area.y, (0.3 + 0.2 * static_cast<double>(i)) * c.H, 1e-9) << i;
  EXPECT_NEAR(t[0].size, 0.17 * c.W * 72, 1e-9);
}

TEST(ClassicFronts, MagazineTitleSizes) {
  struct sizeCase {
    std::string_view title;
    double size;
  };
  // One letter would fit at 0.88 / 0.62, about 1.42 page widths, so the cap of 0.2 decides. Twenty
  // letters need 0.88 / 12.4, about 0.071, so there the width decides.
  for (const sizeCase& s : std::vector<sizeCase>{{"A", 0.2}, {"Abcdefghijklmnopqrst", 0.88 / (0.62 * 20)}}) {
    classicCover c;
    ASSERT_TRUE(c.front("magazine", s.title));
    const std::vector<album::TextBox> t = c.texts(true);
    ASSERT_FALSE(t.empty());
    // Dividing by the page width and 72 turns points back into the page widths that `fitted` works
    // in.
    EXPECT_NEAR(t.front().size / (c.W * 72), s.size, 1e-9) << s.title;
  }
  EXPECT_NEAR(0.88 / (0.62 * 20), 0.071, 0.001);
}

TEST(ClassicFronts, TheFaceFollowsTheSize) {
  struct faceCase {
    double size;
    std::string font;
    bool bold;
  };
  // 0.0399 and 0.04 stand on either side of the switch and show that 0.04 itself already takes the
  // bold face.
  for (const faceCase& f : std::vector<faceCase>{{0.022, "Century Gothic", false},
                                                 {0.02, "Century Gothic", false},
                                                 {0.028, "Century Gothic", false},
                                                 {0.03, "Century Gothic", false},
                                                 {0.0399, "Century Gothic", false},
                                                 {0.04, "Bahnschrift", true},
                                                 {0.05, "Bahnschrift", true}}) {
    album::Spread s;
    const album::Spec spec = album::NewSpec(12, 10, 2);
    addWords(s, spec, "Anna", "#FFFFFF", 14, 4, 6, 1, f.size);
    ASSERT_EQ(s.texts.size(), 1u);
    EXPECT_EQ(s.texts[0].font, f.font) << f.size;
    EXPECT_EQ(s.texts[0].bold, f.bold) << f.size;
    EXPECT_NEAR(s.texts[0].size, f.size * 12 * 72, 1e-9);
    EXPECT_EQ(s.texts[0].role, "design");
    EXPECT_EQ(s.texts[0].align, "center");
  }
}

TEST(ClassicFronts, WordsAreMovedIntoTheSafeZoneAndBlankOnesAreLeftOut) {
  const album::Spec spec = album::NewSpec(12, 10, 2);
  album::Spread s;
  album::TextBox own;
  // An id well above the number of boxes tells "highest plus one" from "count plus one": the next
  // box must get 8, not 2.
  own.id = 7;
  s.texts.push_back(own);
  addWords(s, spec, "  \t", "#FFFFFF", 13, 1, 6, 1, 0.03);
  ASSERT_EQ(s.texts.size(), 1u);
  // The box runs from 21 to 24 across and 9.5 to 10 down, touching the outer and bottom edges of
  // the right page, so it has to move both ways.
  addWords(s, spec, "Anna", "#FFFFFF", 24 - 3, 10 - 0.5, 3, 0.5, 0.03);
  ASSERT_EQ(s.texts.size(), 2u);
  const album::TextBox& t = s.texts[1];
  EXPECT_EQ(t.id, 8);
  EXPECT_LT(t.area.x + t.area.width, 24 - 0.01) << "moved in from the trimmed edge";
  EXPECT_LT(t.area.y + t.area.height, 10 - 0.01);
  EXPECT_DOUBLE_EQ(t.area.width, 3) << "moved, not resized";
}

TEST(ClassicFronts, MainPhotoAndPaperOfEachLook) {
  struct lookCase {
    std::string_view look, paper;
    album::Area area;  // in page sizes
    std::string_view mask;
  };
  for (const lookCase& l : std::vector<lookCase>{
           {"book", "#FFFFFF", {1.08, 0.08, 0.84, 0.6}, ""},
           {"date", "", {1, 0, 1, 1}, ""},
           {"black", "#0B0B0B", {1, 0.34, 1, 0.66}, ""},
           {"clean", "#F6F1E7", {1.27, 0.12, 0.46, 0.56}, "arch"},
           {"names", "", {1, 0, 1, 1}, ""},
           {"plaque", "", {1, 0, 1, 1}, ""},
           {"magazine", "", {1, 0, 1, 1}, ""},
       }) {
    SCOPED_TRACE(l.look);
    classicCover c;
    // A leftover box on the front page, at 13 inches across. Finding a single front box afterwards
    // proves that it went, and that book, black and clean replaced the full-front photo rather
    // than adding to it.
    album::PhotoBox old;
    old.area = {13, 1, 2, 2};
    c.sheet().boxes.push_back(old);
    ASSERT_TRUE(c.front(l.look));
    EXPECT_EQ(c.sheet().rightPaper, l.paper);
    const std::vector<album::PhotoBox> front = c.boxes(true);
    ASSERT_EQ(front.size(), 1u) << "the earlier boxes are dropped";
    EXPECT_EQ(front[0].photoId, 0);
    EXPECT_NEAR(front[0].area.x, l.area.x * c.W, 1e-9);
    // Areas in the table count from the left edge of the spread, so an x of 1 is the fold and 1.27
    // lies 0.27 of a page into the front.
    EXPECT_NEAR(front[0].area.y, l.area.y * c.H, 1e-9);
    EXPECT_NEAR(front[0].area.width, l.area.width * c.W, 1e-9);
    EXPECT_NEAR(front[0].area.height, l.area.height * c.H, 1e-9);
    EXPECT_EQ(front[0].mask, l.mask);
    EXPECT_EQ(c.boxes(false).size(), 1u) << "and the back shows its own photo";
  }
}

TEST(ClassicFronts, PlaqueSpeaksOfTheShootsOccasion) {
  const occasion o = occasionFor(occasionKinds().front());
  classicCover c;
  c.shootOccasion = o;
  ASSERT_TRUE(c.front("plaque"));
  // The plaque writes the occasion's line before the title and date, so it is the first of the
  // front's words.
  EXPECT_EQ(c.frontWords().front(), capitals(o.line));
}

}  // namespace
}  // namespace covers

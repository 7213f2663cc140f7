/*
 * Draws the quiet looks straight through designQuietCover on the first sheet of a test album, then
 * reads the finished sheet back. A small fixture supplies default names, date and picks and
 * filters words and photos to the front page, because the back is drawn in the same call and adds
 * its own. Tables cover the wording, the reuse of picks and the paper colours. The other tests pin
 * placement that depends on faces, a blank date, a font that cannot be measured or the bleed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "covers/cover_classic.h"
#include "covers/cover_testing.h"
#include "covers/designs.h"

namespace covers {
namespace {

using testing::designedCover;
using testing::em;

// A measurer that knows no font at all.
struct blindMeasurer : measurer {
  // A width of zero stands for "could not measure" and forces the sizing code onto its fallback.
  double inchesAt100(std::string_view, std::string_view) const override { return 0; }
};

// Inherits the album and the page helpers, and adds a way to draw one look with only the arguments
// a test cares about.
struct quietCover : designedCover {
  core::Status front(std::string_view look, std::string_view names = "Bird & Bee",
                     std::string_view date = "14 June 2025", std::vector<int64_t> picks = {0, 1, 2, 3, 4},
                     const measurer& m = em()) {
    return designQuietCover(*book, 0, look, picks, names, date, shootOccasion, m);
  }
  std::vector<std::string> frontWords() { return words(true); }
  // Ids come in the order the boxes were added, so a test can also tell which photo lies over
  // which.
  std::vector<int64_t> frontPhotos() {
    std::vector<int64_t> out;
    for (const album::PhotoBox& b : boxes(true)) out.push_back(b.photoId);
    return out;
  }
  // Matches the whole text exactly and skips the back, which may repeat the same words. The
  // pointer leads into the sheet's own list, so it holds only until the sheet is drawn again; null
  // means no such text.
  const album::TextBox* frontText(std::string_view text) {
    for (const album::TextBox& t : sheet().texts) {
      if (t.text == text && onFront(t.area)) return &t;
    }
    return nullptr;
  }
};

// A square face with its left edge at x, so its centre is at x + w / 2. Only the place across and
// the size vary between tests.
photo::Face face(double x, double w) {
  photo::Face f;
  f.X = x;
  f.Y = 0.3;
  f.W = w;
  f.H = w;
  f.Read = true;
  return f;
}

// The expected words are in the order each look writes them, not by place on the page. The dates
// show the rule for the numeric form: a full "14 June 2025" becomes 14.06.2025, while "June 2025"
// and "2025-06-14" keep their form. Only dates with a day, month and year in words give "strips"
// its split year, and a two-digit 25 is read as 2025.
TEST(QuietFronts, WordsOfTheFronts) {
  struct wordsCase {
    std::string_view look, names, date;
    std::vector<std::string> front;
  };
  const std::string mid = " \u00b7 ";
  const std::vector<wordsCase> cases = {
      {"vintage", "Bird & Bee", "14 June 2025", {"OUR STORY", "BIRD", "&", "BEE", "14.06.2025"}},
      {"vintage", "Bird", "June 2025", {"OUR STORY", "BIRD", "JUNE 2025"}},
      {"stamp", "", "14 June 2025", {"TALES OF", "Our & Story", "14.06.2025"}},
      {"stamp", "BIRD AND BEE", "", {"TALES OF", "Bird & Bee"}},
      {"half", "Bird", "14 June 2025", {"A", "CELEBRATION", "BIRD", "14 JUNE 2025"}},
      {"half", "Bird & Bee", "", {"A", "CELEBRATION", "BIRD", "& BEE"}},
      {"dark", "Bird", "14 June 2025", {"A CELEBRATION", "BIRD", "14 JUNE 2025"}},
      {"postcard", "Bird & Bee", "14 June 2025", {"Bird & Bee", "14 June 2025"}},
      {"weddingtop", "Bird & Bee", "14 June 2025",
       {"CELEBRATION", "Bird & Bee", "14.06.2025", "A CELEBRATION"}},
      {"double", "Bird & Bee", "", {"A CELEBRATION", "Bird & Bee"}},
      {"fabric", "Bird & Bee", "14 June 2025", {"Bird & Bee", "14 JUNE 2025"}},
      {"row", "Bird & Bee", "June 2025", {"BIRD & BEE", "JUNE 2025"}},
      {"row", "Bird & Bee", "2025-06-14", {"BIRD & BEE", "2025-06-14"}},
      {"row", "Bird & Bee", "14 June 1999", {"BIRD & BEE", "14.06.1999"}},
      {"strips", "Bird & Bee", "14 June 2025", {"A CELEBRATION", "20", "25", "BIRD & BEE"}},
      {"strips", "Bird & Bee", "14 June 1999", {"A CELEBRATION", "19", "99", "BIRD & BEE"}},
      {"strips", "Bird & Bee", "14 Jun 25", {"A CELEBRATION", "20", "25", "BIRD & BEE"}},
      {"strips", "Bird & Bee", "June 2025", {"A CELEBRATION", "BIRD & BEE"}},
      {"strips", "Bird & Bee", "2025-06-14", {"A CELEBRATION", "BIRD & BEE"}},
      {"grid4", "Bird & Bee", "14 June 2025", {"BIRD & BEE", "A CELEBRATION" + mid + "14.06.2025"}},
      {"ghoststamp", "Bird & Bee", "14 June 2025", {"BIRD & BEE", "14.06.2025"}},
      {"tiltstamp", "Bird & Bee", "14 June 2025", {"BIRD & BEE", "A CELEBRATION", "BIRD & BEE\n14.06.2025"}},
  };
  for (const wordsCase& w : cases) {
    SCOPED_TRACE(std::string(w.look) + " / " + std::string(w.names) + " / " + std::string(w.date));
    quietCover c;
    ASSERT_TRUE(c.front(w.look, w.names, w.date));
    EXPECT_EQ(c.frontWords(), w.front);
  }
}

// Slots beyond the picks must still be filled. One pick serves every slot, including the backdrop,
// which asks for the second.
TEST(QuietFronts, OnePickFillsEverySlot) {
  struct slotCase {
    std::string_view look;
    std::vector<int64_t> shown;
  };
  for (const slotCase& s : std::vector<slotCase>{{"row", {3, 3, 3}},
                                                 {"strips", {3, 3, 3, 3, 3, 3}},
                                                 {"grid4", {3, 3, 3, 3}},
                                                 {"double", {3, 3}},
                                                 {"ghoststamp", {3}}}) {
    quietCover c;
    ASSERT_TRUE(c.front(s.look, "Bird & Bee", "14 June 2025", {3})) << s.look;
    EXPECT_EQ(c.frontPhotos(), s.shown) << s.look;
    if (s.look == "ghoststamp") {
      ASSERT_TRUE(c.sheet().backdrop);
      EXPECT_EQ(c.sheet().backdrop->photoId, 3);
    }
  }
  // With three picks for four slots the last pick is repeated; the count does not start over from
  // the first.
  quietCover c;
  ASSERT_TRUE(c.front("grid4", "Bird & Bee", "14 June 2025", {0, 1, 2}));
  EXPECT_EQ(c.frontPhotos(), (std::vector<int64_t>{0, 1, 2, 2}));
}

// Ids are listed widest first, since that box is added first and the closest one lies over it.
TEST(QuietFronts, DoubleShowsTheWidestBelowAndTheClosestAbove) {
  quietCover none;
  ASSERT_TRUE(none.front("double", "Bird & Bee", "", {0, 1, 2}));
  EXPECT_EQ(none.frontPhotos(), (std::vector<int64_t>{1, 0})) << "no faces: widest pick 1, closest pick 0";

  quietCover faces;
  // The face widths decide: 0.5 makes photo 2 the closest and 0.05 makes photo 1 the widest. Photo
  // 0 sits between them and is left out, so the result cannot come from the order of the picks.
  faces.book->photos[2].Faces = {face(0.4, 0.5)};
  faces.book->photos[0].Faces = {face(0.4, 0.2)};
  faces.book->photos[1].Faces = {face(0.4, 0.05)};
  ASSERT_TRUE(faces.front("double", "Bird & Bee", "", {0, 1, 2}));
  EXPECT_EQ(faces.frontPhotos(), (std::vector<int64_t>{1, 2}));
  const std::vector<album::PhotoBox> b = faces.boxes(true);
  // Only the upper photo, second in the list, melts into the one beneath.
  EXPECT_EQ(b[1].melt, "down");
  EXPECT_DOUBLE_EQ(b[1].fade, 0.35);
  EXPECT_EQ(b[0].tone, "mono");
}

// A face at 0.7 with width 0.1 has its centre at 0.75, right of the middle, so the words start at
// 0.06. A centre of 0.5 is not past the middle and leaves them at 0.5, as does a photo with no
// faces.
TEST(QuietFronts, DarkPutsItsWordsAwayFromTheFaces) {
  struct sideCase {
    std::vector<photo::Face> faces;
    double x;
  };
  for (const sideCase& s : std::vector<sideCase>{{{face(0.7, 0.1)}, 0.06},
                                                 {{face(0.1, 0.1)}, 0.5},
                                                 {{face(0.45, 0.1)}, 0.5},
                                                 {{}, 0.5}}) {
    quietCover c;
    c.book->photos[0].Faces = s.faces;
    ASSERT_TRUE(c.front("dark"));
    const album::TextBox* line = c.frontText("A CELEBRATION");
    ASSERT_NE(line, nullptr);
    EXPECT_NEAR(line->area.x, c.W + s.x * c.W, 1e-9);
    EXPECT_EQ(line->align, "left");
  }
}

TEST(QuietFronts, APhotoWithoutTintGivesTheGreyPapers) {
  struct paperCase {
    std::string_view look, paper;
  };
  // The stamp look uses the deep colour as it is, the two other stamps a darker shade of it, and
  // the cloth look the light one.
  for (const paperCase& p : std::vector<paperCase>{
           {"stamp", "#2E2C2A"}, {"tiltstamp", "#1B1A19"}, {"ghoststamp", "#1B1A19"}, {"fabric", "#E4E1DB"}}) {
    quietCover c;
    ASSERT_TRUE(c.front(p.look));
    EXPECT_EQ(c.sheet().rightPaper, p.paper) << p.look;
  }
}

TEST(QuietFronts, FabricWithoutADateSitsLower) {
  quietCover dated, undated;
  ASSERT_TRUE(dated.front("fabric", "Bird & Bee", "14 June 2025"));
  ASSERT_TRUE(undated.front("fabric", "Bird & Bee", ""));
  const album::TextBox* a = dated.frontText("Bird & Bee");
  const album::TextBox* b = undated.frontText("Bird & Bee");
  ASSERT_TRUE(a && b);
  // The date takes 0.05 of the height in the centred block, and half of that, 0.025, is how far
  // the names drop without it.
  EXPECT_NEAR(b->area.y - a->area.y, 0.025 * dated.H, 1e-9);
  EXPECT_EQ(undated.frontWords().size(), 1u);
}

TEST(QuietFronts, PostcardWithoutAMeasurableHandCountsLetters) {
  quietCover c;
  const blindMeasurer blind;
  ASSERT_TRUE(c.front("postcard", "Bird & Bee", "14 June 2025", {0, 1}, blind));
  const album::TextBox* names = c.frontText("Bird & Bee");
  ASSERT_NE(names, nullptr);
  // The size is in points: 0.075 of the page width in inches, times 72. On a page 12 wide that is
  // 64.8.
  EXPECT_NEAR(names->size, 0.075 * c.W * 72, 1e-9);
  // The height is worked out as a share of the page height and then multiplied by it again, so
  // only the width remains in the result.
  EXPECT_NEAR(names->area.height, 1.2 * 0.075 * c.W, 1e-9);
}

// Checked on the finished sheet, so it also shows that the back adds nothing ahead of the band.
TEST(QuietFronts, WeddingtopsBandCrossesBothPages) {
  quietCover c;
  ASSERT_TRUE(c.front("weddingtop"));
  ASSERT_FALSE(c.sheet().blocks.empty());
  const album::Area band = c.sheet().blocks.front().area;
  const double b = c.spec().bleed;
  EXPECT_DOUBLE_EQ(band.x, -b);
  EXPECT_DOUBLE_EQ(band.x + band.width, 2 * c.W + b);
  EXPECT_EQ(c.sheet().blocks.front().colour, "#2F2B28");
}

TEST(QuietFronts, GhoststampEndsWithTheBackdropBehindTheSpreadAndNoGrain) {
  quietCover c;
  // Puts a grain and a pattern on the sheet beforehand, as if another design had been there, so
  // that their absence at the end means something.
  album::Texture grain;
  grain.name = "linen";
  c.sheet().texture = grain;
  album::Pattern dots;
  dots.name = "dots";
  c.sheet().pattern = dots;
  ASSERT_TRUE(c.front("ghoststamp", "Bird & Bee", "14 June 2025", {0, 1, 2}));
  ASSERT_TRUE(c.sheet().backdrop);
  EXPECT_EQ(c.sheet().backdrop->photoId, 1);
  EXPECT_EQ(c.sheet().backdrop->page, "spread") << "the back spreads it over both pages";
  EXPECT_DOUBLE_EQ(c.sheet().backdrop->blur, 0.35);
  EXPECT_FALSE(c.sheet().texture);
  EXPECT_FALSE(c.sheet().pattern);
}

TEST(QuietFronts, TiltstampsArtStaysAboveTheFoot) {
  quietCover c;
  ASSERT_TRUE(c.front("tiltstamp"));
  ASSERT_EQ(c.sheet().ornaments.size(), 3u);  // dove and sprig on the front, a sprig on the back
  // Stops at the two front drawings, because the third lies on the back and would fail the check
  // on x.
  for (size_t i = 0; i < 2; ++i) {
    const album::Ornament& o = c.sheet().ornaments[i];
    EXPECT_GE(o.area.x, c.W) << o.name;
    // The foot is at 0.9 of the height. Art held back by that limit ends right on it, hence the
    // small allowance for rounding.
    EXPECT_LE(o.area.y + o.area.height, 0.9 * c.H + 1e-9) << o.name;
  }
  EXPECT_EQ(c.sheet().ornaments[0].name, "dove");
}

}  // namespace
}  // namespace covers

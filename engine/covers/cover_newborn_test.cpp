// The newborn covers, drawn through the cover frame on a 12 × 10 album unless a case says
// otherwise.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "covers/cover_testing.h"

namespace covers {
namespace {

using testing::designedCover;

TEST(NewbornCovers, TheWaveRunsIntoTheOuterBleedOnly) {
  designedCover d;
  const double bleed = d.spec().bleed;
  // Without a bleed the widths below would be right even if the wave never ran over the edge.
  ASSERT_GT(bleed, 0);
  ASSERT_TRUE(d.design("wave"));
  const auto& waves = d.sheet().ornaments;
  ASSERT_EQ(waves.size(), 2u);
  // The front's wave starts at the fold; the back's one bleed left of the spread.
  EXPECT_NEAR(waves[0].area.x, d.W, 1e-12);
  EXPECT_NEAR(waves[0].area.width, d.W + bleed, 1e-12);
  EXPECT_NEAR(waves[1].area.x, -bleed, 1e-12);
  EXPECT_NEAR(waves[1].area.width, d.W + bleed, 1e-12);
  const coverInks k = d.inks();
  for (const album::Ornament& w : waves) {
    EXPECT_EQ(w.name, "wave");
    EXPECT_EQ(w.colour, k.main);
    EXPECT_EQ(w.opacity, 1);
    EXPECT_FALSE(w.under);
  }
  EXPECT_TRUE(d.texts(false).empty());
}

TEST(NewbornCovers, TheCrescentSkyIsTheSameOnEveryDrawing) {
  designedCover a, b;
  ASSERT_TRUE(a.design("crescent"));
  // Other names, no date and a single pick: none of these may disturb the sequence of stars.
  ASSERT_TRUE(b.design("crescent", "Other & Names", "", {3}));
  const auto& stars = a.sheet().blocks;
  // Forty stars on the back, forty on the front and the disc that cuts the moon, in the order they
  // are drawn.
  ASSERT_EQ(stars.size(), 81u);
  for (size_t i = 0; i < 80; ++i) {
    EXPECT_EQ(stars[i].area, b.sheet().blocks[i].area) << i;
    EXPECT_EQ(stars[i].opacity, b.sheet().blocks[i].opacity) << i;
    EXPECT_EQ(a.onFront(stars[i].area), i >= 40) << i;
    EXPECT_FALSE(stars[i].over);
    EXPECT_GE(stars[i].opacity, 0.4);
    EXPECT_LE(stars[i].opacity, 0.9);
    // Star sizes are in short sides, 10 on this page, so they run from 0.04 to 0.11.
    EXPECT_GE(stars[i].area.width, 0.2 / 50 * 10 - 1e-12);
    EXPECT_LE(stars[i].area.width, 0.55 / 50 * 10 + 1e-12);
  }
  // The first star, from the seed 9: (9 × 9301 + 49297) mod 233280 = 133006.
  EXPECT_NEAR(stars[0].area.x + stars[0].area.width / 2, (133006.0 / 233280 * 0.96 + 0.02) * a.W, 1e-9);
  const album::Block& moon = stars[80];
  EXPECT_TRUE(moon.over);
  EXPECT_EQ(moon.colour, a.inks().main);
  EXPECT_NEAR(moon.area.width, 0.46 * 10, 1e-9);
  // The disc covers the photo's upper right part.
  const album::PhotoBox& photo = a.sheet().boxes.at(0);
  // The photo is 0.5 short sides, 5 across, and the 5 here and below is that side.
  EXPECT_NEAR(moon.area.x + moon.area.width / 2, photo.area.x + photo.area.width / 2 + 0.24 * 5, 1e-9);
  EXPECT_NEAR(moon.area.y + moon.area.height / 2, photo.area.y + photo.area.height / 2 - 0.1 * 5, 1e-9);
}

TEST(NewbornCovers, BlocksSpellTheNamesOrTheirInitials) {
  struct {
    std::string_view title;
    std::vector<std::string> letters;
    // The step from one block to the next as a share of the page width, gaps included. It is 0.76
    // divided by the number of letters, but never more than 0.16, which is why three letters do
    // not spread out.
    double pitch;
  } cases[] = {
      {"Oak & Ivy", {"O", "A", "K", "&", "I", "V", "Y"}, 0.76 / 7},
      {"", {"O", "U", "R", "&", "S", "T", "O", "R", "Y"}, 0.76 / 9},
      {"Maximilian & Theodora", {"M", "&", "T"}, 0.16},
      {"Ada", {"A", "D", "A"}, 0.16},
      // Ten letters in more than ten bytes: still spelt out whole.
      {"Zoë & Jérôme", {"Z", "O", "Ë", "&", "J", "É", "R", "Ô", "M", "E"}, 0.076},
      {"Ann-Marie 2", {"A", "N", "N", "M", "A", "R", "I", "E", "2"}, 0.76 / 9},
      {"!? ~", {}, 0.76},
  };
  for (const auto& c : cases) {
    designedCover d;
    ASSERT_TRUE(d.design("blocks", c.title));
    const auto blocks = d.blocks(true);
    ASSERT_EQ(blocks.size(), c.letters.size()) << c.title;
    std::vector<std::string> written;
    for (const album::TextBox& t : d.texts(true)) {
      // The date is on the front page too and has to be left out by its text.
      if (t.text != "14 JUNE 2025") written.push_back(t.text);
    }
    EXPECT_EQ(written, c.letters) << c.title;
    for (size_t j = 0; j < blocks.size(); ++j) {
      const double n = static_cast<double>(blocks.size());
      EXPECT_NEAR(blocks[j].area.x, d.W + (0.5 - c.pitch * n / 2 + j * c.pitch + 0.01) * d.W, 1e-9) << c.title;
      EXPECT_NEAR(blocks[j].area.width, (c.pitch - 0.02) * d.W, 1e-9);
      // The page is 12 × 10, so equal sides show that the height was converted from the width.
      EXPECT_NEAR(blocks[j].area.height, blocks[j].area.width, 1e-9);
      EXPECT_EQ(blocks[j].rotate, j % 2 == 0 ? -3 : 4);
    }
    // Even "!? ~", which leaves no block at all, still gets its photo.
    EXPECT_EQ(d.sheet().boxes.size(), 1u);
  }
}

TEST(NewbornCovers, TheFirstYearRunsClockwiseFromTheTop) {
  designedCover d;
  ASSERT_TRUE(d.design("firstyear"));
  // Thirteen places, so that a month is its own index; place 0 stays unused.
  std::vector<std::pair<double, double>> at(13);
  for (const album::TextBox& t : d.texts(true)) {
    // Takes the month numbers only: the date also begins with a digit but is longer than two
    // characters.
    if (t.text.size() <= 2 && std::isdigit(static_cast<unsigned char>(t.text[0]))) {
      at[static_cast<size_t>(std::stoi(t.text))] = {t.area.x + t.area.width / 2, t.area.y + t.area.height / 2};
    }
  }
  const double cx = d.W + 0.5 * d.W, cy = 0.42 * d.H, r = 0.3 * 10;
  for (int month = 1; month <= 12; ++month) {
    const double a = (month - 1) / 12.0 * 2 * M_PI - M_PI / 2;
    EXPECT_NEAR(at[month].first, cx + r * std::cos(a), 1e-9) << month;
    // The looser 0.05 still tells months apart: the closest neighbours in height, such as 12 and
    // 1, differ by 3 × (1 - cos 30°), about 0.4.
    EXPECT_NEAR(at[month].second, cy + r * std::sin(a), 0.05) << month;
  }
  // Month 4 must be lower than month 1 and to its right; a ring running the other way would put it
  // on the left.
  EXPECT_LT(at[1].second, at[4].second);
  EXPECT_GT(at[4].first, at[1].first);
  EXPECT_EQ(d.sheet().blocks.size(), 24u);  // a ring of two discs at every month
}

TEST(NewbornCovers, MobileAndWeeksDrawOnlyThePicksThereAre) {
  struct {
    std::string_view id;
    std::vector<int64_t> picks;
    // The places are fixed and do not close up: three picks in weeks take the first three of five
    // places, and the row is not centred again. A fifth pick in mobile is dropped.
    std::vector<double> centres;
    std::vector<double> tops;
  } cases[] = {
      {"mobile", {3, 1}, {0.2, 0.4}, {0.3, 0.44}},
      {"mobile", {0, 1, 2, 3, 4}, {0.2, 0.4, 0.6, 0.8}, {0.3, 0.44, 0.26, 0.38}},
      {"weeks", {3, 1, 2}, {0.148, 0.324, 0.5}, {0.58, 0.58, 0.58}},
  };
  for (const auto& c : cases) {
    designedCover d;
    ASSERT_TRUE(d.design(c.id, "Anna & Ben", "14 June 2025", c.picks));
    const auto& boxes = d.sheet().boxes;
    ASSERT_EQ(boxes.size(), c.centres.size()) << c.id;
    for (size_t i = 0; i < boxes.size(); ++i) {
      EXPECT_EQ(boxes[i].photoId, c.picks[i]);
      EXPECT_NEAR(boxes[i].area.x + boxes[i].area.width / 2, d.W + c.centres[i] * d.W, 1e-9) << c.id << " " << i;
      EXPECT_NEAR(boxes[i].area.y, c.tops[i] * d.H, 1e-9) << c.id << " " << i;
    }
    if (c.id == "mobile") EXPECT_EQ(d.sheet().blocks.size(), 2 + c.centres.size());  // bar, hanger, strings
  }
  struct {
    // The two shapes reach the two limits: on 10 × 10 the width decides, 0.156 × 10 = 1.56, and on
    // 16 × 8 the height does, 0.2 × 8 = 1.6.
    double W, H, side;
  } sides[] = {{10, 10, 1.56}, {16, 8, 1.6}};
  for (const auto& s : sides) {
    designedCover d(s.W, s.H);
    ASSERT_TRUE(d.design("weeks"));
    EXPECT_NEAR(d.sheet().boxes.at(0).area.width, s.side, 1e-9) << s.W << "x" << s.H;
  }
}

TEST(NewbornCovers, LittleKeepsItsDatesQuiet) {
  designedCover d;
  ASSERT_TRUE(d.design("little"));
  const coverInks k = d.inks();
  // Worked out here from the inks and not taken from the cover, so a change to the mix fails this
  // test.
  const std::string quiet = mixHex(k.ink, k.main, 0.35);
  const auto front = d.texts(true);
  ASSERT_EQ(front.size(), 2u);
  // The names pass through capitals on their way, so this also checks that they end in small
  // letters.
  EXPECT_EQ(front[0].text, "anna & ben");
  EXPECT_EQ(front[0].colour, k.ink);
  EXPECT_EQ(front[1].colour, quiet);
  const auto back = d.texts(false);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].colour, quiet);
}

TEST(NewbornCovers, TheBackPages) {
  struct {
    std::string_view id;
    std::vector<std::string> words;
    // Counts for the back page alone. The 40 blocks of crescent are its stars, and the one of
    // gingham is the white disc behind the initials.
    size_t boxes, blocks, ornaments;
  } cases[] = {
      {"birthcard", {"Anna & Ben"}, 0, 0, 0},
      {"crescent", {}, 0, 40, 0},
      {"little", {"14 JUNE 2025"}, 0, 0, 0},
      {"wave", {}, 1, 0, 1},
      {"gallery", {"14 JUNE 2025"}, 1, 0, 0},
      {"stitched", {}, 0, 0, 1},
      {"gingham", {"A\n& B"}, 0, 1, 0},
      {"cloud", {"Anna & Ben", "14 JUNE 2025"}, 0, 0, 0},
      {"nametag", {"Anna & Ben", "14 JUNE 2025"}, 0, 0, 0},
      {"lowercase", {"anna & ben", "14 JUNE 2025"}, 0, 0, 0},
  };
  for (const auto& c : cases) {
    designedCover d;
    ASSERT_TRUE(d.design(c.id));
    EXPECT_EQ(d.words(false), c.words) << c.id;
    EXPECT_EQ(d.boxes(false).size(), c.boxes) << c.id;
    EXPECT_EQ(d.blocks(false).size(), c.blocks) << c.id;
    size_t ornaments = 0;
    // An ornament belongs to the page its area lies on, so stitched, which draws one on both
    // pages, counts one here.
    for (const album::Ornament& o : d.sheet().ornaments) ornaments += d.onFront(o.area) ? 0 : 1;
    EXPECT_EQ(ornaments, c.ornaments) << c.id;
  }
  // One pick shows twice where the entry asks for a second.
  for (std::string_view id : {"wave", "gallery", "layered"}) {
    designedCover d;
    ASSERT_TRUE(d.design(id, "Anna & Ben", "14 June 2025", {2}));
    // The same id twice shows that a missing second pick is filled from the first, not skipped.
    EXPECT_EQ(d.photoIds(), (std::vector<int64_t>{2, 2})) << id;
  }
}

}  // namespace
}  // namespace covers

// The family covers, drawn through the cover frame on a 12 × 10 album.
#include <gtest/gtest.h>

#include "covers/cover_testing.h"

namespace covers {
namespace {

using testing::designedCover;

// Checks where the family designs put their photos, blocks and words by drawing each one and
// measuring the resulting spread. A test makes a designedCover, asserts that design accepted the
// entry, and then reads the sheet, since boxes, words and inks are those of that drawing. The
// spread holds the back page first, so a front page's x values start at W and a back page's at 0.
// Expected places are worked out again here from shares of the page, so a changed share in a
// design must be changed here too.
TEST(FamilyCovers, OnePickIsDrawnOnceOrRepeatedAsTheEntrySays) {
  struct {
    std::string_view id;
    size_t boxes;
  } cases[] = {{"fourphotos", 1}, {"scatter", 1}, {"wall", 1},  {"triptych", 4},
               {"generations", 3}, {"tree", 5},   {"steps", 4}, {"clothesline", 3}};
  for (const auto& c : cases) {
    designedCover d;
    ASSERT_TRUE(d.design(c.id, "Anna & Ben", "14 June 2025", {2}));
    EXPECT_EQ(d.photoIds(), std::vector<int64_t>(c.boxes, 2)) << c.id;
  }
  // With no picks named, the helper's own picks are used, and each of the four photos lands in its
  // own box, in order.
  designedCover all;
  ASSERT_TRUE(all.design("fourphotos"));
  EXPECT_EQ(all.photoIds(), (std::vector<int64_t>{0, 1, 2, 3}));
}

// A short row stays at the left instead of being centred: two picks take columns -1 and 0. Seven
// picks still give six squares, so the wall stops after two rows. A pick that comes twice is drawn
// twice.
TEST(FamilyCovers, TheWallFillsRowsOfThreeAndWritesBelowTheLastRow) {
  struct {
    std::vector<int64_t> picks;
    std::vector<int> columns;  // of each square, from -1 left to 1 right
    std::vector<int> rows;
  } cases[] = {
      {{0, 1}, {-1, 0}, {0, 0}},
      {{0, 1, 2, 3}, {-1, 0, 1, -1}, {0, 0, 0, 1}},
      {{0, 1, 2, 3, 4, 0, 1}, {-1, 0, 1, -1, 0, 1}, {0, 0, 0, 1, 1, 1}},
  };
  for (const auto& c : cases) {
    designedCover d;
    ASSERT_TRUE(d.design("wall", "Anna & Ben", "14 June 2025", c.picks));
    // The tighter of the two limits sets the square: on 12 × 10 that is min(3.12, 3) = 3. The step
    // from square to square is then 3.345, which leaves a gap of 0.345, and the left column is
    // centred at 18 - 3.345 = 14.655.
    const double S = std::min(0.26 * d.W, 0.3 * d.H);
    const double A = 1.115 * S;
    const auto& boxes = d.sheet().boxes;
    ASSERT_EQ(boxes.size(), c.columns.size());
    double bottom = 0;
    for (size_t i = 0; i < boxes.size(); ++i) {
      EXPECT_NEAR(boxes[i].area.x + boxes[i].area.width / 2, d.W + 0.5 * d.W + c.columns[i] * A, 1e-9) << i;
      // The frame centres the page's parts; the rows keep their distance.
      EXPECT_NEAR(boxes[i].area.y - boxes[0].area.y, c.rows[i] * A, 1e-9) << i;
      EXPECT_NEAR(boxes[i].area.width, S, 1e-9);
      bottom = std::max(bottom, boxes[i].area.y + boxes[i].area.height);
    }
    const auto front = d.texts(true);
    ASSERT_EQ(front.size(), 2u);
    // The words are tied to the lowest square, not to the page: with H = 10 they must lie between
    // 0.5 and 2.7 below it, whether there are one or two rows.
    EXPECT_GE(front[0].area.y, bottom + 0.05 * d.H - 1e-9);
    EXPECT_LE(front[1].area.y + front[1].area.height, bottom + 0.27 * d.H + 1e-9);
  }
}

TEST(FamilyCovers, NineTilesCutTheFirstPhotoIntoAGrid) {
  // A single cell sits in the middle, 0.5, a case that i / (n - 1) could not answer because it
  // would divide by zero. Three cells give 0, 0.5 and 1.
  EXPECT_EQ(slide(0, 1), 0.5);
  EXPECT_EQ(slide(0, 3), 0);
  EXPECT_EQ(slide(1, 3), 0.5);
  EXPECT_EQ(slide(2, 3), 1);
  designedCover d;
  ASSERT_TRUE(d.design("ninetiles", "Anna & Ben", "14 June 2025", {3, 1, 2}));
  const auto& boxes = d.sheet().boxes;
  ASSERT_EQ(boxes.size(), 8u);
  const double focus[] = {0, 0.5, 1};
  size_t i = 0;
  for (int r = 0; r < 3; ++r) {
    for (int col = 0; col < 3; ++col) {
      // The middle cell has no photo, so i must not advance here; it counts drawn boxes, not
      // cells.
      if (r == 1 && col == 1) continue;
      const album::PhotoBox& b = boxes[i++];
      EXPECT_EQ(b.photoId, 3);
      // Zoom 3 shows a third of the photo each way, and the focus picks which third, so the eight
      // boxes together read as one picture. The picks 1 and 2 go unused.
      EXPECT_EQ(b.zoom, 3);
      EXPECT_EQ(b.focusX, focus[col]) << r << " " << col;
      EXPECT_EQ(b.focusY, focus[r]) << r << " " << col;
      EXPECT_NEAR(b.area.x, d.W + (0.06 + 0.296 * col) * d.W, 1e-9);
    }
  }
  // The middle cell: a deep block with the words in the colour that reads on it.
  ASSERT_EQ(d.sheet().blocks.size(), 1u);
  const coverInks k = d.inks();
  EXPECT_EQ(d.sheet().blocks[0].colour, k.deeper);
  for (const album::TextBox& t : d.texts(true)) EXPECT_EQ(t.colour, readOn(k.deeper)) << t.text;
}

TEST(FamilyCovers, StreetSignsOnBothPages) {
  designedCover d;
  ASSERT_TRUE(d.design("streetsign"));
  const auto front = d.texts(true);
  const auto back = d.texts(false);
  const std::vector<std::string> words = {"ANNA & BEN", "14 JUNE 2025"};
  EXPECT_EQ(d.words(true), words);
  EXPECT_EQ(d.words(false), words);
  // Both signs carry the same words, so the size is what tells the front sign from the smaller one
  // on the back.
  EXPECT_GT(front[0].size, back[0].size);
  const coverInks k = d.inks();
  for (const album::TextBox& t : d.sheet().texts) EXPECT_EQ(t.colour, readOn(k.main));
  // Each sign: a panel and its four bars, all over the photo.
  ASSERT_EQ(d.sheet().blocks.size(), 10u);
  for (const album::Block& b : d.sheet().blocks) EXPECT_TRUE(b.over);
  EXPECT_EQ(d.blocks(true).size(), 5u);
}

// An empty date must leave no empty text box behind, while the names, the blocks and the photo on
// the back stay as the table lists them.
TEST(FamilyCovers, WithoutADateOnlyTheDateLinesGo) {
  struct {
    std::string_view id;
    std::vector<std::string> front;
    std::vector<std::string> back;
    size_t blocks;
    size_t backBoxes;
  } cases[] = {
      {"gazette", {"Anna & Ben"}, {"Anna & Ben"}, 3, 0},
      {"home", {"Anna & Ben"}, {}, 0, 1},
      {"triptych", {"Anna & Ben"}, {}, 0, 1},
  };
  for (const auto& c : cases) {
    designedCover d;
    ASSERT_TRUE(d.design(c.id, "Anna & Ben", ""));
    EXPECT_EQ(d.words(true), c.front) << c.id;
    EXPECT_EQ(d.words(false), c.back) << c.id;
    EXPECT_EQ(d.sheet().blocks.size(), c.blocks) << c.id;
    EXPECT_EQ(d.boxes(false).size(), c.backBoxes) << c.id;
  }
  designedCover gazette;
  ASSERT_TRUE(gazette.design("gazette", "Anna & Ben", ""));
  ASSERT_EQ(gazette.sheet().boxes.size(), 1u);
  EXPECT_EQ(gazette.sheet().boxes[0].tone, "mono");
  EXPECT_TRUE(gazette.texts(true)[0].bold);
}

TEST(FamilyCovers, DeepDesignsTakeTheDeepColour) {
  // The entry rollcall is the counterexample: it gets the light default, while the other three get
  // the dark one.
  for (std::string_view id : {"stripes", "crest", "streetsign", "rollcall"}) {
    designedCover d;
    ASSERT_TRUE(d.design(id));
    EXPECT_EQ(d.sheet().madeColour, id == "rollcall" ? "#E4E1DB" : "#2E2C2A") << id;
  }
  designedCover light;
  // A colour given by the caller wins over the deep default. The words must then be chosen against
  // the stripes' deeper ink, not against the light paper.
  ASSERT_TRUE(light.design("stripes", "Anna & Ben", "14 June 2025", {0}, "#E8DDC7"));
  const coverInks k = light.inks();
  for (const album::TextBox& t : light.sheet().texts) EXPECT_EQ(t.colour, readOn(k.deeper));
  // Two stripes on each page; the outer edges run into the bleed, the fold does not.
  ASSERT_EQ(light.sheet().blocks.size(), 4u);
  EXPECT_EQ(light.blocks(true).size(), 2u);
  const double bleed = light.spec().bleed;
  // Block 0 is on the front, where the extra width lies at the right-hand outer edge; block 2 is
  // on the back, where it lies at the left, hence x = -bleed.
  EXPECT_NEAR(light.sheet().blocks[0].area.y, -bleed, 1e-9);
  EXPECT_NEAR(light.sheet().blocks[0].area.width, light.W + bleed, 1e-9);
  EXPECT_NEAR(light.sheet().blocks[2].area.x, -bleed, 1e-9);
}

TEST(FamilyCovers, ScatterShrinksOnAWidePage) {
  struct {
    double W, H;
    double k, L;
  } cases[] = {{10, 10, 1, 10}, {12, 10, 1, 12}, {20, 10, 0.65, 13}};
  const double tops[] = {0.08, 0.05, 0.14, 0.4, 0.34};
  const double sides[] = {0.3, 0.24, 0.26, 0.24, 0.32};
  const double turns[] = {-6, 4, 8, 5, -3};
  for (const auto& c : cases) {
    designedCover d(c.W, c.H);
    ASSERT_TRUE(d.design("scatter"));
    const auto& boxes = d.sheet().boxes;
    ASSERT_EQ(boxes.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
      EXPECT_NEAR(boxes[i].area.y, tops[i] * c.k * c.H, 1e-9) << c.W << " " << i;
      EXPECT_NEAR(boxes[i].area.width, sides[i] * c.L, 1e-9) << c.W << " " << i;
      EXPECT_EQ(boxes[i].rotate, turns[i]);
      EXPECT_EQ(boxes[i].shadow, 0.3);
      ASSERT_TRUE(boxes[i].frame.has_value());
      EXPECT_EQ(boxes[i].frame->borderColour, "#FFFFFF");
    }
  }
}

TEST(FamilyCovers, PrintsOnTheLineAndAPillShapedPhoto) {
  designedCover line;
  ASSERT_TRUE(line.design("clothesline"));
  for (const album::PhotoBox& b : line.sheet().boxes) {
    EXPECT_TRUE(b.card);
    EXPECT_EQ(b.shadow, 0.3);
  }
  // The line, then a peg after each print; the cards behind the prints come from holding them.
  std::vector<album::Block> drawn;
  for (const album::Block& b : line.sheet().blocks) {
    if (!b.held) drawn.push_back(b);
  }
  ASSERT_EQ(drawn.size(), 4u);
  // The line passes beneath the prints and the pegs lie over them; either one the other way round
  // would spoil the hanging look.
  EXPECT_FALSE(drawn[0].over);
  for (size_t i = 1; i < 4; ++i) EXPECT_TRUE(drawn[i].over);
  // Four drawn blocks and one held card for each of the three prints.
  EXPECT_EQ(line.sheet().blocks.size(), 7u);

  designedCover pill;
  ASSERT_TRUE(pill.design("capsule"));
  ASSERT_EQ(pill.sheet().boxes.size(), 1u);
  const album::PhotoBox& b = pill.sheet().boxes[0];
  ASSERT_TRUE(b.frame.has_value());
  EXPECT_EQ(b.frame->border, 0);
  // A corner of half the photo's height, here 1.5 for a height of 3, turns the short ends into
  // half circles. The frame has no border and is there for that corner.
  EXPECT_NEAR(b.frame->corner, 0.3 * pill.H / 2, 1e-9);
}

}  // namespace
}  // namespace covers

// The everyday covers, drawn through the cover frame on a 12 × 10 album.
#include <gtest/gtest.h>

#include <set>

#include "covers/cover_testing.h"

namespace covers {
namespace {

using testing::designedCover;

// Places are products of page size and fractions, so each side is compared within 1e-9 and not for
// exact equality.
void expectArea(const album::Area& got, const album::Area& want) {
  EXPECT_NEAR(got.x, want.x, 1e-9);
  EXPECT_NEAR(got.y, want.y, 1e-9);
  EXPECT_NEAR(got.width, want.width, 1e-9);
  EXPECT_NEAR(got.height, want.height, 1e-9);
}

// The design lays one photo over the spread, one shade and the front words, and never calls for a
// back title. That is why a single box, a single block and an empty back are all expected.
TEST(EverydayCovers, WraparoundRunsOnePhotoAcrossBothPagesWithWordsOnTheFrontOnly) {
  designedCover d;
  ASSERT_TRUE(d.design("wraparound"));
  const album::Spread& s = d.sheet();
  ASSERT_EQ(s.boxes.size(), 1u);
  EXPECT_EQ(s.boxes[0].photoId, 0);
  // The width is two pages from the left edge of the back page, so the box belongs to neither page
  // alone.
  expectArea(s.boxes[0].area, {0, 0, 2 * d.W, d.H});
  ASSERT_EQ(s.blocks.size(), 1u);
  EXPECT_TRUE(d.onFront(s.blocks[0].area));
  EXPECT_TRUE(s.blocks[0].over);
  EXPECT_EQ(s.blocks[0].fade, "up");
  EXPECT_TRUE(d.texts(false).empty());
  EXPECT_EQ(d.words(true), (std::vector<std::string>{"ANNA & BEN", "14 JUNE 2025"}));
}

// The rules sit a fixed share above the first written line and below the last, however the
// words came out: smaller for long names, one line shorter without a date.
TEST(EverydayCovers, RuledTitleRulesFollowTheWrittenWords) {
  // Each case changes the height of the words in its own way: two lines, one line, and two lines
  // with names long enough to be set smaller.
  struct {
    const char* title;
    const char* date;
  } cases[] = {
      {"Anna & Ben", "14 June 2025"},
      {"Anna & Ben", ""},
      {"Maximiliane Wolkenstein-Rodenegg & Bartholomew", "14 June 2025"},
  };
  // Collects where the lower rule lands in each case. A set drops equal values, so three entries
  // at the end prove that the rule moved every time.
  std::set<double> bottoms;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title + std::string(" / ") + c.date);
    designedCover d;
    ASSERT_TRUE(d.design("ruledtitle", c.title, c.date));
    const album::Spread& s = d.sheet();
    ASSERT_EQ(s.boxes.size(), 1u);
    // The design puts its photo on the back page, which starts at x 0, so no page width is added
    // here as it is for the rules below.
    expectArea(s.boxes[0].area, {0.32 * d.W, 0.3 * d.H, 0.36 * d.W, 0.3 * d.H});
    const auto front = d.texts(true);
    ASSERT_FALSE(front.empty());
    EXPECT_TRUE(d.texts(false).empty());
    // Takes the texts in the order they were written, top line first, so the first one's top edge
    // and the last one's bottom edge bound the whole stack.
    const double top = front.front().area.y;
    const double bottom = front.back().area.y + front.back().area.height;
    ASSERT_EQ(s.blocks.size(), 2u);
    // The design draws the upper rule before the lower one, which fixes the meaning of blocks 0
    // and 1.
    EXPECT_NEAR(s.blocks[0].area.y, top - 0.045 * d.H, 1e-9);
    EXPECT_NEAR(s.blocks[1].area.y, bottom + 0.04 * d.H, 1e-9);
    for (const album::Block& b : s.blocks) {
      EXPECT_NEAR(b.area.x, d.W + 0.42 * d.W, 1e-9);
      EXPECT_NEAR(b.area.width, 0.16 * d.W, 1e-9);
      EXPECT_NEAR(b.area.height, 0.08 * 10 / 50, 1e-9);
      EXPECT_EQ(b.opacity, 0.7);
    }
    bottoms.insert(s.blocks[1].area.y);
  }
  EXPECT_EQ(bottoms.size(), 3u);
}

// Each frame is four thin blocks sharing one part number. The design draws the front frame first,
// so blocks 0 to 3 belong to the front and 4 to 7 to the back, whose part is the next number up.
TEST(EverydayCovers, LinedFrameDrawsTwoFramesOfFourRulesEachWithItsOwnPart) {
  designedCover d;
  ASSERT_TRUE(d.design("linedframe"));
  const album::Spread& s = d.sheet();
  ASSERT_EQ(s.blocks.size(), 8u);
  const int64_t first = s.blocks[0].part;
  EXPECT_GT(first, 0);
  for (size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(s.blocks[i].part, i < 4 ? first : first + 1) << i;
    EXPECT_EQ(d.onFront(s.blocks[i].area), i < 4) << i;
    EXPECT_EQ(s.blocks[i].opacity, 0.55);
    // A frame inside the page never runs into the bleed.
    EXPECT_GE(s.blocks[i].area.x, i < 4 ? d.W : 0);
    EXPECT_GE(s.blocks[i].area.y, 0);
  }
  // The texture is optional, so its presence must be settled before the lines below read through
  // it.
  ASSERT_TRUE(s.texture.has_value());
  EXPECT_EQ(s.texture->name, "linen");
  EXPECT_EQ(s.texture->strength, 0.35);
  EXPECT_EQ(s.texture->page, "");
  EXPECT_EQ(d.words(false), (std::vector<std::string>{"ANNA & BEN", "14 JUNE 2025"}));
}

TEST(EverydayCovers, PhotosWordsAndTheirColours) {
  struct {
    std::string_view id;
    bool whiteWords;  // else the ink
    std::string mask;
    // A box centred on the fold (the wrap-around photo) counts as the front's.
    size_t frontBoxes, backBoxes;
  } cases[] = {
      {"fullphoto", true, "", 1, 0},  {"wraparound", true, "", 1, 0}, {"linedframe", false, "", 1, 0},
      {"archway", false, "arch", 1, 0}, {"ruledtitle", false, "", 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    designedCover d;
    // The designs ask for slot 0 of the picks. With photo 3 as the only pick, a design that took
    // the slot for a photo number would show photo 0 and fail.
    ASSERT_TRUE(d.design(c.id, "Anna & Ben", "14 June 2025", {3}));
    const album::Spread& s = d.sheet();
    const coverInks k = d.inks();
    EXPECT_EQ(s.background, k.main);
    EXPECT_EQ(s.rightPaper, k.main);
    EXPECT_EQ(d.boxes(true).size(), c.frontBoxes);
    EXPECT_EQ(d.boxes(false).size(), c.backBoxes);
    for (const album::PhotoBox& b : s.boxes) {
      EXPECT_EQ(b.photoId, 3);
      EXPECT_EQ(b.mask, c.mask);
    }
    const auto front = d.texts(true);
    ASSERT_EQ(front.size(), 2u);
    for (const album::TextBox& t : front) EXPECT_EQ(t.colour, c.whiteWords ? "#FFFFFF" : k.ink) << t.text;
    // The two framed designs share a helper that leaves the names as typed, while the other three
    // put them in capitals.
    EXPECT_EQ(front[0].text, c.id == "linedframe" || c.id == "archway" ? "Anna & Ben" : "ANNA & BEN");
  }
}

TEST(EverydayCovers, DeepDesignsTakeTheDeepColourUnlessOneWasChosen) {
  struct {
    std::string_view id;
    bool deep;
  } cases[] = {{"fullphoto", true}, {"wraparound", false}, {"linedframe", false}, {"archway", false},
               {"ruledtitle", true}};
  for (const auto& c : cases) {
    designedCover d;
    ASSERT_TRUE(d.design(c.id));
    // The photos have no palette of their own: the pair of no photo.
    EXPECT_EQ(d.sheet().madeColour, c.deep ? "#2E2C2A" : "#E4E1DB") << c.id;
    // The same design again with a colour given. The choice wins over the deep or light default,
    // and it is stored in capitals: #4a7d5c comes back as #4A7D5C.
    designedCover chosen;
    ASSERT_TRUE(chosen.design(c.id, "Anna & Ben", "", {0}, "#4a7d5c"));
    EXPECT_EQ(chosen.sheet().madeColour, "#4A7D5C") << c.id;
    EXPECT_EQ(chosen.sheet().layoutName, "cover: " + std::string(c.id));
  }
}

}  // namespace
}  // namespace covers

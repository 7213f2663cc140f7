// The wedding covers, drawn through the cover frame on a 12 × 10 album.
#include <gtest/gtest.h>

#include "covers/cover_testing.h"

namespace covers {
namespace {

using testing::designedCover;
using list = std::vector<std::string>;

// The lists give the front's words in the order they are drawn, not as they read down the page,
// which is why the ampersand design starts with its sign. Moving a drawing call in a design
// therefore changes what is expected here.
TEST(WeddingCovers, OneNameOrTwoSetTheFrontsWords) {
  struct {
    std::string_view id;
    list two;  // "Anna & Ben"
    list one;  // "Anna"
  } cases[] = {
      {"ampersand", {"&", "ANNA", "BEN", "14 JUNE 2025"}, {"&", "ANNA", "14 JUNE 2025"}},
      {"apart", {"ANNA", "BEN", "14 JUNE 2025"}, {"ANNA", "14 JUNE 2025"}},
      {"twoinitials", {"A", "&", "B", "ANNA & BEN", "14 JUNE 2025"}, {"A", "ANNA", "14 JUNE 2025"}},
      {"gate", {"ANNA", "&", "BEN", "14 JUNE 2025"}, {"ANNA", "14 JUNE 2025"}},
      {"stacknames", {"Anna", "Ben", "14 JUNE 2025"}, {"Anna", "14 JUNE 2025"}},
      {"monogram", {"A & B", "ANNA & BEN", "14 JUNE 2025"}, {"A", "ANNA", "14 JUNE 2025"}},
  };
  for (const auto& c : cases) {
    designedCover two;
    ASSERT_TRUE(two.design(c.id, "Anna & Ben"));
    EXPECT_EQ(two.words(true), c.two) << c.id;
    designedCover one;
    ASSERT_TRUE(one.design(c.id, "Anna"));
    EXPECT_EQ(one.words(true), c.one) << c.id;
  }
}

// Each design falls back in its own way when the second name is missing: centred in the top band,
// still upright on the left, one letter in the middle, or left aligned throughout.
TEST(WeddingCovers, WithOneNameTheWordsKeepToTheirSide) {
  designedCover amp;
  ASSERT_TRUE(amp.design("ampersand", "Anna"));
  const auto top = amp.texts(true)[1];
  EXPECT_EQ(top.align, "center");
  // The top band starts at 0.06 and is 0.12 tall, so it ends at 0.18 of the height.
  EXPECT_LT(top.area.y + top.area.height, 0.18 * amp.H + 1e-9);

  designedCover apart;
  ASSERT_TRUE(apart.design("apart", "Anna"));
  const auto side = apart.texts(true)[0];
  EXPECT_EQ(side.rotate, -90);
  // The front is the right half of the spread, so its own 0.2 is counted from W.
  EXPECT_NEAR(side.area.x + side.area.width / 2, apart.W + 0.2 * apart.W, 1e-9);

  designedCover letter;
  ASSERT_TRUE(letter.design("twoinitials", "Anna", "", {2, 3}));
  const auto a = letter.texts(true)[0];
  EXPECT_NEAR(a.area.x + a.area.width / 2, letter.W + 0.5 * letter.W, 1e-9);
  ASSERT_TRUE(a.photo.has_value());
  // Only the first of the two picks is used, as there is only one letter to fill.
  EXPECT_EQ(a.photo->photoId, 2);

  designedCover stack;
  ASSERT_TRUE(stack.design("stacknames", "Anna"));
  // The second name is the only right-aligned line in this design, so left alignment throughout
  // shows that it left nothing behind.
  for (const album::TextBox& t : stack.texts(true)) EXPECT_EQ(t.align, "left") << t.text;
}

TEST(WeddingCovers, NoNamesGiveOurStory) {
  designedCover d;
  ASSERT_TRUE(d.design("twoinitials", ""));
  const auto front = d.texts(true);
  // The five texts are the first letter, the ampersand, the second letter, the names line and the
  // date.
  ASSERT_EQ(front.size(), 5u);
  EXPECT_EQ(front[0].text, "O");
  EXPECT_EQ(front[0].photo->photoId, 0);
  EXPECT_EQ(front[2].text, "S");
  EXPECT_EQ(front[2].photo->photoId, 1);
  EXPECT_FALSE(front[1].photo.has_value());
  EXPECT_EQ(front[1].colour, d.inks().accent);
}

// Only photo 4 is picked, and designs that ask for pick 1 must repeat it rather than leave a place
// empty. The letters of `twoinitials` are counted apart, since they hold their photos in texts and
// not in boxes.
TEST(WeddingCovers, OnePickStandsWhereverASecondIsAskedFor) {
  struct {
    std::string_view id;
    size_t boxes;
    size_t photoLetters;
  } cases[] = {{"apart", 2, 0}, {"two", 2, 0},        {"fade", 2, 0},        {"gate", 2, 0},
               {"monochrome", 2, 0}, {"twoinitials", 0, 2}, {"mirror", 2, 0}};
  for (const auto& c : cases) {
    designedCover d;
    ASSERT_TRUE(d.design(c.id, "Anna & Ben", "14 June 2025", {4}));
    // The round brackets matter: they make a list of `boxes` entries that are all 4, where braces
    // would make a list of the two numbers.
    EXPECT_EQ(d.photoIds(), std::vector<int64_t>(c.boxes, 4)) << c.id;
    size_t letters = 0;
    for (const album::TextBox& t : d.sheet().texts) {
      if (!t.photo) continue;
      EXPECT_EQ(t.photo->photoId, 4) << c.id;
      ++letters;
    }
    EXPECT_EQ(letters, c.photoLetters) << c.id;
  }
}

TEST(WeddingCovers, PhotosAndTheirLooks) {
  designedCover mirror;
  ASSERT_TRUE(mirror.design("mirror"));
  ASSERT_EQ(mirror.sheet().boxes.size(), 2u);
  EXPECT_EQ(mirror.photoIds(), (std::vector<int64_t>{0, 0}));
  EXPECT_FALSE(mirror.sheet().boxes[0].flip);
  EXPECT_TRUE(mirror.sheet().boxes[1].flip);
  // The second box is the flipped one, and it must lie on the back.
  EXPECT_FALSE(mirror.onFront(mirror.sheet().boxes[1].area));
  EXPECT_TRUE(mirror.texts(false).empty());

  designedCover frosted;
  // The sheet is given a texture beforehand, so that its absence afterwards shows that laying the
  // backdrop removed it.
  frosted.sheet().texture = album::Texture{.name = "linen", .strength = 0.3, .page = ""};
  ASSERT_TRUE(frosted.design("frosted", "Anna & Ben", "14 June 2025", {3, 1}));
  const album::Spread& s = frosted.sheet();
  ASSERT_TRUE(s.backdrop.has_value());
  EXPECT_EQ(s.backdrop->photoId, 3);
  EXPECT_EQ(s.backdrop->page, "left");
  EXPECT_EQ(s.backdrop->blur, 0.6);
  EXPECT_FALSE(s.texture.has_value());
  EXPECT_FALSE(s.pattern.has_value());
  // One block is the pane and four are the sides of its outline. The pane is drawn first, so it is
  // block 0 below.
  ASSERT_EQ(s.blocks.size(), 5u);
  for (const album::Block& b : s.blocks) EXPECT_TRUE(b.over);
  EXPECT_EQ(s.blocks[0].opacity, 0.55);
  EXPECT_TRUE(frosted.texts(false).empty());
  // Each channel goes from 255 towards 20: 255 - 0.8 × 235 = 67, which is 43 in hexadecimal.
  for (const album::TextBox& t : s.texts) EXPECT_EQ(t.colour, "#434343");  // white mixed 0.8 toward #141414

  for (std::string_view id : {"monogram", "ampersand"}) {
    designedCover d;
    ASSERT_TRUE(d.design(id));
    EXPECT_TRUE(d.sheet().boxes.empty()) << id;
  }
  designedCover amp;
  ASSERT_TRUE(amp.design("ampersand", "Anna & Ben", "", {2}));
  ASSERT_TRUE(amp.texts(true)[0].photo.has_value());
  EXPECT_EQ(amp.texts(true)[0].photo->photoId, 2);
  // The ampersand on the back stays plain even though the one on the front holds the photo.
  EXPECT_FALSE(amp.texts(false)[0].photo.has_value());

  designedCover mono;
  ASSERT_TRUE(mono.design("monochrome", "Anna & Ben", "14 June 2025", {0, 1}, "#283547"));
  for (const album::PhotoBox& b : mono.sheet().boxes) EXPECT_EQ(b.tone, "mono-strong");
  for (const album::TextBox& t : mono.sheet().texts) EXPECT_EQ(t.colour, "#D9BF8A");
  for (const album::Block& b : mono.sheet().blocks) EXPECT_TRUE(b.over);
}

// An empty date adds no text at all, yet the rule is still drawn and still hangs from the names.
TEST(WeddingCovers, TheHeadlineRuleFollowsTheNamesWithOrWithoutADate) {
  for (const char* date : {"14 June 2025", ""}) {
    designedCover d;
    ASSERT_TRUE(d.design("headline", "Anna & Ben", date));
    const auto front = d.texts(true);
    // `*date` is the first character, which is zero for the empty string, so one text is expected
    // then.
    ASSERT_EQ(front.size(), *date ? 2u : 1u);
    const double bottom = front[0].area.y + front[0].area.height;
    ASSERT_EQ(d.sheet().blocks.size(), 1u);
    EXPECT_NEAR(d.sheet().blocks[0].area.y, bottom + 0.02 * d.H, 1e-9) << date;
    if (*date) EXPECT_NEAR(front[1].area.y, bottom + 0.04 * d.H, 1e-9);
  }
}

// A name set upright only ever gets smaller: whatever its lines say, it stays on one line.
TEST(WeddingCovers, UprightNeverSplitsAName) {
  const std::string longName = "Maximiliane Katharina Wolkenstein";
  designedCover d;
  ASSERT_TRUE(d.design("apart", longName + " & Ben"));
  const auto front = d.texts(true);
  ASSERT_GE(front.size(), 2u);
  EXPECT_EQ(front[0].text, "MAXIMILIANE KATHARINA WOLKENSTEIN");
  // The full size is 4.6 fiftieths of the short side of 10, at 72 points to the inch: 66.24
  // points. The long name has to come out smaller.
  EXPECT_LT(front[0].size, 4.6 * 10 / 50 * 72);
  // The line is 0.72 of the page height long and fills no more than 0.97 of it.
  EXPECT_NEAR(front[0].area.width, 0.72 * d.H, 1e-9);
  // The line is measured again with its final size and spacing, so the check does not lean on what
  // the fitting reported.
  const double wide = linesWide(testing::em(), front[0].font, front[0].text, front[0].size, front[0].spacing);
  EXPECT_LE(wide, 0.97 * 0.72 * d.H + 1e-9);
  EXPECT_EQ(front[0].rotate, -90);
  EXPECT_EQ(front[1].text, "BEN");
  EXPECT_EQ(front[1].rotate, 90);
  // The short name keeps the full size, which shows that the two names are fitted independently.
  EXPECT_NEAR(front[1].size, 4.6 * 10 / 50 * 72, 1e-9);
  // Centred on its point.
  EXPECT_NEAR(front[1].area.y + front[1].area.height / 2, 0.46 * d.H, 1e-9);
}

}  // namespace
}  // namespace covers

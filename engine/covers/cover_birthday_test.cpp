// The birthday covers, drawn through the cover frame on a 12 × 10 album.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "covers/cover_testing.h"

namespace covers {
namespace {

using testing::designedCover;

// For the covers whose back carries no text, so that the table can tell an expected empty back
// from a forgotten entry.
const std::vector<std::string> kNoWords;

// Each design is drawn on a fresh cover with the default names and date, and the back's texts are
// compared in the order they were written.
TEST(BirthdayCovers, EachBackHoldsItsOwnWords) {
  const std::vector<std::string> title = {"Anna & Ben", "14 JUNE 2025"};
  // The default names hold no digits, so number() falls back to the first letter, "A".
  const std::vector<std::string> letterAndDate = {"A", "14 JUNE 2025"};
  struct {
    std::string_view id;
    std::vector<std::string> back;
  } cases[] = {
      {"bignumber", letterAndDate},
      {"confetti", {"ANNA & BEN"}},
      {"seal", {"ANNA & BEN • 14 JUNE 2025 •", "A"}},  // written words lose their outer spaces
      {"thennow", title},
      {"diagonal", {"ANNA & BEN"}},
      {"signature", {"A & B", "14 JUNE 2025"}},
      {"between", {"A & B"}},
      {"poster", title},
      {"balloon", title},
      {"neon", title},
      {"bunting", title},
      {"outline", letterAndDate},
      {"gilded", {"ANNA & BEN"}},
      {"ticket", title},
      {"candy", kNoWords},
      {"splitname", title},
      {"sunburst", kNoWords},
      {"goldscript", {"A & B"}},
  };
  for (const auto& c : cases) {
    designedCover d;
    ASSERT_TRUE(d.design(c.id));
    EXPECT_EQ(d.words(false), c.back) << c.id;
    // The layout name is built from the id, which ties each row of the design table to the spread
    // it leaves behind.
    EXPECT_EQ(d.sheet().layoutName, "cover: " + std::string(c.id));
    // The role marks words that a design wrote. clearBack removes only texts with this role, so a
    // design that left it out would leave its words behind on the next cover.
    for (const album::TextBox& t : d.sheet().texts) EXPECT_EQ(t.role, "design") << c.id;
  }
}

// The confetti keeps off the words: of the seeded scatter, every piece whose disc touches a written
// line (as wide as it was measured, centred in its box) is left out and every other one stays
// where the seed put it, on square, wide and tall pages, with short and long names.
TEST(BirthdayCovers, ConfettiKeepsOffTheWords) {
  // The shapes matter because the circle and the seals of the kit follow the short side while text
  // follows width and height. The page 8 × 10 is the one where the width is the short side.
  struct {
    double W, H;
  } pages[] = {{12, 12}, {12, 8}, {16, 8}, {8, 10}};
  for (const auto& p : pages) {
    // The long title is there to reach past the fixed keep-outs, where only the measured lines can
    // keep the pieces away.
    for (std::string names : {"Anna & Ben", "Maximiliana Alexandrovna Ostrowska & Bartholomew Kensingtons"}) {
      SCOPED_TRACE(std::to_string(p.W) + "x" + std::to_string(p.H) + " " + names);
      designedCover d(p.W, p.H);
      ASSERT_TRUE(d.design("confetti", names));
      // The whole scatter, as the kit lays it on these pages.
      album::Spread all;
      // A bare cover made by hand, with its own sheet, so that the full scatter can be laid
      // without the words, the photo or the thinning out.
      cover c;
      c.sheet = &all;
      c.W = p.W;
      c.H = p.H;
      c.shortSide = std::min(p.W, p.H);
      // The inks come from the designed cover, because the blocks are compared whole and a
      // different colour would fail the match.
      c.k = d.inks();
      // The front is the right page, so it starts one page width into the spread; the back starts
      // at 0.
      c.front = {.sheet = &all, .left = p.W, .W = p.W, .H = p.H};
      c.back = {.sheet = &all, .left = 0, .W = p.W, .H = p.H};
      // Counts, seeds, keep-outs and the order of the two calls repeat those of the confetti
      // design. A change there has to be made here too, or the lists no longer match.
      c.confetti(c.front, 55, 5, {0.14, 0.08, 0.86, 0.92});
      c.confetti(c.back, 40, 11, {0.2, 0.4, 0.8, 0.6});

      std::vector<album::Area> lines;
      for (const album::TextBox& t : d.sheet().texts) {
        const double w = linesWide(testing::em(), t.font, t.text, t.size, t.spacing);
        lines.push_back({t.area.x + (t.area.width - w) / 2, t.area.y, w, t.area.height});
      }
      // The same rule as in the design: the distance from the disc's centre to the nearest point
      // of the line, with touching counted as a hit.
      auto onWords = [&](const album::Block& b) {
        const double r = b.area.width / 2, cx = b.area.x + r, cy = b.area.y + r;
        return std::any_of(lines.begin(), lines.end(), [&](const album::Area& l) {
          const double dx = std::max({l.x - cx, 0.0, cx - l.x - l.width});
          const double dy = std::max({l.y - cy, 0.0, cy - l.y - l.height});
          return dx * dx + dy * dy <= r * r;
        });
      };
      std::vector<album::Block> kept;
      for (const album::Block& b : all.blocks) {
        if (!onWords(b)) kept.push_back(b);
      }
      // The lists must match in order, place and colour, which also proves that the design lays no
      // other blocks.
      EXPECT_EQ(std::vector<album::Block>(d.sheet().blocks.begin(), d.sheet().blocks.end()), kept);
      // Of 95 pieces more than 60 must be left, so a rule that threw away most of the scatter
      // would not pass.
      EXPECT_GT(kept.size(), 60u);
    }
  }
}

// Digits win wherever they stand in the title, so "élodie & 7 friends" gives "7" and not its first
// letter. An empty title gives "O", and the front still has three texts, so the names line is
// filled in that case too.
TEST(BirthdayCovers, TheBigNumberIsCutFromTheFirstPhoto) {
  struct {
    std::string title;
    std::string number;
  } cases[] = {{"Sam 30", "30"}, {"Sam", "S"}, {"", "O"}, {"élodie & 7 friends", "7"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    designedCover d;
    // The picks start with 3, so photo 3 in the letters shows that the first pick is used and not
    // the first photo of the book.
    ASSERT_TRUE(d.design("bignumber", c.title, "14 June 2025", {3, 1}));
    // The picture lives inside the letters, so there must be no photo box on either page.
    EXPECT_TRUE(d.sheet().boxes.empty());
    const auto front = d.texts(true);
    ASSERT_EQ(front.size(), 3u);
    EXPECT_EQ(front[0].text, c.number);
    EXPECT_EQ(front[0].font, "Outfit");
    ASSERT_TRUE(front[0].photo.has_value());
    EXPECT_EQ(front[0].photo->photoId, 3);
    const auto back = d.texts(false);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].text, c.number);
    EXPECT_FALSE(back[0].photo.has_value());
    EXPECT_EQ(back[0].colour, d.inks().ink);
  }
}

TEST(BirthdayCovers, ConfettiIsTheSameEveryTimeAndLiesBeneathThePhoto) {
  designedCover once, twice;
  ASSERT_TRUE(once.design("confetti"));
  ASSERT_TRUE(twice.design("confetti"));
  const auto& blocks = once.sheet().blocks;
  // 55 pieces on the front and 40 on the back, but for those on the words.
  ASSERT_GT(blocks.size(), 80u);
  // 95 is the full scatter of 55 and 40; the words may only take pieces away.
  ASSERT_LE(blocks.size(), 95u);
  EXPECT_EQ(blocks, twice.sheet().blocks);
  const coverInks k = once.inks();
  size_t front = 0;
  for (const album::Block& b : blocks) {
    EXPECT_TRUE(b.round);
    // The pieces stay beneath the photo as long as this flag is off.
    EXPECT_FALSE(b.over);
    EXPECT_TRUE(b.colour == k.deeper || b.colour == k.lighter || b.colour == k.accent || b.colour == k.ink);
    if (!once.onFront(b.area)) continue;
    ++front;
    // The front starts at once.W, so that width is taken off before the centre is turned into a
    // share of the page.
    const double x = (b.area.x + b.area.width / 2 - once.W) / once.W;
    const double y = (b.area.y + b.area.height / 2) / once.H;
    // Only centres are kept out, so a piece may reach into the middle by its radius, and a centre
    // exactly on the border is allowed.
    EXPECT_FALSE(0.14 < x && x < 0.86 && 0.08 < y && y < 0.92) << x << " " << y;
  }
  EXPECT_LE(front, 55u);
  EXPECT_GT(front, 45u);
  ASSERT_EQ(once.sheet().boxes.size(), 1u);
  EXPECT_EQ(once.sheet().boxes[0].mask, "circle");
  EXPECT_EQ(once.sheet().boxes[0].frame->borderColour, "#FFFFFF");
}

TEST(BirthdayCovers, TheSealsCarryTheNamesTheDateAndTheAge) {
  struct {
    std::string date;
    std::string ring;
  } cases[] = {{"14 June 2025", "SAM 30 • 14 JUNE 2025 •"}, {"", "SAM 30 •"}};  // trimmed as written
  for (const auto& c : cases) {
    designedCover d;
    ASSERT_TRUE(d.design("seal", "Sam 30", c.date));
    std::vector<album::TextBox> rings, ages;
    // Each seal writes two texts, and only the one round the edge has a curve, so this sorts the
    // words from the ages while keeping front before back.
    for (const album::TextBox& t : d.sheet().texts) (t.curve == "circle" ? rings : ages).push_back(t);
    ASSERT_EQ(rings.size(), 2u);
    for (const album::TextBox& r : rings) EXPECT_EQ(r.text, c.ring);
    ASSERT_EQ(ages.size(), 2u);
    // Front first; each age as large as its seal asks, the seal being 0.38 and 0.42 short sides.
    EXPECT_EQ(ages[0].text, "30");
    // The size in fiftieths is 50 × 0.38 / 4.2, about 4.52. A fiftieth of the 10 inch short side
    // is 0.2 inch, so the age is about 65.1 points. The back's seal of 0.42 gives exactly 5
    // fiftieths, or 72 points.
    EXPECT_NEAR(ages[0].size, 50 * 0.38 / 4.2 * 10 / 50 * 72, 1e-9);
    EXPECT_NEAR(ages[1].size, 5 * 10.0 / 50 * 72, 1e-9);
    // Each seal: a shadowed disc over the photo, and a ring of two discs sharing a part.
    ASSERT_EQ(d.sheet().blocks.size(), 6u);
    // Each seal lays three blocks, the disc and then the two of the ring, so blocks 0 to 2 are the
    // front's and 3 to 5 the back's.
    EXPECT_EQ(d.sheet().blocks[0].shadow, 0.4);
    EXPECT_TRUE(d.sheet().blocks[0].over);
    EXPECT_EQ(d.sheet().blocks[1].part, d.sheet().blocks[2].part);
    EXPECT_TRUE(d.onFront(d.sheet().blocks[0].area));
    EXPECT_FALSE(d.onFront(d.sheet().blocks[3].area));
  }
}

// The rules stand against the words as written: a name that wraps pushes them apart.
TEST(BirthdayCovers, BetweenFollowsTheHeightOfItsWords) {
  double gapShort = 0, gapLong = 0;
  // Each title is paired with the place its measured gap goes, so that the two can be compared
  // after the loop.
  for (const auto& [title, gapOut] : {std::pair{"Anna & Ben", &gapShort},
                                      std::pair{"Annabelle Marie & Benedict Paul", &gapLong}}) {
    designedCover d;
    ASSERT_TRUE(d.design("between", title));
    EXPECT_TRUE(d.sheet().boxes.empty());
    const auto front = d.texts(true);
    ASSERT_EQ(front.size(), 2u);
    // Box positions are in inches and the design works in page shares, so each is divided by the
    // height before it is checked.
    const double top = front[0].area.y / d.H;
    const double bottom = (front[0].area.y + front[0].area.height) / d.H;
    const auto blocks = d.blocks(true);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_NEAR(blocks[0].area.y / d.H, top - 0.15, 1e-9);
    EXPECT_NEAR(blocks[1].area.y / d.H, bottom + 0.03, 1e-9);
    // The date's box starts 0.19 below the names; its line sits centred in 0.06.
    EXPECT_GT(front[1].area.y / d.H, bottom + 0.19 - 1e-9);
    *gapOut = blocks[1].area.y - blocks[0].area.y;
    // Even the long name has to stay within the 0.18 high box it was given, from 0.35 to 0.53.
    EXPECT_GE(top, 0.35 - 1e-9);
    EXPECT_LE(bottom, 0.53 + 1e-9);
  }
  // The distance between the tops of the two rules is the height of the names plus 0.18 of the
  // page, so it grows only if the longer name takes more height.
  EXPECT_GT(gapLong, gapShort);
  designedCover gold;
  ASSERT_TRUE(gold.design("goldscript"));
  EXPECT_TRUE(gold.sheet().boxes.empty());
}

TEST(BirthdayCovers, LooksGoOnlyWhereTheEntrySaysSo) {
  designedCover neon;
  ASSERT_TRUE(neon.design("neon"));
  // Read after the design has run, since the inks follow from the colour the cover was drawn with.
  const std::string lighter = neon.inks().lighter;
  const std::vector<album::Echo> glow = {{.x = 0, .y = 0, .blur = 0.06, .colour = lighter},
                                         {.x = 0, .y = 0, .blur = 0.2, .colour = lighter},
                                         {.x = 0, .y = 0, .blur = 0.4, .colour = lighter}};
  int glowing = 0;
  for (const album::TextBox& t : neon.sheet().texts) {
    if (t.text == "14 JUNE 2025") {
      EXPECT_TRUE(t.echoes.empty());
    } else {
      EXPECT_EQ(t.echoes, glow) << t.text;
      ++glowing;
    }
  }
  // Counts the names on the front and on the back, so the loop cannot pass by finding no glowing
  // text at all.
  EXPECT_EQ(glowing, 2);

  designedCover outline;
  ASSERT_TRUE(outline.design("outline", "Sam 30"));
  const auto front = outline.texts(true);
  const auto back = outline.texts(false);
  ASSERT_FALSE(front.empty());
  ASSERT_FALSE(back.empty());
  EXPECT_EQ(front[0].text, "30");
  // On the front the digits go beneath the photo; on the back the same digits are hollow but not
  // sent under anything.
  EXPECT_TRUE(front[0].under);
  EXPECT_TRUE(front[0].hollow);
  EXPECT_EQ(back[0].text, "30");
  EXPECT_FALSE(back[0].under);
  EXPECT_TRUE(back[0].hollow);
  EXPECT_EQ(back[0].outline, 0.015);
  // Starts at 1 to skip the digits: the names and the date must not be caught by the look that was
  // meant for the number.
  for (size_t i = 1; i < front.size(); ++i) EXPECT_FALSE(front[i].under);

  designedCover gilded;
  ASSERT_TRUE(gilded.design("gilded"));
  for (const album::TextBox& t : gilded.sheet().texts) {
    // The date is told by its text, as it is the one line of this cover without foil.
    EXPECT_EQ(t.foil, t.text == "14 JUNE 2025" ? "" : "gold") << t.text;
  }
  designedCover split;
  ASSERT_TRUE(split.design("splitname"));
  for (const album::TextBox& t : split.texts(true)) EXPECT_EQ(t.blend, "difference") << t.text;
  // The back has no photo for the letters to cross, so its title is written without blending.
  for (const album::TextBox& t : split.texts(false)) EXPECT_EQ(t.blend, "") << t.text;
}

// One light and one dark colour make both branches of onWhite show: the light one would vanish on
// the card, so the ink is used, while the dark one can be written as it is.
TEST(BirthdayCovers, CandyWritesInAColourThatReadsOnItsWhiteCard) {
  struct {
    std::string colour;
    bool light;
  } cases[] = {{"#E8DDC7", true}, {"#283547", false}};
  for (const auto& c : cases) {
    designedCover d;
    ASSERT_TRUE(d.design("candy", "Anna & Ben", "14 June 2025", {0}, c.colour));
    const coverInks k = d.inks();
    const album::Spread& s = d.sheet();
    for (const album::TextBox& t : s.texts) EXPECT_EQ(t.colour, c.light ? k.ink : k.main) << c.colour;
    EXPECT_EQ(s.background, k.pale);
    ASSERT_TRUE(s.pattern.has_value());
    EXPECT_EQ(s.pattern->name, "stripes");
    EXPECT_EQ(s.pattern->colour, k.lighter);
    // Six fiftieths of the 10 inch short side, which is 1.2 inches.
    EXPECT_NEAR(s.pattern->size, 6 * 10.0 / 50, 1e-12);
    // The design draws nothing on the back, so it shows just the paper and its pattern.
    EXPECT_TRUE(d.texts(false).empty());
    EXPECT_TRUE(d.boxes(false).empty());
    EXPECT_TRUE(d.blocks(false).empty());
    EXPECT_TRUE(s.ornaments.empty());
  }
}

// Both designs ask for pick 1 while only one was given, and they show photo 4 twice instead of
// failing or leaving a gap. On "thennow" both copies are on the front, on "diagonal" one is on
// each page.
TEST(BirthdayCovers, OnePickIsShownWhereverASecondIsAskedFor) {
  for (std::string_view id : {"thennow", "diagonal"}) {
    designedCover d;
    ASSERT_TRUE(d.design(id, "Anna & Ben", "", {4}));
    EXPECT_EQ(d.photoIds(), (std::vector<int64_t>{4, 4})) << id;
  }
}

}  // namespace
}  // namespace covers

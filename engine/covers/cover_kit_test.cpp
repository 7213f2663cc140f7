/*
 * Checks the cover kit by drawing on small covers of known size and comparing the resulting spread
 * with numbers worked out by hand. Each test builds a kitCover, calls one or more kit methods on
 * its cover, and reads the boxes, blocks, ornaments or texts that landed in its sheet. Kit calls
 * take page fractions while the sheet holds inches across both pages, so a place on the front page
 * is expected 10 inches further right than the same place on the back. The later tests cover plain
 * values such as ring words, years, initials and reading colours, which need little or no drawing.
 */
#include "covers/cover_kit.h"

#include <gtest/gtest.h>

#include <cmath>

#include "covers/cover_designs.h"

namespace covers {
namespace {

// The covers hold its address, so it lives at namespace scope and outlasts each of them.
const emMeasurer em;
constexpr double kBleed = 0.125;
// In inches, like the bleed. The stack adds 0.03 to it, which gives the 0.28 inch margin the stack
// tests count with.
constexpr double kSafe = 0.25;

// A cover of two 10 × 8 inch pages (short side 8) drawing into its own spread, with photos 0 to
// 3 of aspect 1.5.
struct kitCover {
  // The cover and its two pages hold the addresses of sheet and photos, so a kitCover has to stay
  // where it was built. A copy would still draw into the sheet of the first one.
  album::Spread sheet;
  std::vector<photo::Photo> photos;
  cover c;

  // The default picks differ from their own positions, 0 giving photo 2 and 1 giving photo 0, so a
  // mix-up of pick number and photo id shows.
  explicit kitCover(std::vector<int64_t> picks = {2, 0}, double W = 10, double H = 8) {
    for (int64_t i = 0; i < 4; ++i) {
      photo::Photo p;
      p.ID = i;
      p.Aspect = 1.5;
      photos.push_back(p);
    }
    c.sheet = &sheet;
    c.W = W;
    c.H = H;
    c.bleed = kBleed;
    c.shortSide = std::min(W, H);
    c.wide = W / H;
    c.photos = &photos;
    // The front is the right-hand page of the spread, so its left edge lies one page width in. The
    // back starts at 0.
    c.front = {.sheet = &sheet, .left = W, .W = W, .H = H, .safe = kSafe, .m = &em};
    c.back = {.sheet = &sheet, .left = 0, .W = W, .H = H, .safe = kSafe, .m = &em};
    c.m = &em;
    c.k = inksFor("#283547");
    c.picks = std::move(picks);
    c.first = "Anna";
    c.second = "Ben";
    c.both = "Anna & Ben";
    c.named = c.both;
    c.date = "June 2024";
  }
};

// Areas are sums and products of fractions, so they are compared with a tiny tolerance and not for
// equality.
void expectArea(const album::Area& got, const album::Area& want) {
  EXPECT_NEAR(got.x, want.x, 1e-9);
  EXPECT_NEAR(got.y, want.y, 1e-9);
  EXPECT_NEAR(got.width, want.width, 1e-9);
  EXPECT_NEAR(got.height, want.height, 1e-9);
}

TEST(CoverKitPhotos, PicksBeyondTheLastGiveTheLast) {
  kitCover t({5, 7});
  // Each pair is the number asked for and the photo id expected. Numbers past the end give the
  // last pick and negative ones the first.
  const std::pair<int64_t, int64_t> picks[] = {{0, 5}, {1, 7}, {5, 7}, {-1, 5}};
  for (auto [n, want] : picks) EXPECT_EQ(t.c.pick(n), want) << n;
  EXPECT_TRUE(t.c.has(1));
  // There is no third pick, though pick(2) would still answer with the last one. A design that
  // must not repeat a photo has to ask has first.
  EXPECT_FALSE(t.c.has(2));
}

TEST(CoverKitPhotos, SquareIsCentredOnXWithItsTopAtY) {
  kitCover t;
  for (const coverPage* page : {&t.c.back, &t.c.front}) {
    const album::PhotoBox& b = t.c.square(*page, 0, 0.5, 0.1, 0.3);
    EXPECT_EQ(b.photoId, 2);
    // The size is a fraction of the short side: 0.3 × 8 = 2.4 inches. Centred on 0.5 of a 10 inch
    // page, the square starts at 5 - 1.2 = 3.8.
    expectArea(b.area, {page->left + 3.8, 0.8, 2.4, 2.4});
    EXPECT_NEAR(b.crop, 1 - 1 / 1.5, 1e-9);  // a square cut from a 3:2 photo
  }
  EXPECT_EQ(t.c.circle(t.c.front, 1, 0.5, 0.1, 0.3).mask, "circle");
  // Two squares and one circle.
  EXPECT_EQ(t.sheet.boxes.size(), 3u);
  expectArea(t.c.spreadPhoto().area, {0, 0, 20, 8});
}

TEST(CoverKitBlocks, OnlyTheSpreadsOuterEdgesRunIntoTheBleed) {
  // The expected areas are in spread inches. A full-width block on the back grows to the left
  // only, from 0 to -0.125, because its right edge is the fold. On the front it's the other way
  // round: it starts at 10 and is 10.125 wide. Top and bottom are outer edges on both pages, so a
  // block of full height gains the bleed twice.
  struct {
    const char* what;
    bool front;
    double x, y, w, h;
    album::Area want;
  } cases[] = {
      {"back, left to right", false, 0, 0.25, 1, 0.5, {-kBleed, 2, 10 + kBleed, 4}},
      {"front, left to right", true, 0, 0.25, 1, 0.5, {10, 2, 10 + kBleed, 4}},
      {"top to bottom", false, 0.2, 0, 0.5, 1, {2, -kBleed, 5, 8 + 2 * kBleed}},
      {"touching the top only", true, 0.2, 0, 0.5, 0.5, {12, -kBleed, 5, 4 + kBleed}},
      {"touching the bottom only", true, 0.2, 0.5, 0.5, 0.5, {12, 4, 5, 4 + kBleed}},
      {"a right edge computed a hair short of 1", true, 0.3, 0.25, 0.6999999999, 0.5,
       {13, 2, 6.999999999 + kBleed, 4}},
      {"inside the page", false, 0.2, 0.25, 0.5, 0.5, {2, 2, 5, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh cover for each case, so the block checked is the only one on its sheet.
    kitCover t;
    const album::Block& b = t.c.block(c.front ? t.c.front : t.c.back, "#FFFFFF", c.x, c.y, c.w, c.h);
    expectArea(b.area, c.want);
    EXPECT_EQ(b.colour, "#FFFFFF");
  }
}

TEST(CoverKitBlocks, RulesTakeTheirThicknessInFiftiethsOfTheShortSide) {
  kitCover t;
  // 1 fiftieth of 8 inches is 0.16 inch.
  const album::Block& a = t.c.across(t.c.front, "#000000", 0.1, 0.5, 0.8, 1, 0.4);
  expectArea(a.area, {11, 4, 8, 0.16});
  EXPECT_EQ(a.opacity, 0.4);
  // A rule down the page is centred on its x, so it starts half its thickness to the left of 5.
  // The rule across above has its top edge at y instead.
  const album::Block& d = t.c.down(t.c.back, "#000000", 0.5, 0.1, 0.8, 1, 0.5);
  expectArea(d.area, {5 - 0.08, 0.8, 0.16, 6.4});
}

TEST(CoverKitBlocks, AnOutlineKeepsItsLeftAndTopRulesOutOfTheBleed) {
  kitCover t;
  album::Block earlier;
  // A part number already on the sheet. The outline must take the next one, 4, for all of its four
  // rules.
  earlier.part = 3;
  t.sheet.blocks.push_back(earlier);
  const double s = 0.16;  // thickness 1
  t.c.box(t.c.back, "#111111", 0, 0, 0.5, 1, 1, 0.7);
  ASSERT_EQ(t.sheet.blocks.size(), 5u);
  // Top, bottom, left, right: the bottom and the side rules still run down into the bleed.
  expectArea(t.sheet.blocks[1].area, {0, 0, 5, s});
  expectArea(t.sheet.blocks[2].area, {0, 8 - s, 5, s + kBleed});
  expectArea(t.sheet.blocks[3].area, {0, 0, s, 8 + kBleed});
  expectArea(t.sheet.blocks[4].area, {5 - s, 0, s, 8 + kBleed});
  for (size_t i = 1; i < 5; ++i) {
    EXPECT_EQ(t.sheet.blocks[i].part, 4) << i;
    EXPECT_EQ(t.sheet.blocks[i].opacity, 0.7) << i;
  }

  kitCover right;
  // This box touches the page's right edge only. Its top rule and its right rule both run on into
  // the bleed there, and with an empty sheet the part numbers start at 1.
  right.c.box(right.c.front, "#111111", 0.5, 0.25, 0.5, 0.5, 1, 1);
  ASSERT_EQ(right.sheet.blocks.size(), 4u);
  expectArea(right.sheet.blocks[0].area, {15, 2, 5 + kBleed, s});
  expectArea(right.sheet.blocks[3].area, {20 - s, 2, s + kBleed, 4});
  EXPECT_EQ(right.sheet.blocks[0].part, 1);
}

TEST(CoverKitBlocks, ARingIsTwoDiscsOfOneNewPart) {
  kitCover t;
  album::Ornament o;
  // Ornaments count too when a new part number is taken: no block has one yet, but the rings must
  // still come after 6.
  o.part = 6;
  t.sheet.ornaments.push_back(o);
  // The size 0.5 is half the short side, so the outer disc is 4 inches across and starts 2 inches
  // left of the front page's middle at 15.
  t.c.ringLine(t.c.front, "#AA0000", "#FFFFFF", 0.5, 0.5, 0.5, 0.5, 0.9);
  ASSERT_EQ(t.sheet.blocks.size(), 2u);
  const album::Block& outer = t.sheet.blocks[0];
  const album::Block& inner = t.sheet.blocks[1];
  expectArea(outer.area, {13, 2, 4, 4});
  expectArea(inner.area, {13.08, 2.08, 3.84, 3.84});  // 0.5 fiftieths (0.08 inch) each side
  EXPECT_TRUE(outer.round && inner.round && outer.over && inner.over);
  EXPECT_EQ(outer.opacity, 0.9);
  EXPECT_EQ(inner.opacity, 0);
  EXPECT_EQ(outer.part, 7);
  EXPECT_EQ(inner.part, 7);
}

TEST(CoverKitBlocks, ConfettiIsTheSameEveryTimeAndStaysInItsColours) {
  kitCover one, two;
  one.c.confetti(one.c.front, 40, 7, {0.3, 0.3, 0.7, 0.7});
  two.c.confetti(two.c.front, 40, 7, {0.3, 0.3, 0.7, 0.7});
  ASSERT_EQ(one.sheet.blocks.size(), 40u);
  EXPECT_EQ(one.sheet.blocks, two.sheet.blocks);
  const auto& k = one.c.k;
  for (const album::Block& b : one.sheet.blocks) {
    EXPECT_TRUE(b.round);
    EXPECT_FALSE(b.over);
    EXPECT_TRUE(b.colour == k.deeper || b.colour == k.lighter || b.colour == k.accent || b.colour == k.ink);
    // Turns the dot's centre back into page fractions, taking off the 10 inches by which the front
    // page is set in.
    const double cx = (b.area.x + b.area.width / 2 - 10) / 10, cy = (b.area.y + b.area.height / 2) / 8;
    // Only centres are kept out of the clear area. A dot may still reach into it by up to its own
    // radius.
    EXPECT_FALSE(0.3 < cx && cx < 0.7 && 0.3 < cy && cy < 0.7) << cx << ", " << cy;
    // (1.8 × draw + 0.7) fiftieths of 8 inches.
    EXPECT_GE(b.area.width, 0.7 * 0.16 - 1e-12);
    EXPECT_LE(b.area.width, 2.5 * 0.16 + 1e-12);
  }

  // The first dot of a large seed, where state × 9301 passes 32 bits: centre (1.8459, 6.8686) of
  // the back page, 0.3284 inch across, in the third colour.
  kitCover first;
  first.c.confetti(first.c.back, 1, 233279);
  ASSERT_EQ(first.sheet.blocks.size(), 1u);
  const album::Block& dot = first.sheet.blocks[0];
  EXPECT_NEAR(dot.area.x + dot.area.width / 2, 1.845925925925926, 1e-9);
  EXPECT_NEAR(dot.area.y + dot.area.height / 2, 6.8685761316872425, 1e-9);
  // Divided by 0.16 this is 2.052 fiftieths, which the formula above gives for a draw of about
  // 0.7512.
  EXPECT_NEAR(dot.area.width, 0.328358024691358, 1e-9);
  EXPECT_EQ(dot.colour, first.c.k.accent);

  // An avoid box over the whole page keeps every dot where its last redraw put it.
  kitCover big, again;
  // No place can satisfy this clear area, so this also shows that the redraws come to an end.
  big.c.confetti(big.c.back, 5, 233279, {0, 0, 1, 1});
  again.c.confetti(again.c.back, 5, 233279, {0, 0, 1, 1});
  EXPECT_EQ(big.sheet.blocks, again.sheet.blocks);
  for (const album::Block& b : big.sheet.blocks) EXPECT_TRUE(b.area.x > -1e-9 && b.area.x < 10) << b.area.x;
}

// A scatter is worked out once per count, seed and clear area: drawn again after many others, on
// a page of another size too, it falls at the same page fractions and sizes with the page.
TEST(CoverKitBlocks, AScatterDrawnAgainAfterOthersFallsWhereItFellFirst) {
  const std::vector<double> clear = {0.3, 0.3, 0.7, 0.7};
  kitCover first;
  first.c.confetti(first.c.front, 30, 7, clear);
  // Other scatters between: the same count and seed with another clear area or none, and more
  // than the few that are kept.
  kitCover other, none;
  // Count and seed are the same as in the first scatter, so only the clear area can tell them
  // apart.
  other.c.confetti(other.c.front, 30, 7, {0.1, 0.1, 0.5, 0.5});
  none.c.confetti(none.c.front, 30, 7);
  EXPECT_NE(other.sheet.blocks, first.sheet.blocks);
  EXPECT_NE(none.sheet.blocks, first.sheet.blocks);
  // Forty different seeds, to push the first scatter out of whatever is kept.
  for (int64_t seed = 100; seed < 140; ++seed) {
    kitCover between;
    between.c.confetti(between.c.back, 5, seed);
  }
  kitCover again;
  again.c.confetti(again.c.front, 30, 7, clear);
  EXPECT_EQ(again.sheet.blocks, first.sheet.blocks);

  // Both the shape and the size of the page change, so the width, the height and the short side
  // each have to be scaled by their own ratio.
  kitCover taller({2, 0}, 6, 9);  // short side 6 instead of 8
  taller.c.confetti(taller.c.front, 30, 7, clear);
  ASSERT_EQ(taller.sheet.blocks.size(), first.sheet.blocks.size());
  for (size_t i = 0; i < first.sheet.blocks.size(); ++i) {
    const album::Area& a = first.sheet.blocks[i].area;
    const album::Area& b = taller.sheet.blocks[i].area;
    // Each centre is taken back to fractions of its own page: the front starts at 6 on the smaller
    // cover and at 10 on the other.
    EXPECT_NEAR((b.x + b.width / 2 - 6) / 6, (a.x + a.width / 2 - 10) / 10, 1e-12) << i;
    EXPECT_NEAR((b.y + b.height / 2) / 9, (a.y + a.height / 2) / 8, 1e-12) << i;
    // Dot sizes follow the short side, 6 against 8 inches, and not the width or height alone.
    EXPECT_NEAR(b.width / 6, a.width / 8, 1e-12) << i;
    EXPECT_EQ(taller.sheet.blocks[i].colour, first.sheet.blocks[i].colour) << i;
  }
}

TEST(CoverKitPaper, ABackdropFollowsTheRulesOfEveryBackdrop) {
  kitCover t;
  // Texture and pattern are set first, so the checks below show that a backdrop clears them both.
  t.c.texture("linen", 0.3);
  t.sheet.pattern = album::Pattern{};
  ASSERT_TRUE(t.c.backdrop(0, "left", 0.6));
  ASSERT_TRUE(t.sheet.backdrop.has_value());
  EXPECT_EQ(t.sheet.backdrop->photoId, 2);
  EXPECT_EQ(t.sheet.backdrop->page, "left");
  EXPECT_EQ(t.sheet.backdrop->blur, 0.6);
  EXPECT_FALSE(t.sheet.texture.has_value());
  EXPECT_FALSE(t.sheet.pattern.has_value());
  // A page name that isn't known falls back to the whole spread, and a blur of 3 is held to 1.
  ASSERT_TRUE(t.c.backdrop(1, "middle", 3));
  EXPECT_EQ(t.sheet.backdrop->page, "spread");
  EXPECT_EQ(t.sheet.backdrop->blur, 1);

  // Photo 9 isn't among photos 0 to 3, so the call must report failure and leave the sheet without
  // a backdrop.
  kitCover stray({9});
  EXPECT_FALSE(stray.c.backdrop(0, "left", 0.6));
  EXPECT_FALSE(stray.sheet.backdrop.has_value());
}

TEST(CoverKitOrnaments, ADrawingSitsAtItsFractionsFullyOpaque) {
  kitCover t;
  const album::Ornament& o = t.c.drawing(t.c.front, "string", "#123456", 0.1, 0.2, 0.3, 0.4);
  EXPECT_EQ(o.name, "string");
  expectArea(o.area, {11, 1.6, 3, 3.2});
  EXPECT_EQ(o.opacity, 1);
}

// ---- words ----

TEST(CoverKitWords, PresetsAndModifiers) {
  kitCover t;
  const words caps = t.c.caps("Anna & Ben", 1.5);
  EXPECT_EQ(caps.text, "ANNA & BEN");
  EXPECT_EQ(caps.font, "Poppins Light");
  EXPECT_EQ(caps.colour, t.c.k.ink);
  EXPECT_EQ(caps.spacing, 0.28);
  EXPECT_EQ(caps.lines, 0);
  // The script preset changes the case of its text: all capitals come back as a capital and small
  // letters.
  EXPECT_EQ(t.c.script("ANNA", 4).text, "Anna");
  EXPECT_EQ(t.c.serif("x", 4).lines, 2);
  EXPECT_EQ(t.c.bold("x", 4).font, "Outfit");

  // Read from the inside out: the text is raised to capitals first, and each outer call changes
  // one more field of the same words.
  const words w = turned(lines(gap(spaced(in(upper(t.c.serif("anna", 3)), "#FF0000"), 0.1), 2), 3), -6);
  EXPECT_EQ(w.text, "ANNA");
  EXPECT_EQ(w.colour, "#FF0000");
  EXPECT_EQ(w.spacing, 0.1);
  EXPECT_EQ(w.before, 2);
  EXPECT_EQ(w.lines, 3);
  EXPECT_EQ(w.turn, -6);
  EXPECT_EQ(oneLine(w).lines, 1);
}

TEST(CoverKitWords, LooksRunInTheOrderTheyWereGiven) {
  kitCover t;
  // The outline and foil set separate fields, so both must survive the chaining. Presets and
  // modifiers only collect the looks; they run when the stack has written the box.
  words w = styled(styled(t.c.serif("Anna", 5), outlined("#FFFFFF", 0.015)), foiled());
  w = styled(w, echoed({album::Echo{.x = 0.02, .y = 0.02, .blur = 0, .colour = "#000000"}}));
  w = styled(w, t.c.photoLetters(1));
  t.c.centred(t.c.front, 0.1, 0.1, 0.8, 0.5, {w});
  ASSERT_EQ(t.sheet.texts.size(), 1u);
  const album::TextBox& box = t.sheet.texts[0];
  EXPECT_TRUE(box.hollow);
  EXPECT_EQ(box.outline, 0.015);
  EXPECT_EQ(box.colour, "#FFFFFF");
  EXPECT_EQ(box.outlineColour, "#FFFFFF");
  EXPECT_EQ(box.foil, "gold");
  ASSERT_EQ(box.echoes.size(), 1u);
  ASSERT_TRUE(box.photo.has_value());
  // Pick 1 of the default picks {2, 0} is photo 0.
  EXPECT_EQ(box.photo->photoId, 0);
  EXPECT_EQ(box.role, "design");
}

TEST(CoverKitStack, ABoxInsideTheMarginBandWritesNothing) {
  kitCover t;
  const std::vector<words> one = {t.c.serif("Anna", 5)};
  // The margin is 0.28 inch: 0.028 of the width, 0.035 of the height.
  EXPECT_EQ(t.c.stack(t.c.front, "center", one, 0, 0.2, 0.02, 0.5, 0.5), (stackSpan{0.2, 0.2}));
  // The room would start at 0.97, but the bottom margin already starts at 1 - 0.035 = 0.965.
  // Nothing fits, and the span comes back as the y asked for, twice.
  EXPECT_EQ(t.c.stack(t.c.front, "center", one, 0.2, 0.97, 0.5, 0.03, 0.5), (stackSpan{0.97, 0.97}));
  EXPECT_TRUE(t.sheet.texts.empty());

  // Only blank lines: the point valign of the way down the room, twice.
  const stackSpan blank =
      t.c.stack(t.c.front, "center", {t.c.serif("  ", 5), t.c.caps("", 1)}, 0.1, 0.2, 0.8, 0.4, 0.25);
  // 0.2 + 0.25 × 0.4 = 0.3. With no lines kept the height is 0, so the start and the end fall
  // together.
  EXPECT_NEAR(blank.top, 0.3, 1e-12);
  EXPECT_EQ(blank.top, blank.bottom);
  EXPECT_TRUE(t.sheet.texts.empty());
}

TEST(CoverKitStack, LinesShrinkTogetherUntilTheyFitTheRoom) {
  kitCover t;
  // Room 0.8 × 0.2 of a 10 × 8 page: 8 × 1.6 inches. At their wanted sizes the lines are far too tall.
  const std::vector<words> entries = {t.c.serif("A rather long title for a small box", 9),
                                      gap(t.c.caps("June 2024", 4), 2)};
  const stackSpan span = t.c.centred(t.c.front, 0.1, 0.4, 0.8, 0.2, entries);
  ASSERT_EQ(t.sheet.texts.size(), 2u);
  // The stack accepts being 0.1 % taller than its room, and the test allows the same.
  EXPECT_LE((span.bottom - span.top) * 8, 1.6 * 1.001 + 1e-9);
  EXPECT_GE(span.top, 0.4 - 0.001);
  EXPECT_LE(span.bottom, 0.6 + 0.001);
  // The size asked for, in points: 9 fiftieths of 8 inches is 1.44 inches, or 103.68 points.
  EXPECT_LT(t.sheet.texts[0].size, 9 * 0.16 * 72);
  EXPECT_LT(t.sheet.texts[1].size, 4 * 0.16 * 72);
  // The space before the date shrank with the words.
  const double between = t.sheet.texts[1].area.y - (t.sheet.texts[0].area.y + t.sheet.texts[0].area.height);
  // Both bounds matter: the space must not vanish, and it must be less than the 0.32 inch asked
  // for.
  EXPECT_GT(between, 0);
  EXPECT_LT(between, 2 * 0.16);
  for (const album::TextBox& box : t.sheet.texts) {
    // Lines that aren't turned keep the full width of the room, however small their letters get.
    EXPECT_NEAR(box.area.x, 11, 1e-9);
    EXPECT_NEAR(box.area.width, 8, 1e-9);
  }
}

TEST(CoverKitStack, ATurnedLineIsNarrowedToItsWidestLineAndCentred) {
  kitCover t;
  t.c.stack(t.c.back, "left", {turned(t.c.caps("Hi", 2), -6)}, 0.1, 0.1, 0.8, 0.8, 0);
  ASSERT_EQ(t.sheet.texts.size(), 1u);
  const album::TextBox& box = t.sheet.texts[0];
  // Follows the stack's own sum: the widest line at the final size, with the spacing of the caps
  // preset, divided by 0.95.
  const double wide = linesWide(em, box.font, box.text, box.size, 0.28) / 0.95;
  EXPECT_NEAR(box.area.width, wide, 1e-9);
  EXPECT_NEAR(box.area.x + box.area.width / 2, 5, 1e-9);
  EXPECT_EQ(box.rotate, -6);
  // The alignment is passed on unchanged. It's the narrowed box that is centred on the page, not
  // the words in it.
  EXPECT_EQ(box.align, "left");
  EXPECT_NEAR(box.area.y, 0.8, 1e-9);  // valign 0: at the room's top
}

TEST(CoverKitStack, TheBackTitleDropsAnEmptyDate) {
  kitCover with;
  with.c.backTitle(with.c.caps(with.c.both, 1));
  ASSERT_EQ(with.sheet.texts.size(), 2u);
  EXPECT_EQ(with.sheet.texts[1].text, "JUNE 2024");
  // The back page ends at 10, so the date hasn't slipped onto the front.
  EXPECT_LT(with.sheet.texts[1].area.x, 10);

  kitCover without;
  // An empty date must not leave a blank second line, which would also push the title off its
  // middle.
  without.c.date = "";
  without.c.backTitle(without.c.caps(without.c.both, 1));
  ASSERT_EQ(without.sheet.texts.size(), 1u);
  EXPECT_EQ(without.sheet.texts[0].text, "ANNA & BEN");
}

TEST(CoverKitWords, WordsRoundACircleFillAtMostMostOfItsRound) {
  kitCover t;
  const std::string text = t.c.ringWords(3);
  album::TextBox* box = t.c.ringOf(t.c.front, text, "#000000", 0.5, 0.5, 0.5, 2, 0.1);
  ASSERT_NE(box, nullptr);
  expectArea(box->area, {13, 2, 4, 4});
  EXPECT_EQ(box->curve, "circle");
  // The same radius as in ringOf, worked out from the size it finally wrote. This holds the limit
  // for the letters as drawn and not just for the size tried first.
  const double r = std::max(0.1, 2 - 0.78 * box->size / 72);
  EXPECT_LE(lineInches(em, "Poppins Light", text, box->size, 0.1), 2 * 3.14159265358979 * r * 0.92 + 1e-9);
  // A blank text writes no box, and the null result tells the caller there's nothing to style.
  EXPECT_EQ(t.c.ringOf(t.c.front, " ", "#000000", 0.5, 0.5, 0.5, 2, 0.1), nullptr);
}

// A count below 1 acts as 1, and an empty date drops out together with its dot. The closing dot
// stays, so the words join up where the circle meets itself.
TEST(CoverKitValues, RingWords) {
  struct {
    std::string both, date;
    int n;
    std::string want;
  } cases[] = {
      {"Anna & Ben", "June 2024", 1, "ANNA & BEN • JUNE 2024 • "},
      {"Anna & Ben", "June 2024", 0, "ANNA & BEN • JUNE 2024 • "},
      {"Anna & Ben", "", 2, "ANNA & BEN • ANNA & BEN • "},
      {"Zoë", "", -3, "ZOË • "},
  };
  for (const auto& c : cases) {
    kitCover t;
    t.c.both = c.both;
    t.c.date = c.date;
    EXPECT_EQ(t.c.ringWords(c.n), c.want) << c.both << " " << c.n;
  }
}

TEST(CoverKitValues, LettersYearsAndNumbers) {
  // The first letter may be a digit, but spaces and marks before it are skipped: "(1999)" gives 1.
  // The year wants a whole word of digits, so "x2024" has none, and a closing "24" is read as 2024
  // while the 12 of "12 May 2024" is passed over. The last column puts each character on its own
  // line, dropping spaces and keeping marks.
  struct {
    std::string_view text;
    std::string firstLetter, dateYear, letters;
  } cases[] = {
      {"  42 years", "4", "", "4\n2\nY\nE\nA\nR\nS"},
      {"-", "", "", "-"},
      {"Anna Lee", "A", "", "A\nN\nN\nA\nL\nE\nE"},
      {"12 May 2024", "1", "2024", "1\n2\nM\nA\nY\n2\n0\n2\n4"},
      {"3 June 24", "3", "2024", "3\nJ\nU\nN\nE\n2\n4"},
      {"soon", "S", "", "S\nO\nO\nN"},
      {"x2024", "X", "", "X\n2\n0\n2\n4"},  // no whole word
      {"(1999)", "1", "1999", "(\n1\n9\n9\n9\n)"},
      {"élan", "É", "", "É\nL\nA\nN"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(firstLetter(c.text), c.firstLetter);
    EXPECT_EQ(dateYear(c.text), c.dateYear);
    EXPECT_EQ(letters(c.text), c.letters);
  }
}

TEST(CoverKitValues, CoverWordsFromTheNamesAndDate) {
  // The number falls back to the first letter when the names hold no digits, so "Mia 30" gives 30
  // and "Mia & Leo" gives M. With one name the initials are a single letter and letter(1) is
  // empty. A date without a year leaves both year forms empty.
  struct {
    std::string both, first, second, date;
    std::string number, letter0, letter1, initials, year, shortYear;
  } cases[] = {
      {"Mia 30", "Mia 30", "", "12 May 2024", "30", "M", "", "M", "2024", "24"},
      {"Mia & Leo", "Mia", "Leo", "3 June 24", "M", "M", "L", "M & L", "2024", "24"},
      {"Our & Story", "Our", "Story", "soon", "O", "O", "S", "O & S", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.both);
    kitCover t;
    t.c.both = c.both;
    t.c.first = c.first;
    t.c.second = c.second;
    t.c.date = c.date;
    EXPECT_EQ(t.c.number(), c.number);
    EXPECT_EQ(t.c.letter(0), c.letter0);
    EXPECT_EQ(t.c.letter(1), c.letter1);
    EXPECT_EQ(t.c.initialsOr(), c.initials);
    EXPECT_EQ(t.c.year(), c.year);
    EXPECT_EQ(t.c.shortYear(), c.shortYear);
  }
}

TEST(CoverKitValues, ReadingColours) {
  kitCover dark;
  // A dark main colour can be read on white as it is. A light one, as below, gives way to its ink.
  EXPECT_EQ(dark.c.onWhite(), "#283547");
  EXPECT_EQ(readOn("#283547"), mixHex("#283547", "#FFFFFF", 0.88));
  kitCover light;
  light.c.k = inksFor("#E8DDC7");
  EXPECT_EQ(light.c.onWhite(), light.c.k.ink);
  EXPECT_EQ(readOn("#E8DDC7"), mixHex("#E8DDC7", "#141414", 0.8));

  // Asked of many grounds in turn, more than are kept, each ground still gets its own colour.
  std::vector<std::string> grounds;
  // Twenty greys from nearly black to nearly white, so both the light and the dark rule are used.
  for (int i = 0; i < 20; ++i) grounds.push_back(mixHex("#101010", "#F0F0F0", i / 19.0));
  // The second pass asks for each ground again after all the others, when an answer kept for one
  // could wrongly be given for another.
  for (int pass = 0; pass < 2; ++pass) {
    for (const std::string& g : grounds) {
      EXPECT_EQ(readOn(g), lightHex(g) ? mixHex(g, "#141414", 0.8) : mixHex(g, "#FFFFFF", 0.88)) << g << " " << pass;
    }
  }
  EXPECT_EQ(readOn("#283547"), mixHex("#283547", "#FFFFFF", 0.88));
}

}  // namespace
}  // namespace covers

/*
 * Exercises the paper, look, part and effective-value methods on spreads, boxes and texts built in
 * memory, and the lookup of built-in patterns. Most cases set a few members, call one method and
 * compare the result with ==, often against an untouched base spread, so a change to an unrelated
 * member fails too. The table-driven loops name the failing row in their message, since the rows
 * share one expectation.
 */
#include <gtest/gtest.h>

#include "album/album.h"

namespace album {
namespace {

// The colour plays no part in grouping; it lets a test tell which blocks survived a removal.
Block block(int64_t part, bool held = false, std::string colour = "#111111") {
  Block b;
  b.colour = std::move(colour);
  b.part = part;
  b.held = held;
  return b;
}

Ornament ornament(std::string name, int64_t part, bool held = false) {
  Ornament o;
  o.name = std::move(name);
  o.part = part;
  o.held = held;
  return o;
}

TEST(SamePaper, ColoursAndDefaults) {
  struct Case {
    std::string sBack, sRight, pBack, pRight;
    bool same;
  };
  // An empty background counts as #FFFFFF and an empty right paper as the left colour, both
  // compared in upper case. In the fifth row the paper's right side resolves to #ABCDEF, which
  // differs from the spread's #123456.
  const Case cases[] = {
      {"", "", "#ffffff", "", true},
      {"#FFFFFF", "", "", "#FFFFFF", true},
      {"#abcdef", "", "#ABCDEF", "#abcdef", true},
      {"#abcdef", "#123456", "#ABCDEF", "#123456", true},
      {"#abcdef", "#123456", "#ABCDEF", "", false},
      {"", "", "#000000", "", false},
      {"#000000", "", "#000000", "#FFFFFF", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sBack + "/" + c.sRight + " vs " + c.pBack + "/" + c.pRight);
    Spread s;
    s.background = c.sBack;
    s.rightPaper = c.sRight;
    Paper p;
    p.background = c.pBack;
    p.rightPaper = c.pRight;
    EXPECT_EQ(SamePaper(s, p), c.same);
  }
}

TEST(SamePaper, PatternsAndTexturesInDepthBackdropsIgnored) {
  Spread s;
  s.pattern = Pattern{"dots", "#000000", 0.3, 1, ""};
  // Set on the spread alone: SamePaper does not compare backdrops, so the two still match.
  s.backdrop = Backdrop{4, "spread", 0.5, 0.3, 0.5, 0.5};
  Paper p;
  p.pattern = Pattern{"dots", "#000000", 0.3, 1, ""};
  EXPECT_TRUE(SamePaper(s, p));
  p.pattern->size = 1.5;
  EXPECT_FALSE(SamePaper(s, p));
  p.pattern.reset();
  EXPECT_FALSE(SamePaper(s, p));
  s.pattern.reset();
  s.texture = Texture{"linen", 0.4, ""};
  // Neither side has a pattern by now, so the texture alone makes the difference.
  EXPECT_FALSE(SamePaper(s, p));
  p.texture = Texture{"linen", 0.4, "left"};
  // The page a texture lies on is part of its equality: "left" against "" is another paper.
  EXPECT_FALSE(SamePaper(s, p));
  p.texture->page = "";
  EXPECT_TRUE(SamePaper(s, p));
}

TEST(PutPaper, KeepHoldsABackdropOnlyForPlainColours) {
  Spread base;
  base.backdrop = Backdrop{2, "left", 0.4, 0.2, 0.5, 0.5};
  base.pattern = Pattern{"dots", "#000000", 0.3, 1, ""};

  Spread s = base;
  Paper plain;
  plain.background = "#EEEEEE";
  s.PutPaper(plain, true);
  EXPECT_EQ(s.background, "#EEEEEE");
  // The paper's missing pattern is copied as well, so the dots go even though keep is true.
  EXPECT_FALSE(s.pattern.has_value());
  EXPECT_EQ(s.backdrop, base.backdrop);

  s = base;
  s.PutPaper(plain, false);
  EXPECT_FALSE(s.backdrop.has_value());

  s = base;
  Paper patterned;
  patterned.pattern = Pattern{"grid", "#333333", 0.2, 0.5, ""};
  // Here keep has no effect: the paper brings a pattern, so its own empty backdrop replaces the
  // old one.
  s.PutPaper(patterned, true);
  EXPECT_EQ(s.pattern, patterned.pattern);
  EXPECT_FALSE(s.backdrop.has_value());

  s = base;
  Paper grain;
  grain.texture = Texture{"kraft", 0.5, ""};
  // A grain with its own backdrop, which must win over the spread's photo 2 despite keep.
  grain.backdrop = Backdrop{7, "spread", 0.1, 0.1, 0.5, 0.5};
  s.PutPaper(grain, true);
  EXPECT_EQ(s.backdrop, grain.backdrop);
  EXPECT_EQ(s.texture, grain.texture);
}

TEST(PaperNow, IsACopy) {
  Spread s;
  s.background = "#101010";
  s.pattern = Pattern{"dots", "#000000", 0.3, 1, ""};
  Paper p = s.PaperNow();
  EXPECT_TRUE(SamePaper(s, p));
  // The pattern is held by value, so renaming it in the copy must not reach the spread.
  p.pattern->name = "grid";
  EXPECT_EQ(s.pattern->name, "dots");
  Spread t;
  t.PutPaper(s.PaperNow(), false);
  EXPECT_TRUE(SamePaper(t, s.PaperNow()));
}

TEST(Look, PutAndTakeTouchOnlyPaperAndDecorations) {
  Spread s;
  s.background = "#202020";
  s.blocks = {block(1)};
  s.ornaments = {ornament("fern", 1)};
  s.boxes = {PhotoBox{}};
  s.kind = "opening";
  Look l = s.LookNow();
  EXPECT_EQ(l.blocks.size(), 1u);
  Spread t;
  t.kind = "closing";
  // Kind, design and boxes are not look members; PutLook has to leave them as they were.
  t.design = "taped";
  t.PutLook(l);
  EXPECT_EQ(t.background, "#202020");
  EXPECT_EQ(t.blocks, s.blocks);
  EXPECT_EQ(t.ornaments, s.ornaments);
  EXPECT_TRUE(t.boxes.empty());
  EXPECT_EQ(t.kind, "closing");
  EXPECT_EQ(t.design, "taped");
}

TEST(UsablePages, ByKind) {
  // Kinds are compared exactly, so "Closing" with a capital falls through to both pages.
  const std::pair<std::string, std::string> cases[] = {
      {"", "both"}, {"cover", "both"}, {"opening", "right"}, {"closing", "left"}, {"Closing", "both"}};
  for (const auto& [kind, pages] : cases) {
    Spread s;
    s.kind = kind;
    EXPECT_EQ(s.UsablePages(), pages) << kind;
  }
}

TEST(NewPart, OneMoreThanTheLargest) {
  Spread s;
  // The search starts from 0 and adds one, so even an empty spread gives 1, and 0 stays free to
  // mean no part.
  EXPECT_EQ(s.NewPart(), 1);
  s.blocks = {block(0), block(2)};
  EXPECT_EQ(s.NewPart(), 3);
  // Blocks and ornaments share one numbering: the ornament's 5 beats the block's 2, giving 6.
  s.ornaments = {ornament("fern", 5)};
  EXPECT_EQ(s.NewPart(), 6);
}

TEST(RemovePart, HeldRefusedAndGroupsGoTogether) {
  Spread base;
  // Block 0 stands alone, block 1 is in part 3, block 2 is held and alone, and block 3 is held in
  // part 3. Ornaments 0 and 2 belong to part 3 as well.
  base.blocks = {block(0, false, "#000001"), block(3, false, "#000002"), block(0, true, "#000003"),
                 block(3, true, "#000004")};
  base.ornaments = {ornament("fern", 3), ornament("dove", 0), ornament("tag", 3)};

  // A held block refuses and leaves everything in place.
  Spread s = base;
  EXPECT_FALSE(s.RemovePart("block", 2));
  EXPECT_EQ(s, base);

  // A block without a part goes alone.
  s = base;
  // Block 2 also has part 0 but stays, because only parts above 0 are treated as a group.
  EXPECT_TRUE(s.RemovePart("block", 0));
  ASSERT_EQ(s.blocks.size(), 3u);
  EXPECT_EQ(s.blocks[0].colour, "#000002");
  EXPECT_EQ(s.ornaments, base.ornaments);

  // An ornament of part 3 takes every block and ornament of part 3, held ones included.
  s = base;
  // The held flag is checked only on the item named by the call, which is why held block 3 goes
  // along with its group.
  EXPECT_TRUE(s.RemovePart("ornament", 2));
  ASSERT_EQ(s.blocks.size(), 2u);
  EXPECT_EQ(s.blocks[0].colour, "#000001");
  EXPECT_EQ(s.blocks[1].colour, "#000003");
  ASSERT_EQ(s.ornaments.size(), 1u);
  EXPECT_EQ(s.ornaments[0].name, "dove");

  // Unknown kinds and indexes out of range change nothing.
  for (auto [kind, index] : {std::pair<const char*, int64_t>{"Block", 0}, {"blocks", 0}, {"block", 4},
                             {"block", -1}, {"ornament", 3}, {"", 0}}) {
    // Starts afresh each round, so a refusal that changed something cannot hide behind an earlier
    // one.
    s = base;
    EXPECT_FALSE(s.RemovePart(kind, index)) << kind << " " << index;
    EXPECT_EQ(s, base);
  }
}

TEST(BoxLook, NoneWithoutMaskFrameShadowOrTurn) {
  PhotoBox b;
  // A tone is not part of the box look, so it alone must not produce one.
  b.tone = "warm";
  EXPECT_FALSE(b.LookNow().has_value());
  // A negative turn counts too, since the check is for anything other than 0.
  b.rotate = -3;
  ASSERT_TRUE(b.LookNow().has_value());
  EXPECT_EQ(b.LookNow()->rotate, -3);
  b.rotate = 0;
  b.frame = BoxFrame{0.1, "#FFFFFF", 0.05};
  b.mask = "circle";
  b.shadow = 0.4;
  auto l = b.LookNow();
  ASSERT_TRUE(l.has_value());
  EXPECT_EQ(l->frame, b.frame);
  EXPECT_EQ(l->mask, "circle");
  EXPECT_EQ(l->shadow, 0.4);
}

TEST(EffectiveValues, ToneZoomStretchStrength) {
  PhotoBox b;
  EXPECT_EQ(b.ToneOf(), "");
  b.mono = true;
  EXPECT_EQ(b.ToneOf(), "mono");
  // Mono is still true here; a written tone takes precedence over it.
  b.tone = "sepia";
  EXPECT_EQ(b.ToneOf(), "sepia");

  // NaN is in the list because every ordered comparison with it is false; ZoomLevel must still
  // give 1.
  for (auto [zoom, level] : {std::pair{0.0, 1.0}, {0.5, 1.0}, {1.0, 1.0}, {2.5, 2.5},
                             {std::numeric_limits<double>::quiet_NaN(), 1.0}}) {
    b.zoom = zoom;
    EXPECT_EQ(b.ZoomLevel(), level) << zoom;
  }

  TextBox t;
  EXPECT_EQ(t.Stretched(), 1);
  t.stretch = -1;
  EXPECT_EQ(t.Stretched(), 1);
  t.stretch = 0.8;
  EXPECT_EQ(t.Stretched(), 0.8);

  // Opacities outside the range above 0 up to 1 draw at full strength, so 0 does not mean
  // invisible.
  for (auto [opacity, strength] : {std::pair{0.0, 1.0}, {1.2, 1.0}, {-0.3, 1.0}, {0.4, 0.4}, {1.0, 1.0}}) {
    Block bl;
    bl.opacity = opacity;
    Ornament o;
    o.opacity = opacity;
    EXPECT_EQ(bl.Strength(), strength) << opacity;
    EXPECT_EQ(o.Strength(), strength) << opacity;
  }
}

TEST(TextBox, LookCarriesTheStyleFields) {
  TextBox t;
  t.text = "Anna & Ben";
  t.font = "Great Vibes";
  t.size = 36;
  t.colour = "#222222";
  t.align = "center";
  t.italic = true;
  t.fill = "#FFFFFF";
  t.rotate = 4;
  t.fillShape = "pill";
  t.fillFit = "words";
  t.fillClear = 0.2;
  t.shadow = 0.3;
  t.outline = 1;
  t.outlineColour = "#000000";
  t.spacing = 0.05;
  TextLook l = t.Look();
  // The members are given by position, so this list has to follow the order in TextLook. The words
  // themselves are not part of the look.
  EXPECT_EQ(l, (TextLook{"Great Vibes", 36, "#222222", "center", false, true, "#FFFFFF", 4, "pill", "words", 0.2, 0.3,
                         1, "#000000", 0.05}));
}

TEST(PatternDesigns, TableAndLookup) {
  const auto& all = PatternDesigns();
  // The count and the first and last names pin the table's order; adding a design means updating
  // them.
  ASSERT_EQ(all.size(), 17u);
  EXPECT_EQ(all.front().name, "dots");
  EXPECT_EQ(all.back().name, "linen");
  auto d = PatternDesignNamed("big-dots");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->label, "Big dots");
  ASSERT_EQ(d->shapes.size(), 1u);
  EXPECT_EQ(d->shapes[0].r, 0.3);
  auto h = PatternDesignNamed("herringbone");
  ASSERT_TRUE(h);
  EXPECT_EQ(h->shapes.size(), 4u);
  // Names are matched exactly, so a capital letter finds nothing.
  EXPECT_EQ(PatternDesignNamed("Dots"), std::nullopt);
}

}  // namespace
}  // namespace album

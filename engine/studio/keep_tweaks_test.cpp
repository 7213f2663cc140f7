/*
 * Tests two steps of laying a new layout on a spread: withLayout, which gives a spread an option's
 * boxes and look, and keepTweaks, which carries work done by hand from the old boxes to the fresh
 * ones. Small builders make boxes, words and blocks, and designedSpread gathers them into a spread
 * that has something to lose on each count. The withLayout tests start mostly from that spread and
 * check what stays, what goes and what is remembered in `made`. The keepTweaks tests pass old
 * boxes beside fresh ones and compare the fresh ones afterwards, since that function changes its
 * first argument in place.
 */
#include "studio/edit/keep_tweaks.h"

#include <gtest/gtest.h>

#include "album/focus.h"
#include "studio/open_album_testing.h"

namespace studio {
namespace {

// A box at x on the left page, as the tests of the open album make them.
album::PhotoBox boxOf(int64_t id, double x = 1) { return albumtest::boxOf(id, x); }

// The role decides whose words these are: "design" marks words that came with a look, an empty
// role the user's own. The area is the same for every text, as the tests tell them apart by id.
album::TextBox textOf(int64_t id, std::string role, std::string words) {
  album::TextBox t;
  t.id = id;
  t.role = std::move(role);
  t.text = std::move(words);
  t.area = {2, 2, 3, 1};
  return t;
}

// The two flags mark different owners: `held` is a block that belongs to a print, `layout` a tile
// that belongs to the arrangement. With the area fixed, blocks made from equal arguments compare
// equal, which the whole-vector checks rely on.
album::Block blockOf(std::string colour, bool held = false, bool tile = false) {
  album::Block b;
  b.colour = std::move(colour);
  b.held = held;
  b.layout = tile;
  b.area = {0, 0, 4, 4};
  return b;
}

// A spread that wore a designed look: paper, a panel, a title tile, a held card, design words.
album::Spread designedSpread() {
  album::Spread s;
  s.layoutName = "Title grid";
  s.design = "titlegrid";
  s.background = "#112233";
  s.pattern = album::Pattern{"dots", "#FFFFFF", 0.5, 1, ""};
  // One block of each sort, in this order: a plain panel, a layout tile and a held card. Only the
  // panel should outlive a change to a plain option.
  s.blocks = {blockOf("#AA0000"), blockOf("#00AA00", false, true), blockOf("#FBFAF6", true)};
  album::Look made;
  made.background = "#112233";
  // The remembered look lists the panel and the tile but not the held card, because held blocks
  // are made from the prints.
  made.blocks = {blockOf("#AA0000"), blockOf("#00AA00", false, true)};
  s.made = made;
  // The design words stand between the user's two texts, so dropping them must also leave 2 and 7
  // in their order.
  s.texts = {textOf(2, "", "ours"), textOf(5, "design", "Anna"), textOf(7, "", "also ours")};
  s.slots = {album::Area{0, 0, 1, 1}};
  s.drawn = true;
  s.boxes.push_back(boxOf(0));
  return s;
}

// A plain option carries a background, a block and words here only to show that they are ignored.
// The spread keeps its own paper, pattern and panel, and loses the tile, the card, the design
// words, the slots and the drawn mark.
TEST(WithLayout, PlainOptionKeepsThePaperAndDropsTheArrangementsParts) {
  spread::Option plain;
  plain.Name = "Two across";
  plain.Style = "airy";
  plain.Background = "#FFFFFF";
  plain.Blocks = {blockOf("#123456")};
  plain.Texts = {textOf(1, "design", "never")};
  plain.Boxes = {boxOf(0, 2), boxOf(1, 13)};
  album::Spread got = withLayout(designedSpread(), plain);
  EXPECT_EQ(got.layoutName, "Two across");
  EXPECT_EQ(got.design, "");
  EXPECT_EQ(got.background, "#112233");
  EXPECT_TRUE(got.pattern.has_value());
  EXPECT_EQ(got.blocks, (std::vector<album::Block>{blockOf("#AA0000")}));
  ASSERT_TRUE(got.made);
  // The tile must leave the remembered look as well; otherwise the spread would differ from `made`
  // without anyone having edited it.
  EXPECT_EQ(got.made->blocks, (std::vector<album::Block>{blockOf("#AA0000")}));
  ASSERT_EQ(got.texts.size(), 2u);
  EXPECT_EQ(got.texts[0].id, 2);
  EXPECT_EQ(got.texts[1].id, 7);
  EXPECT_TRUE(got.slots.empty());
  EXPECT_FALSE(got.drawn);
  ASSERT_EQ(got.boxes.size(), 2u);
  EXPECT_EQ(got.boxes[1].area.x, 13);
}

// New words are numbered from the largest id still there once the old design words are gone. In
// the third case 3 and 9 come in, 9 leaves as a design text, and the two new ones get 4 and 5.
// With no texts at all the count starts at 1.
TEST(WithLayout, DesignedOptionBringsItsLookAndNumbersItsWordsAfterTheLargest) {
  struct {
    std::string name;
    std::vector<album::TextBox> texts;
    std::vector<int64_t> wantIDs;
  } cases[] = {
      {"user texts 2 and 7", {textOf(2, "", "a"), textOf(7, "", "b")}, {2, 7, 8, 9}},
      {"no texts", {}, {1, 2}},
      {"old design words leave first", {textOf(3, "", "a"), textOf(9, "design", "old")}, {3, 4, 5}},
  };
  spread::Option look;
  look.Name = "Taped prints";
  // The part after "design:" becomes the spread's design, here "taped"; "airy" in the test above
  // has no such prefix and leaves the design empty.
  look.Style = "design:taped";
  look.Background = "#F4EEE0";
  look.RightPaper = "#E0E8F4";
  look.Blocks = {blockOf("#C0FFEE")};
  album::Ornament heldPin, leaf;
  heldPin.name = "pin";
  // A held ornament in an option belongs to a print, so it must not reach `made`; only the leaf is
  // expected there.
  heldPin.held = true;
  leaf.name = "leaf";
  look.Ornaments = {leaf, heldPin};
  look.Texts = {textOf(0, "design", "Summer"), textOf(0, "design", "2024")};
  look.Boxes = {boxOf(0)};
  look.Boxes[0].card = true;
  for (const auto& c : cases) {
    album::Spread s = designedSpread();
    // Only the texts vary between the cases; the paper, pattern and blocks of the designed spread
    // are there to be replaced each time.
    s.texts = c.texts;
    album::Spread got = withLayout(s, look);
    std::vector<int64_t> ids;
    for (const auto& t : got.texts) ids.push_back(t.id);
    EXPECT_EQ(ids, c.wantIDs) << c.name;
    EXPECT_EQ(got.design, "taped") << c.name;
    EXPECT_EQ(got.background, "#F4EEE0") << c.name;
    EXPECT_EQ(got.rightPaper, "#E0E8F4") << c.name;
    EXPECT_FALSE(got.pattern) << c.name;
    // The card under the look's own block, the option's held pin made again from the prints.
    ASSERT_EQ(got.blocks.size(), 2u) << c.name;
    EXPECT_TRUE(got.blocks[0].held) << c.name;
    EXPECT_EQ(got.blocks[1].colour, "#C0FFEE") << c.name;
    ASSERT_TRUE(got.made) << c.name;
    EXPECT_FALSE(got.made->pattern) << c.name;
    EXPECT_EQ(got.made->blocks, got.blocks) << c.name;
    EXPECT_EQ(got.made->ornaments, std::vector<album::Ornament>{leaf}) << c.name;
  }
}

// Box 0 is plain and the other four get one trait each (mask, frame, shadow, turn), which shows
// that any one of them alone is enough for a box to remember its look.
TEST(WithLayout, OnlyBoxesWithALookRememberIt) {
  spread::Option o;
  o.Name = "Mixed";
  o.Boxes = {boxOf(0), boxOf(1), boxOf(2), boxOf(3), boxOf(4)};
  o.Boxes[1].mask = "circle";
  o.Boxes[2].frame = album::BoxFrame{0.2, "#FF0000", 0};
  o.Boxes[3].shadow = 0.3;
  o.Boxes[4].rotate = -2;
  album::Spread got = withLayout(album::Spread{}, o);
  EXPECT_FALSE(got.boxes[0].made);
  for (size_t i = 1; i < 5; ++i) {
    ASSERT_TRUE(got.boxes[i].made) << i;
    // The memory must equal the look at the moment of laying, so that a later difference can be
    // read as an edit by hand.
    EXPECT_EQ(*got.boxes[i].made, *got.boxes[i].LookNow()) << i;
  }
  // The spread's boxes are its own, not the option's.
  got.boxes[0].photoId = 99;
  EXPECT_EQ(o.Boxes[0].photoId, 0);
}

// Colour work and tilt travel in every case. The crop travels only when it was changed by hand,
// and the frame only when it differs from the one the last layout made.
TEST(KeepTweaks, CarriesTheHandWorkOfTheFirstBoxOfEachPhoto) {
  photo::Photo p;
  p.Width = 3000;
  p.Height = 2000;
  p.Aspect = 1.5;
  // Three photos, so ids 0 to 2 can be looked up and id 7 in the last case cannot.
  const std::vector<photo::Photo> photos(3, p);
  // The automatic focus is the baseline: an old crop close to it counts as untouched.
  auto [autoX, autoY] = album::FocusFor(1, p);
  // An old box as a layout left it: the automatic focus, no zoom.
  auto untouched = [&](int64_t id) {
    album::PhotoBox b = boxOf(id);
    b.focusX = autoX;
    b.focusY = autoY;
    return b;
  };
  // `red` and `wider` differ only in width, 0.2 against 0.3, which is enough to count as an edit.
  const album::BoxFrame red{0.2, "#FF0000", 0}, wider{0.3, "#FF0000", 0}, layoutFrame{0.1, "#000000", 0};

  // The crop cases stand on both sides of the tolerance: a focus 0.005 off with zoom 1.0005 is
  // taken as untouched, 0.02 off as moved. For photo 7 there is no photo to compute an automatic
  // focus from, so even zoom 2 stays behind while tone and tilt still travel.
  struct {
    std::string name;
    album::PhotoBox old;
    bool keepsCrop;
    std::optional<album::BoxFrame> wantFrame;
  } cases[] = {
      {"zoom 1.5", [&] { auto b = untouched(0); b.zoom = 1.5; b.focusX = 0.3; return b; }(), true, layoutFrame},
      {"zoom 1.0005 and focus 0.005 off",
       [&] { auto b = untouched(0); b.zoom = 1.0005; b.focusX = autoX + 0.005; return b; }(), false,
       layoutFrame},
      {"focus moved by hand", [&] { auto b = untouched(0); b.focusX = autoX + 0.02; return b; }(), true,
       layoutFrame},
      {"frame the layout set", [&] { auto b = untouched(0); b.frame = red; b.made = album::BoxLook{"", red, 0, 0}; return b; }(),
       false, layoutFrame},
      {"frame widened by hand", [&] { auto b = untouched(0); b.frame = wider; b.made = album::BoxLook{"", red, 0, 0}; return b; }(),
       false, wider},
      {"frame on a box with no made look", [&] { auto b = untouched(0); b.frame = red; return b; }(), false, red},
      {"made look without a frame", [&] { auto b = untouched(0); b.frame = red; b.made = album::BoxLook{"circle", {}, 0, 0}; return b; }(),
       false, red},
      {"photo outside the shoot", [&] { auto b = untouched(7); b.zoom = 2; return b; }(), false, layoutFrame},
  };
  for (auto& c : cases) {
    c.old.mono = true;
    c.old.tone = "warm";
    c.old.brightness = 0.2;
    c.old.tilt = 1.5;
    album::PhotoBox fresh = boxOf(c.old.photoId, 13);
    // The fresh box has a focus of its own, so the checks below can tell whether the layout's crop
    // or the old one won.
    fresh.focusX = 0.61;
    fresh.focusY = 0.39;
    fresh.frame = layoutFrame;
    std::vector<album::PhotoBox> boxes{fresh};
    keepTweaks(boxes, {c.old}, photos);
    const album::PhotoBox& got = boxes[0];
    EXPECT_TRUE(got.mono) << c.name;
    EXPECT_EQ(got.tone, "warm") << c.name;
    EXPECT_EQ(got.brightness, 0.2) << c.name;
    EXPECT_EQ(got.tilt, 1.5) << c.name;
    EXPECT_EQ(got.area.x, 13) << c.name;
    EXPECT_EQ(got.frame, c.wantFrame) << c.name;
    if (c.keepsCrop) {
      EXPECT_EQ(got.focusX, c.old.focusX) << c.name;
      EXPECT_EQ(got.zoom, c.old.zoom) << c.name;
    } else {
      EXPECT_EQ(got.focusX, 0.61) << c.name;
      EXPECT_EQ(got.focusY, 0.39) << c.name;
      // Zoom 0 is the fresh box's own value, left as it was; the old 1.0005 must not slip through.
      EXPECT_EQ(got.zoom, 0) << c.name;
    }
  }
}

TEST(KeepTweaks, FirstOldBoxWinsAndNewPhotosKeepTheLayoutsLook) {
  photo::Photo p;
  p.Aspect = 1.5;
  std::vector<photo::Photo> photos(3, p);
  // Photo 1 has two old boxes, and the first in the list, the warm one, decides. The stranger's
  // photo 2 is not in the new layout, so its box is passed over; photo 0 has no old box and keeps
  // the layout's tone.
  album::PhotoBox first = boxOf(1), second = boxOf(1, 13), stranger = boxOf(2, 7);
  first.tone = "warm";
  second.tone = "cold";
  std::vector<album::PhotoBox> fresh{boxOf(0), boxOf(1, 5)};
  fresh[0].tone = "layout";
  keepTweaks(fresh, {stranger, first, second}, photos);
  EXPECT_EQ(fresh[0].tone, "layout");
  EXPECT_EQ(fresh[1].tone, "warm");
}

}  // namespace
}  // namespace studio

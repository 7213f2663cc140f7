/*
 * Tests the arranging functions directly on a session, without requests. Tests that need a whole
 * album build one with sessionOf, call a single function, and read the result from the session's
 * design; the rest work on a lone spread or box. Expected crops follow from photoAt's photos being
 * 1.5 times as wide as high.
 */
#include <gtest/gtest.h>

#include "covers/cover_photos.h"
#include "studio/edit/arrangement.h"
#include "studio/edit/layout_choice.h"
#include "studio/edit/resized_copy.h"
#include "studio/open_album_testing.h"

namespace studio {
namespace {

using namespace albumtest;

// A session over an album of the given kinds, spread i holding `counts[i]` boxes of photos of
// its own.
session sessionOf(const std::vector<std::string>& kinds, const std::vector<int>& counts) {
  album::Album a;
  a.spec = *album::SpecFromSizeName("12x12", static_cast<int64_t>(kinds.size()));
  // Photo ids run on across spreads: counts of 2 and 3 give ids 0 and 1, then 2, 3 and 4. The
  // index into counts follows kinds, so counts must be at least as long.
  int64_t next = 0;
  for (size_t i = 0; i < kinds.size(); ++i) {
    album::Spread s;
    s.index = static_cast<int64_t>(i);
    s.kind = kinds[i];
    for (int k = 0; k < counts[i]; ++k, ++next) {
      a.photos.push_back(photoAt(next, "/shoot/IMG_" + std::to_string(next) + ".jpg"));
      // Boxes stand in a row 5 apart and 4 wide, which leaves a gap of 1 between neighbours.
      album::PhotoBox b = boxOf(next, 1 + 5.0 * k);
      b.area.width = 4;
      b.area.height = 4;
      s.boxes.push_back(b);
    }
    a.spreads.push_back(std::move(s));
  }
  session sess = freshSession();
  sess.startAlbum(a);
  return sess;
}

TEST(Arrangement, MixMakesEveryFourthFullSpreadFromTheSecondEdgeToEdge) {
  // Counted in order: 0 cover, 1 (2nd: edge), 2, 3 full, 4 (5th), 5 (6th: edge), 6, 7; opening,
  // closing and empty spreads are not counted.
  session sess = sessionOf({"cover", "", "opening", "", "", "", "", "", "", "closing", "", ""},
                           {2, 3, 1, 0, 2, 1, 2, 3, 2, 1, 4, 2});
  someEdgeToEdge(sess);
  std::vector<size_t> edge;
  for (size_t i = 0; i < sess.design->spreads.size(); ++i) {
    if (const auto& sp = sess.design->spreads[i].spacing) {
      edge.push_back(i);
      EXPECT_EQ(sp->left, kEdgeToEdge);
      EXPECT_EQ(sp->right, kEdgeToEdge);
    }
  }
  // By index, the spreads that count are 0, 1, 4, 5, 6, 7, 8, 10 and 11. The second is 1 and the
  // sixth is 7; the tenth is never reached.
  EXPECT_EQ(edge, (std::vector<size_t>{1, 7}));
  // A spread past its turn with more than three photos is passed over, and the next does not
  // take its turn.
  session crowded = sessionOf({"", "", ""}, {1, 4, 1});
  someEdgeToEdge(crowded);
  for (const auto& s : crowded.design->spreads) EXPECT_FALSE(s.spacing);
}

TEST(Arrangement, SpreadSpacingIsClampedAndEmptiesTheCache) {
  session sess = sessionOf({"", ""}, {2, 2});
  // Both caches are filled first, as otherwise finding them empty after the change would prove
  // nothing.
  optionsFor(sess, 0);
  sess.pageShuffles["x"] = {};
  // Margins are held to 0 to 2 and gaps to at most 1, so 3 becomes 2, -1 becomes 0 and 1.5 becomes
  // 1.
  album::Spacing asked{.left = {.margin = 3, .gap = 1.5}, .right = {.margin = -1, .gap = 0.2}};
  setSpreadSpacing(sess, 0, asked);
  const album::Spacing& got = *sess.design->spreads[0].spacing;
  EXPECT_EQ(got.left.margin, 2);
  EXPECT_EQ(got.left.gap, 1);
  EXPECT_EQ(got.right.margin, 0);
  EXPECT_TRUE(sess.options[0].empty());
  EXPECT_TRUE(sess.pageShuffles.empty());
  // A filled page has no margin, so the 0.5 asked for is dropped to 0 although it lies within the
  // range.
  setSpreadSpacing(sess, 1, album::Spacing{.left = {.margin = 0.5, .gap = 0.1, .fill = true}, .right = {}});
  EXPECT_EQ(sess.design->spreads[1].spacing->left.margin, 0);
  // No value takes the spread's own spacing away again, which differs from a spacing of zeros.
  setSpreadSpacing(sess, 1, std::nullopt);
  EXPECT_FALSE(sess.design->spreads[1].spacing);
}

TEST(Arrangement, FillingAPagePutsItsBoxesInTheirAreasAgain) {
  session sess = sessionOf({""}, {2});
  sess.design->spreads[0].boxes[0].zoom = 1.5;
  setSpreadSpacing(sess, 0, album::Spacing{.left = {.margin = 0, .gap = 0.1, .fill = true},
                                          .right = {.margin = 0.5, .gap = 0.1}});
  const auto& boxes = sess.design->spreads[0].boxes;
  const album::PhotoBox& left = boxes[0];
  EXPECT_EQ(left.zoom, 0);
  EXPECT_DOUBLE_EQ(left.shape, left.area.Aspect());
  // r compares the area's aspect with the photo's 1.5, and the crop is the share of the photo cut
  // off. A square area gives r = 0.667 and a crop of one third; an area of aspect 1.5 gives 0.
  const double r = left.area.Aspect() / 1.5;
  EXPECT_NEAR(left.crop, 1 - std::min(r, 1 / r), 1e-9);
}

TEST(Arrangement, RelayoutKeepsHandWorkAndEmpties) {
  session sess = sessionOf({""}, {3});
  // Only photo 2 is zoomed by hand, so its crop settings must outlive the new layout while the
  // other boxes take the layout's own.
  auto& boxes = sess.design->spreads[0].boxes;
  boxes[2].zoom = 1.4;
  boxes[2].focusX = 0.2;
  boxes[2].mono = true;
  sess.design->spreads[0].layoutPicked = true;
  std::vector<int64_t> ids{2, 0, 1};
  relayout(sess, 0, ids);
  // The ids are taken by reference and come back sorted, so a caller must not count on its own
  // order afterwards.
  EXPECT_EQ(ids, (std::vector<int64_t>{0, 1, 2}));
  const album::Spread& s = sess.design->spreads[0];
  ASSERT_EQ(s.boxes.size(), 3u);
  EXPECT_FALSE(s.layoutPicked);
  EXPECT_NE(s.layoutName, "");
  for (const auto& b : s.boxes) {
    EXPECT_GT(b.area.width, 0);
    // Boxes are matched by photo id because the layout may put them in another order.
    if (b.photoId == 2) {
      EXPECT_EQ(b.zoom, 1.4);
      EXPECT_EQ(b.focusX, 0.2);
      EXPECT_TRUE(b.mono);
    } else {
      EXPECT_EQ(b.zoom, 0) << "a box with the automatic crop shows the new option's";
    }
  }
  std::vector<int64_t> none;
  relayout(sess, 0, none);
  EXPECT_EQ(sess.design->spreads[0].layoutName, "Empty");
  EXPECT_TRUE(sess.design->spreads[0].boxes.empty());
  // The list of boxes tells empty from null, and a spread emptied by relayout must hold an empty
  // list.
  EXPECT_FALSE(sess.design->spreads[0].boxes.IsNull());
}

// Either a design or certain layout names are enough. "Two across" is kept for its design alone,
// while case matters for "Custom" but not for "Polaroids".
TEST(Arrangement, WhichSpreadsKeepTheirArrangement) {
  struct Case {
    const char* layoutName;
    const char* design;
    bool keeps;
  } cases[] = {
      {"Custom", "", true},       {"Two across", "titlegrid", true}, {"Polaroids", "", true},
      {"polaroids", "", true},    {"Ghost photo", "", true},         {"Right page feature", "", false},
      {"custom", "", false},
  };
  for (const auto& c : cases) {
    album::Spread s;
    s.layoutName = c.layoutName;
    s.design = c.design;
    EXPECT_EQ(keepsItsArrangement(s), c.keeps) << c.layoutName;
  }
}

TEST(Arrangement, BoxIn) {
  photo::Photo p = photoAt(4, "/shoot/a.jpg");
  album::PhotoBox square = covers::boxIn(p, 1, 2, 3, 3);
  EXPECT_EQ(square.photoId, 4);
  EXPECT_EQ(square.area, (album::Area{1, 2, 3, 3}));
  // A square shows only 1 / 1.5 of the photo's width, so a third is cropped; the 3 by 2 box below
  // matches the photo and crops nothing.
  EXPECT_NEAR(square.crop, 1 - 1 / 1.5, 1e-12);
  EXPECT_EQ(square.shape, 1);
  EXPECT_EQ(covers::boxIn(p, 0, 0, 3, 2).crop, 0);
  album::PhotoBox templ = boxOf(4, 1);
  templ.zoom = 2;
  templ.mono = true;
  // The template passes on its look but not its zoom, which belonged to the old frame.
  album::PhotoBox again = covers::boxIn(p, 0, 0, 3, 2, templ);
  EXPECT_EQ(again.zoom, 0);
  EXPECT_TRUE(again.mono);
}

TEST(Arrangement, ScalingExtrasKeepsOrnamentsInProportion) {
  album::Spread s;
  album::Ornament o;
  o.area = {2, 3, 1, 1};
  s.ornaments.push_back(o);
  o.held = true;
  s.ornaments.push_back(o);
  album::TextBox t;
  t.area = {1, 1, 4, 2};
  t.size = 30;
  s.texts.push_back(t);
  album::Block held;
  held.area = {1, 1, 1, 1};
  held.held = true;
  s.blocks.push_back(held);
  s.boxes.push_back(boxOf(0, 2));
  scaleCover(s, 1.5, 1);
  // The ornament keeps its size and only its centre is scaled: 2.5 becomes 3.75, less half its
  // width gives x 3.25.
  EXPECT_EQ(s.ornaments[0].area, (album::Area{2.5 * 1.5 - 0.5, 3, 1, 1}));
  EXPECT_EQ(s.ornaments[1].area, o.area) << "held ornaments follow their holders";
  EXPECT_EQ(s.texts[0].area, (album::Area{1.5, 1, 6, 2}));
  // Text boxes stretch with the cover, from 4 to 6 wide, but the type size stays.
  EXPECT_EQ(s.texts[0].size, 30);
  EXPECT_EQ(s.blocks[0].area, held.area);
  EXPECT_EQ(s.boxes[0].area, (album::Area{3, 1, 6, 4}));
}

}  // namespace
}  // namespace studio

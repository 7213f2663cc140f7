/*
 * Tests the designed looks from the outside: what a finish and a paper look are built from, which
 * requests are refused, how a backdrop is focused and how blocks are sorted out. Expected boxes
 * and focus points are computed by calling the same engine functions with the same arguments, so
 * the tests follow the engine when its arrangements change. They rely on equal seeds giving equal
 * results.
 */
#include "covers/paper_looks.h"

#include <gtest/gtest.h>

#include "album/focus.h"
#include "spread/options.h"

namespace covers {
namespace {

// Photos whose ids equal their positions, as the looks expect. The face moves right by 0.1 per
// photo, from 0.1 in the first to 0.4 in the fourth, so the photos are not all alike. No palette
// is set.
std::vector<photo::Photo> landscapes(int n) {
  std::vector<photo::Photo> out;
  for (int k = 0; k < n; ++k) {
    photo::Photo p;
    p.ID = k;
    p.Aspect = 1.5;
    p.Width = 3000;
    p.Height = 2000;
    photo::Face f;
    f.X = 0.1 + 0.1 * k;
    f.Y = 0.2;
    f.W = 0.1;
    f.H = 0.15;
    p.Faces.push_back(f);
    out.push_back(p);
  }
  return out;
}

album::Spec twelve() { return album::NewSpec(12, 12, 1); }

TEST(PaperLooks, DesignedLayoutIsTheDecoratedLookOrTheEnginesFirstArrangementOnNewPaper) {
  const auto photos = landscapes(4);
  const std::vector<int64_t> ids = {0, 1, 2, 3};
  auto [taped, ok] = designedLayout(twelve(), photos, ids, "taped", 5);
  ASSERT_TRUE(ok);
  // The finish is built directly with bestBoxes as its lay function, which is the path
  // designedLayout should take for it.
  auto [own, ownOk] = decoratedLayout(twelve(), photos,
                                      decoratedAsk{ids, "taped", 5, [&](const album::Spec& s) { return bestBoxes(s, photos, ids, 5); }});
  ASSERT_TRUE(ownOk);
  EXPECT_EQ(taped.Boxes, own.Boxes);
  EXPECT_EQ(taped.Blocks, own.Blocks);

  auto [textured, ok2] = designedLayout(twelve(), photos, ids, "textured", 5);
  ASSERT_TRUE(ok2);
  EXPECT_EQ(textured.Name, "Textured paper");
  EXPECT_EQ(textured.Style, "design:textured");
  EXPECT_EQ(textured.Boxes, spread::Options(twelve(), photos, ids, 1, 5).front().Boxes);
  // Without palettes spreadColours finds no hue, so this is the soft paper of its fallback.
  EXPECT_EQ(textured.Background, "#E4E1DB");
  EXPECT_EQ(textured.Texture, (album::Texture{"linen", 0.45, ""}));

  auto [ghost, ok3] = designedLayout(twelve(), photos, ids, "ghost", 5);
  ASSERT_TRUE(ok3);
  ASSERT_TRUE(ghost.Backdrop);
  EXPECT_EQ(ghost.Backdrop->page, "spread");
}

TEST(PaperLooks, DesignsThatCannotBeBuilt) {
  const auto photos = landscapes(3);
  // Makes a lay function that returns n empty boxes, so each case sets its box count apart from
  // its ids.
  auto lay = [](size_t n) {
    return [n](const album::Spec&) { return std::vector<album::PhotoBox>(n); };
  };
  struct {
    const char* what;
    std::vector<int64_t> ids;
    const char* id;
    size_t boxes;
  } cases[] = {
      {"an id that is no designed look", {0, 1, 2}, "titlegrid", 3},
      {"a cover design", {0, 1, 2}, "magazine", 3},
      {"a paper look without photos", {}, "twotone", 0},
      {"a ghost of photos outside the list", {7, 8}, "ghost", 2},
      {"a photo without a box", {0, 1, 2}, "block", 2},
      {"a finish one box short", {0, 1, 2}, "washi", 2},
  };
  // Where the counts agree, as for the ghost with two ids and two boxes, the refusal must come
  // from another rule than the count.
  for (const auto& c : cases) EXPECT_FALSE(designedWith(twelve(), photos, c.ids, c.id, 1, lay(c.boxes)).second) << c.what;
  // The same look with one box per photo succeeds, which shows that the short count was what
  // failed it above.
  EXPECT_TRUE(designedWith(twelve(), photos, {0, 1, 2}, "block", 1, lay(3)).second);
}

TEST(PaperLooks, ABackdropIsFocusedForTheAreaItCovers) {
  const auto photos = landscapes(3);
  album::Spec spec = album::NewSpec(10, 8, 1);
  struct {
    const char* page;
    double aspect;
  } cases[] = {{"left", 10.0 / 8}, {"right", 10.0 / 8}, {"spread", 20.0 / 8}, {"both", 20.0 / 8}};
  // An unknown page such as "both" is focused as a spread, at 2.5 instead of 1.25, yet keeps its
  // name.
  for (const auto& c : cases) {
    album::Backdrop b = backdropFor(spec, 2, photos[2], c.page, 0.5, 0.55);
    auto [fx, fy] = album::FocusFor(c.aspect, photos[2]);
    EXPECT_EQ(b.photoId, 2);
    EXPECT_EQ(b.page, c.page);
    EXPECT_EQ(b.blur, 0.5);
    EXPECT_EQ(b.fade, 0.55);
    EXPECT_EQ(b.focusX, fx) << c.page;
    EXPECT_EQ(b.focusY, fy) << c.page;
  }
}

TEST(PaperLooks, HeldAndBandBlocks) {
  album::Block held, band, both, plain;
  held.held = true;
  held.colour = "#000001";
  band.layout = true;
  band.colour = "#000002";
  both.held = both.layout = true;
  both.colour = "#000003";
  plain.colour = "#000004";
  const std::vector<album::Block> blocks = {plain, both, band, held};
  // A block that is both held and part of a layout counts as held only, and the order of the input
  // is kept.
  EXPECT_EQ(heldBlocks(blocks), (std::vector<album::Block>{both, held}));
  EXPECT_EQ(bandBlocks(blocks), (std::vector<album::Block>{band}));
}

}  // namespace
}  // namespace covers

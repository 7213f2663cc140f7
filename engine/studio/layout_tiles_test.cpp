#include "studio/edit/layout_tiles.h"

#include <gtest/gtest.h>

#include "studio/open_album_testing.h"
#include "studio/edit/saved_album.h"
#include "studio/saving.h"

namespace studio {
namespace {

using namespace albumtest;

// On a 12 × 12 inch page the 3 × 3 grid has 4-inch cells, the 2 × 3 grid 4 × 6 inches.
album::Block cellBlock(double x, double y, double w = 4, double h = 4) {
  album::Block b;
  b.area = {x, y, w, h};
  b.colour = "#334455";
  return b;
}

album::TextBox wordsAt(double cx, double cy, std::string role) {
  album::TextBox t;
  t.area = {cx - 1, cy - 0.5, 2, 1};
  t.role = std::move(role);
  t.text = "Anna & Ben";
  return t;
}

album::PhotoBox photoOver(double x, double y, double w, double h) {
  album::PhotoBox b;
  b.area = {x, y, w, h};
  return b;
}

TEST(LayoutTiles, GridCellsAreExactToAHundredthOfAnInch) {
  album::Spec spec = *album::SpecFromSizeName("12x12", 1);
  struct {
    album::Area a;
    bool want;
  } cases[] = {
      {{16, 4, 4, 4}, true},          // the middle cell of the right page's 3 × 3 grid
      {{0, 0, 4, 4}, true},           // the left page's first cell
      {{16.009, 4, 4, 4}, true},
      {{16.01, 4, 4, 4}, false},
      {{16, 4, 4.02, 4}, false},
      {{12, 6, 4, 6}, true},          // a 2 × 3 cell of the right page
      {{20, 6, 4, 6}, true},
      {{6, 0, 6, 6}, false},          // a quarter page is no title-grid cell
      {{2, 4, 4, 4}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isGridCell(spec, c.a.x, c.a.y, c.a.width, c.a.height), c.want)
        << c.a.x << "," << c.a.y << " " << c.a.width << "x" << c.a.height;
  }
}

TEST(LayoutTiles, DesignWordsOnAnAreaGoEdgesIncluded) {
  std::vector<album::TextBox> texts = {wordsAt(4, 6, "design"), wordsAt(4, 6, ""), wordsAt(8, 6, "design"),
                                       wordsAt(8.01, 6, "design")};
  EXPECT_EQ(withoutWordsOn(texts, {}), texts);
  auto kept = withoutWordsOn(texts, {album::Area{0, 4, 8, 4}});
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].role, "");
  EXPECT_EQ(kept[1].area.x, 7.01);
}

TEST(LayoutTiles, DroppingAPageTakesItsTilesFromTheBlocksAndTheMadeLook) {
  album::Spread s;
  s.design = "titlegrid-two";
  album::Block leftTile = cellBlock(4, 4), foldTile = cellBlock(10, 4), rightTile = cellBlock(16, 4),
               panel = cellBlock(16, 4);
  leftTile.layout = foldTile.layout = rightTile.layout = true;  // foldTile's centre lies on the fold
  s.blocks = {leftTile, panel, foldTile, rightTile};
  album::Look made;
  made.blocks = {leftTile, rightTile};
  s.made = made;
  s.texts = {wordsAt(20, 6, "design"), wordsAt(18, 7, ""), wordsAt(6, 6, "design")};

  dropTiles(s, "right", 12);
  EXPECT_EQ(s.blocks, (std::vector<album::Block>{leftTile, panel}));
  EXPECT_EQ(s.made->blocks, std::vector<album::Block>{leftTile});
  ASSERT_EQ(s.texts.size(), 2u);  // the words on the right tile's edge went
  EXPECT_EQ(s.texts[0].role, "");
  EXPECT_EQ(s.design, "titlegrid-two");

  dropTiles(s, "left", 12);
  EXPECT_EQ(s.blocks, std::vector<album::Block>{panel});
  EXPECT_EQ(s.design, "");
  EXPECT_EQ(s.texts.size(), 1u);
}

TEST(LayoutTiles, MarkingKeepsTilesOnlyOnTitleGridsAndNeverTouchesTheCover) {
  album::Album a = albumOf({"cover", "", "", ""});
  for (auto& s : a.spreads) s.boxes.clear();
  // The cover: a stray cell stays.
  a.spreads[0].blocks = {cellBlock(16, 4)};
  // No title grid: the cell goes with the design words centred on it; held cells stay.
  album::Block heldCell = cellBlock(0, 0);
  heldCell.held = true;
  a.spreads[1].blocks = {cellBlock(16, 4), heldCell, cellBlock(2, 2)};
  a.spreads[1].texts = {wordsAt(18, 6, "design"), wordsAt(18, 6, "")};
  // A title grid: a photo covering 5 % of a cell takes it away; one covering less keeps it.
  a.spreads[2].design = "titlegrid";
  a.spreads[2].blocks = {cellBlock(16, 4), cellBlock(16, 8)};
  a.spreads[2].boxes = {photoOver(12, 0, 4.8, 5), photoOver(12, 8, 4.79, 1)};
  album::Look made;
  made.blocks = {cellBlock(16, 4)};
  a.spreads[2].made = made;
  // A title grid whose only tile lies under a photo stops being one.
  a.spreads[3].design = "titlegrid-right";
  a.spreads[3].blocks = {cellBlock(16, 0)};
  a.spreads[3].boxes = {photoOver(16, 0, 4, 4)};

  markTiles(a);
  EXPECT_EQ(a.spreads[0].blocks, std::vector<album::Block>{cellBlock(16, 4)});
  EXPECT_EQ(a.spreads[1].blocks, (std::vector<album::Block>{heldCell, cellBlock(2, 2)}));
  ASSERT_EQ(a.spreads[1].texts.size(), 1u);
  EXPECT_EQ(a.spreads[1].texts[0].role, "");
  ASSERT_EQ(a.spreads[2].blocks.size(), 1u);
  EXPECT_EQ(a.spreads[2].blocks[0].area.y, 8);
  EXPECT_TRUE(a.spreads[2].blocks[0].layout);
  EXPECT_TRUE(a.spreads[2].made->blocks.empty());
  EXPECT_EQ(a.spreads[2].design, "titlegrid");
  EXPECT_TRUE(a.spreads[3].blocks.empty());
  EXPECT_EQ(a.spreads[3].design, "");
}

TEST(LayoutTiles, ALoadedAlbumLosesAStrayCell) {
  Folder dir;
  album::Album a = albumOf({"cover", ""});
  a.spreads[1].blocks = {cellBlock(16, 4)};
  a.spreads[1].texts = {wordsAt(18, 6, "design")};
  std::string path = dir.path() + "/album.json";
  ASSERT_TRUE(writeAlbum(path, a));
  std::vector<photo::Photo> shoot(a.photos.begin(), a.photos.end());
  auto loaded = loadSavedAlbum(path, shoot);
  ASSERT_TRUE(loaded) << loaded.error().message();
  EXPECT_TRUE(loaded->spreads[1].blocks.empty());
  EXPECT_TRUE(loaded->spreads[1].texts.empty());
}

}  // namespace
}  // namespace studio

/*
 * Checks how a title grid is laid: one page cut into cells with the words in a tile, the photos
 * left over on the facing page, or a grid on each page. The builders below make photos that are
 * only ids, shapes and faces, since no pixels are needed to choose a layout. The tests climb from
 * the tile's colour and the fit of a single cell, through the choice of photos, to finished
 * options and the list of variants. The layout engine is passed in as an argument, which lets a
 * test put in one that finds nothing for the facing page.
 */
#include "studio/edit/title_grid.h"

#include <gtest/gtest.h>

#include "covers/paper.h"
#include "studio/edit/layout_choice.h"
#include "studio/edit/spread_paper.h"

namespace studio {
namespace {

// Pages of 12 by 12 inches, from which the areas below follow: a 3 × 3 grid has cells of 4 by 4, a
// grid of two rows has cells of 4 by 6, and the right page starts at x = 12.
album::Spec square() { return *album::SpecFromSizeName("12x12", 1); }

// The default sharpness of -1 leaves the photo unjudged; 0 already counts as a judgement. The
// height follows the shape, so an aspect of 1.25 gives 3000 × 2400.
photo::Photo shot(int64_t id, double aspect, double sharpness = -1) {
  photo::Photo p;
  p.ID = id;
  p.Aspect = aspect;
  p.Width = 3000;
  p.Height = static_cast<int64_t>(3000 / aspect);
  if (sharpness >= 0) {
    p.Judged = true;
    p.Sharpness = sharpness;
  }
  return p;
}

// Works on its own copy, so one base photo can be given different faces. The face is placed in
// fractions of the photo's width and height, not in pixels.
photo::Photo withFace(photo::Photo p, double x, double y, double w, double h, bool notFace = false) {
  photo::Face f;
  f.X = x;
  f.Y = y;
  f.W = w;
  f.H = h;
  f.NotFace = notFace;
  p.Faces.push_back(f);
  return p;
}

std::vector<photo::Photo> shots(std::vector<double> aspects) {
  std::vector<photo::Photo> out;
  for (size_t k = 0; k < aspects.size(); ++k) out.push_back(shot(static_cast<int64_t>(k), aspects[k]));
  return out;
}

std::vector<int64_t> upTo(size_t n) {
  std::vector<int64_t> ids;
  for (size_t k = 0; k < n; ++k) ids.push_back(static_cast<int64_t>(k));
  return ids;
}

std::vector<int64_t> idsOf(const std::vector<album::PhotoBox>& boxes) {
  std::vector<int64_t> ids;
  for (const auto& b : boxes) ids.push_back(b.photoId);
  return ids;
}

// An engine that finds no arrangement for any page.
struct noPages : layoutEngine {
  // An empty answer stands for a page that cannot be laid. The signature has to stay that of the
  // base class, or `override` no longer compiles.
  std::vector<spread::Option> optionsOnPage(const album::Spec&, const std::vector<photo::Photo>&,
                                            const std::vector<int64_t>&, std::string_view, int64_t,
                                            int64_t) const override {
    return {};
  }
};

// The engine as the studio has it, for the tests in which the facing page must really be laid.
const layoutEngine own;

// White comes down to half and black is lifted to 0D, so the tile is neither glaring nor fully
// black; in between, 2E becomes 21. The answer is in capitals whatever the case given, and a text
// that is no colour yields the fixed #2B2C2F.
TEST(TitleGrid, Deepened) {
  EXPECT_EQ(deepened("#FFFFFF"), "#7F7F7F");
  EXPECT_EQ(deepened("#ffffff"), "#7F7F7F");
  EXPECT_EQ(deepened("#000000"), "#0D0D0D");
  EXPECT_EQ(deepened("#2E2C2A"), "#212020");
  EXPECT_EQ(deepened("deep"), "#2B2C2F");
  EXPECT_EQ(deepened(""), "#2B2C2F");
}

TEST(TitleGrid, WhichPhotosACellHolds) {
  struct {
    const char* what;
    double cell;
    photo::Photo photo;
    bool holds;
  } cases[] = {
      {"panorama in a square", 1, shot(0, 3), false},
      {"four by three in a square", 1, shot(0, 4.0 / 3), true},
      {"no shape", 1, shot(0, 0), false},
      {"faces across 0.97 of the width", 1, withFace(shot(0, 1), 0.01, 0.3, 0.97, 0.2), false},
      {"faces across 0.95 of the width", 1, withFace(shot(0, 1), 0.02, 0.3, 0.95, 0.2), true},
      {"wide faces that are no faces", 1, withFace(shot(0, 1), 0.01, 0.3, 0.97, 0.2, true), true},
      {"faces wider than a square cell shows", 1, withFace(shot(0, 4.0 / 3), 0.1, 0.3, 0.8, 0.2), false},
      {"a small face on a portrait, square cell", 1, withFace(shot(0, 0.75), 0.4, 0.2, 0.1, 0.1), false},
      {"a small face on a portrait, 0.78 cell", 0.78, withFace(shot(0, 0.75), 0.4, 0.2, 0.1, 0.1), true},
      {"a larger face on a portrait, square cell", 1, withFace(shot(0, 0.75), 0.4, 0.2, 0.2, 0.2), true},
  };
  for (const auto& c : cases) EXPECT_EQ(holdsInGrid(c.cell, c.photo), c.holds) << c.what;
}

// The mismatch is the share cropped away: an aspect of 1.25 in a square cell loses 1 - 1 / 1.25 =
// 0.2. Shapes that are nearly equal fall into one band, inside which quality decides.
TEST(TitleGrid, PicksTheClosestShapesThenTheBetterPhotos) {
  // Mismatches with a square cell: 0.016, 0.008, 0, 0.2, and a panorama that never fits.
  std::vector<photo::Photo> photos = {shot(0, 1 / (1 - 0.016), 0.9), shot(1, 1 / (1 - 0.008), 0.1),
                                      shot(2, 1, 0.5), shot(3, 1.25, 1), shot(4, 3, 1)};
  gridPick two = gridPicks(photos, upTo(5), 2, 1);
  ASSERT_TRUE(two.ok);
  // Photo 2 goes before 1 on quality and before 0 on shape; 0 stays before 1 within the band.
  EXPECT_EQ(two.picked, (std::vector<int64_t>{0, 2}));
  EXPECT_EQ(two.others, (std::vector<int64_t>{1, 3, 4}));
  // Picks come back in the order in which the ids were passed, not by rank, so the caller's photo
  // order survives the choice.
  gridPick four = gridPicks(photos, {4, 3, 2, 1, 0}, 4, 1);
  ASSERT_TRUE(four.ok);
  EXPECT_EQ(four.picked, (std::vector<int64_t>{3, 2, 1, 0}));
  EXPECT_EQ(four.others, (std::vector<int64_t>{4}));
  // The panorama never fits, so four photos remain for five cells and the pick fails rather than
  // coming back short.
  EXPECT_FALSE(gridPicks(photos, upTo(5), 5, 1).ok);
}

TEST(TitleGrid, EightPhotosTakeTheSmallerShape) {
  // Five tall photos suit the 2 × 3 cells (aspect 2/3); the three wide ones do not.
  std::vector<photo::Photo> photos = shots({1.5, 0.667, 0.667, 1.5, 0.667, 0.667, 1.5, 0.667});
  const titleWords words{"", "", 1};
  // Every shape of three rows has to be refused for these photos; the grid found below must then
  // be the one with two rows.
  for (const gridShape& shape : gridShapes()) {
    if (shape.rows == 3) EXPECT_FALSE(titleGridIn(square(), photos, "titlegrid", upTo(8), shape, words, own).second);
  }
  auto [o, ok] = titleGridOf(square(), photos, upTo(8), "titlegrid", words, own);
  ASSERT_TRUE(ok);
  EXPECT_EQ(o.Name, "Title grid");
  EXPECT_EQ(o.Style, "design:titlegrid");
  EXPECT_EQ(o.Score, 0.4);
  ASSERT_EQ(o.Boxes.size(), 8u);
  const std::vector<int64_t> ids = idsOf(o.Boxes);
  // The grid's photos come first among the boxes, in the order of their ids, and fill the cells
  // row by row past the title tile. The wide photos 0, 3 and 6 follow.
  EXPECT_EQ(std::vector<int64_t>(ids.begin(), ids.begin() + 5), (std::vector<int64_t>{1, 2, 4, 5, 7}));
  // Cells 0, 2, 3, 4, 5 of the left page; cell 1 is the title tile.
  const std::vector<std::pair<double, double>> at = {{0, 0}, {8, 0}, {0, 6}, {4, 6}, {8, 6}};
  for (size_t k = 0; k < 5; ++k) {
    EXPECT_EQ(o.Boxes[k].area, (album::Area{at[k].first, at[k].second, 4, 6})) << k;
  }
  // Areas are measured across the whole spread, so an x of 12 or more means the right page.
  for (size_t k = 5; k < 8; ++k) EXPECT_GE(o.Boxes[k].area.x, 12) << k;
  ASSERT_EQ(o.Blocks.size(), 1u);
  EXPECT_EQ(o.Blocks[0].area, (album::Area{4, 0, 4, 6}));
  EXPECT_TRUE(o.Blocks[0].layout);
  EXPECT_EQ(o.Blocks[0].colour, deepened(covers::spreadColours(photos, upTo(8)).Deep.front()));
  EXPECT_TRUE(o.Texts.empty());  // no names
  EXPECT_TRUE(o.Background.empty() && !o.Texture && !o.Backdrop && o.Ornaments.empty());
}

// A 3 × 3 grid less its title tile takes eight photos, which leaves exactly one for the facing
// page.
TEST(TitleGrid, NinePhotosFillTheGridAndTheWholeOtherPage) {
  std::vector<photo::Photo> photos = shots({1, 1, 1, 1, 1, 1, 1, 1, 1});
  auto [o, ok] = titleGridOf(square(), photos, upTo(9), "titlegrid", titleWords{"  Oak & Ivy ", "", 1}, own);
  ASSERT_TRUE(ok);
  EXPECT_EQ(idsOf(o.Boxes), upTo(9));
  EXPECT_EQ(o.Boxes[4].area, (album::Area{8, 4, 4, 4}));  // the centre cell is skipped
  EXPECT_EQ(o.Boxes[8].area, (album::Area{12, 0, 12, 12}));
  ASSERT_EQ(o.Texts.size(), 1u);
  const album::TextBox& names = o.Texts[0];
  EXPECT_EQ(names.text, "OAK & IVY");
  EXPECT_EQ(names.rotate, -90);
  EXPECT_EQ(names.font, "Bahnschrift");
  EXPECT_EQ(names.colour, "#F4F1EA");
  EXPECT_EQ(names.role, "design");
  EXPECT_TRUE(names.bold);
  EXPECT_EQ(names.align, "center");
  // Nine letters along 0.84 of the tile's height: 3.36 / (0.62 × 9) inches, below 0.2 × 4.
  const double s = 3.36 / (0.62 * 9);
  // Sizes are in points, 72 to the inch: s is about 0.602 inches, so the names are set at about
  // 43.4 points.
  EXPECT_NEAR(names.size, 72 * s, 1e-9);
  // The area is that of the words before they are turned, so its width is their length up the
  // tile. Only its middle can be compared with the tile directly: 4 + 4 / 2 = 6 each way.
  EXPECT_NEAR(names.area.width, 3.36, 1e-9);
  EXPECT_NEAR(names.area.x + names.area.width / 2, 6, 1e-9);
  EXPECT_NEAR(names.area.y + names.area.height / 2, 6, 1e-9);

  // On the right: the cells from x = 12 on, the other photo on the left page.
  auto [right, ok2] = titleGridOf(square(), photos, upTo(9), "titlegrid-right", titleWords{}, own);
  ASSERT_TRUE(ok2);
  EXPECT_EQ(right.Boxes[0].area, (album::Area{12, 0, 4, 4}));
  EXPECT_EQ(right.Blocks[0].area, (album::Area{16, 4, 4, 4}));
  EXPECT_EQ(right.Boxes[8].area, (album::Area{0, 0, 12, 12}));
}

// Ten photos fill five cells on each page and leave none over, so there is no facing page on which
// an unsuitable photo could go.
TEST(TitleGrid, TwoGridsNeedEveryPhotoToSuit) {
  std::vector<photo::Photo> photos = shots(std::vector<double>(10, 0.667));
  const titleWords words{"Oak & Ivy", " 12 June 2026 ", 1};
  auto [o, ok] = titleGridOf(square(), photos, upTo(10), "titlegrid-two", words, own);
  ASSERT_TRUE(ok);
  EXPECT_EQ(idsOf(o.Boxes), upTo(10));
  EXPECT_GE(o.Boxes[5].area.x, 12);
  ASSERT_EQ(o.Blocks.size(), 2u);
  EXPECT_EQ(o.Blocks[1].area, (album::Area{16, 0, 4, 6}));
  EXPECT_EQ(o.Blocks[1].colour, covers::spreadColours(photos, upTo(10)).Soft.front());
  ASSERT_EQ(o.Texts.size(), 2u);
  EXPECT_EQ(o.Texts[0].text, "OAK & IVY");
  EXPECT_EQ(o.Texts[1].text, "12 June 2026");
  EXPECT_EQ(o.Texts[1].font, "Century Gothic");
  EXPECT_EQ(o.Texts[1].colour, "#2A2622");
  EXPECT_EQ(o.Texts[1].rotate, 0);
  // The date has twelve characters, so 3.2 / (0.62 × 12) gives about 0.43 inches. That is below
  // the cap of 0.6, and the size comes to about 31 points.
  EXPECT_NEAR(o.Texts[1].size, 72 * std::min(0.6, 3.2 / (0.62 * 12)), 1e-9);

  // Three refusals follow, each for its own reason: one wide photo among the tall ones, nine
  // photos where ten are needed, and a style name that is not known.
  photos[9] = shot(9, 1.5);
  EXPECT_FALSE(titleGridOf(square(), photos, upTo(10), "titlegrid-two", words, own).second);
  EXPECT_FALSE(titleGridOf(square(), photos, upTo(9), "titlegrid-two", words, own).second);
  EXPECT_FALSE(titleGridOf(square(), photos, upTo(10), "titlegrid-left", words, own).second);
}

// The one-sided variants put eight of the ten photos in the grid and need the engine for the other
// two. The double grid fills both pages itself, so it is the one that survives an engine without
// arrangements.
TEST(TitleGrid, AVariantWhoseOtherPageCannotBeLaidIsLeftOut) {
  std::vector<photo::Photo> photos = shots(std::vector<double>(10, 1));
  std::vector<std::string> styles;
  for (const auto& o : titleGrids(square(), photos, upTo(10), titleWords{}, noPages{})) styles.push_back(o.Style);
  EXPECT_EQ(styles, std::vector<std::string>{"design:titlegrid-two"});
  styles.clear();
  for (const auto& o : titleGrids(square(), photos, upTo(10), titleWords{}, own)) styles.push_back(o.Style);
  EXPECT_EQ(styles, (std::vector<std::string>{"design:titlegrid", "design:titlegrid-right", "design:titlegrid-two"}));
}

}  // namespace
}  // namespace studio

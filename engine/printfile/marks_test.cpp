/*
 * Checks the order and numbering of photos on plain boxes, and the painted marks by comparing
 * canvases. For a mark, the test paints on one canvas, keeps an identical one untouched, and lets
 * changed find the rectangle where the two differ; position, size and colours are then checked
 * inside it. Text is tested only by extent and brightness, not by the shapes of its letters.
 */
#include "printfile/marks.h"

#include <gtest/gtest.h>

#include "printfile/testing.h"

namespace printfile {
namespace {

album::PhotoBox box(int64_t id, double x, double y) {
  album::PhotoBox b;
  b.photoId = id;
  b.area.x = x, b.area.y = y, b.area.width = 2, b.area.height = 2;
  return b;
}

std::vector<int64_t> ids(const std::vector<album::PhotoBox>& boxes) {
  std::vector<int64_t> out;
  for (const auto& b : boxes) out.push_back(b.photoId);
  return out;
}

TEST(ReadingOrder, LeftPageFirstThenRowsWithinAQuarterInch) {
  struct Case {
    const char* what;
    std::vector<album::PhotoBox> boxes;
    std::vector<int64_t> order;
  } cases[] = {
      {"tops 0.2 inch apart read left to right", {box(1, 5, 1.0), box(2, 1, 1.2)}, {2, 1}},
      {"tops 0.3 inch apart: the higher first", {box(1, 1, 1.3), box(2, 5, 1.0)}, {2, 1}},
      {"right page after left page", {box(1, 13, 0), box(2, 1, 8)}, {2, 1}},
      {"a box over the fold starting left of it is left-page", {box(1, 13, 0), box(2, 11, 5)}, {2, 1}},
      {"equal boxes keep their order", {box(3, 1, 1), box(1, 1, 1), box(2, 1, 1)}, {3, 1, 2}},
  };
  // Pages are 12 inches wide here, so boxes at x = 13 are on the right page and the one at 11 is
  // on the left.
  for (const auto& c : cases) EXPECT_EQ(ids(readingOrder(c.boxes, 12)), c.order) << c.what;
}

TEST(PhotoNumbers, APhotoKeepsItsFirstNumber) {
  album::Album a;
  a.spec.pageWidth = 12;
  for (int i = 0; i < 5; i++) a.spreads.emplace_back();
  a.spreads[1].boxes = {box(7, 13, 1), box(4, 1, 1)};
  a.spreads[2].boxes = {box(9, 1, 1)};
  a.spreads[4].boxes = {box(4, 1, 1), box(5, 2, 6)};
  // Spreads 0 and 3 have no boxes and use up no number. On spread 1 the left page puts 4 before 7,
  // and when 4 returns on the last spread it takes no new number, so 5 gets the fourth.
  std::map<int64_t, int> n = photoNumbers(a);
  EXPECT_EQ(n, (std::map<int64_t, int>{{4, 1}, {7, 2}, {9, 3}, {5, 4}}));
}

// The smallest rectangle of pixels that differ from the reference.
picture::Rect changed(const picture::RGBA& p, const picture::RGBA& ref) {
  // Starts inside out, so that the first differing pixel sets all four sides. If none differs, x0
  // stays above x1 and the result is the empty rectangle. Both pictures must cover the same
  // bounds.
  picture::Rect r{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (int y = p.bounds.y0; y < p.bounds.y1; y++)
    for (int x = p.bounds.x0; x < p.bounds.x1; x++)
      if (testing::px(p, x, y) != testing::px(ref, x, y))
        r = {std::min(r.x0, x), std::min(r.y0, y), std::max(r.x1, x + 1), std::max(r.y1, y + 1)};
  return r.x0 > r.x1 ? picture::Rect{} : r;
}

// The brightest red value in r.
int brightest(const picture::RGBA& p, picture::Rect r) {
  int best = 0;
  for (int y = r.y0; y < r.y1; y++)
    for (int x = r.x0; x < r.x1; x++) best = std::max(best, testing::px(p, x, y)[0]);
  return best;
}

TEST(Marks, BadgeSitsOnThePhotosTopLeftCorner) {
  // Tags are sized at a 26th of the canvas height, so 520 pixels give the round size 20 used
  // below.
  picture::RGBA canvas = testing::paper(1040, 520), white = testing::paper(1040, 520);
  numberBadge(canvas, 17, {100, 60, 400, 300}, 300);
  picture::Rect plate = changed(canvas, white);
  ASSERT_FALSE(plate.empty());
  // Size 20: inset 8, plate 8 + 26 tall from the corner.
  EXPECT_EQ(plate.min(), (picture::Point{100, 60}));
  EXPECT_EQ(plate.y1, 60 + 8 + 26);
  // Wider than the two insets alone, so the figures have taken up room.
  EXPECT_GT(plate.dx(), 2 * 8);
  // The plate's colour over white paper, and white figures on it.
  EXPECT_EQ(testing::px(canvas, 101, 61), (std::array<int, 4>{48, 49, 53, 255}));
  // The plate itself has red 48 over white paper, so a value above 200 can only come from the
  // figures.
  EXPECT_GT(brightest(canvas, plate), 200);
}

TEST(Marks, NameTagInTheBottomRightCornerAndNoneWithoutAName) {
  picture::RGBA canvas = testing::paper(1040, 520), white = testing::paper(1040, 520);
  // Run first, while the canvas is still blank, so that any painted pixel would show.
  spreadMark(canvas, "", 300);
  EXPECT_TRUE(changed(canvas, white).empty());

  spreadMark(canvas, "Spread 4", 300);
  picture::Rect plate = changed(canvas, white);
  ASSERT_FALSE(plate.empty());
  // Size 20: x = 1040 − ⌊0.62 × 8 × 20⌋ − 20, y = 520 − 38.
  EXPECT_EQ(plate.min(), (picture::Point{1040 - 99 - 20, 520 - 38}));
  EXPECT_EQ(plate.y1, 520 - 38 + 8 + 26);
  // One pixel in from the corner is still inside the inset of 8, clear of the letters.
  EXPECT_EQ(testing::px(canvas, plate.x0 + 1, plate.y0 + 1), (std::array<int, 4>{48, 49, 53, 255}));
  EXPECT_GT(brightest(canvas, plate), 200);
}

TEST(Marks, OverlayIsFaintAndAtMostNearHalfTheHeight) {
  // Mid-grey shows both the white letters and the dark rim; on white paper the letters themselves
  // would not stand out.
  const picture::Colour16 grey{128 * 257, 128 * 257, 128 * 257, 65535};
  picture::RGBA canvas = testing::paper(1000, 400, grey), plain = testing::paper(1000, 400, grey);
  overlayTitle(canvas, false, 300);
  EXPECT_TRUE(changed(canvas, plain).empty());

  overlayTitle(canvas, true, 300);
  picture::Rect word = changed(canvas, plain);
  ASSERT_FALSE(word.empty());
  // At most 180 pixels in size (45 % of 400), so the letters and their one-pixel rim stay within it.
  EXPECT_LE(word.dy(), 180 + 2);
  EXPECT_LE(word.dx(), 880 + 2);
  // The upper limits alone would accept a tiny word, so this sets a least width.
  EXPECT_GT(word.dx(), 600);
  // Centred on the canvas, within a few pixels.
  EXPECT_NEAR(word.x0 + word.x1, 1000, 6);
  // Faint: white at about 16 % over mid-grey and its rim, a few steps either way.
  int lightest = 0, darkest = 255;
  for (int y = word.y0; y < word.y1; y++)
    for (int x = word.x0; x < word.x1; x++) {
      int v = testing::px(canvas, x, y)[0];
      lightest = std::max(lightest, v), darkest = std::min(darkest, v);
    }
  // Where all four rim copies overlap, 128 falls to about 111, and the white word lifts that to
  // about 135; letter pixels with less rim beneath them come out lighter.
  EXPECT_GE(lightest, 135);
  EXPECT_LE(lightest, 155);
  EXPECT_LT(darkest, 128);
  EXPECT_GE(darkest, 115);
}

}  // namespace
}  // namespace printfile

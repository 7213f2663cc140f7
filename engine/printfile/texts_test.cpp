/*
 * Checks fitting, wrapping and drawing by painting small boxes on plain paper and measuring where
 * the ink lands. Most drawing tests go through paper, drawText and inkOf, then compare the ink of
 * two drawings that differ in one setting, so no stored pictures are needed. Sizes are often
 * written as pixels × 72 / 300, which makes the letter size a round number of pixels at 300 dots
 * per inch. The last test renders a whole album and reads the written file back.
 */
#include "printfile/texts.h"

#include <cmath>
#include <filesystem>

#include <gtest/gtest.h>

#include "photo/decode.h"
#include "printfile/canvas.h"
#include "printfile/testing.h"

namespace printfile {
namespace {

using picture::Rect;
using picture::RGBA;
using testing::TempDir;

RGBA paper(int w, int h, picture::Colour16 c = kWhite) {
  RGBA p(picture::rect(w, h));
  fill(p, p.bounds, c);
  return p;
}

const uint8_t* px(const RGBA& p, int x, int y) { return p.at(x, y); }
// Looks at the red channel only, so red letters and red paper are not dark and can be told from
// black ink.
bool dark(const RGBA& p, int x, int y) { return px(p, x, y)[0] < 128; }
bool redAt(const RGBA& p, int x, int y) { return px(p, x, y)[0] > 200 && px(p, x, y)[1] < 80; }

// The smallest rectangle holding every pixel that passes.
template <class Test>
Rect inkOf(const RGBA& p, Test test) {
  // Starts inside out, so when no pixel passes the width is negative and checks for a least width
  // fail. The right and bottom edges lie one past the last pixel.
  Rect r{1 << 30, 1 << 30, -1, -1};
  for (int y = p.bounds.y0; y < p.bounds.y1; ++y)
    for (int x = p.bounds.x0; x < p.bounds.x1; ++x)
      if (test(p, x, y)) r = {std::min(r.x0, x), std::min(r.y0, y), std::max(r.x1, x + 1), std::max(r.y1, y + 1)};
  return r;
}
Rect inkOf(const RGBA& p) { return inkOf(p, dark); }

// The area is in inches and only steers the fitting when drawText is called directly, as the pixel
// rectangle is passed separately.
album::TextBox textBox(std::string text, double x, double y, double w, double h, double size) {
  album::TextBox t;
  t.text = std::move(text);
  t.area = {x, y, w, h};
  t.size = size;
  t.font = "Poppins";
  t.colour = "#000000";
  return t;
}

fonts::FacePtr poppins(double px) { return *fonts::Face("Poppins", px); }

TEST(FitSize, KeepsWhatFitsShrinksWhatDoesNotAndStopsAtAThird) {
  auto fits = textBox("Hello there", 0, 0, 10, 2, 24);
  EXPECT_EQ(FitSize(fits), 24);

  std::string many;
  for (int i = 0; i < 60; ++i) many += "words ";
  // The box allows 1.15 × 0.3 × 300 = 103.5 pixels of height, while even at the smallest size, 24
  // points or 100 pixels, one line takes 120. Sixty words cannot share a line, so no size fits and
  // a third of 72 comes back.
  auto never = textBox(many, 0, 0, 1, 0.3, 72);
  EXPECT_EQ(FitSize(never), 24);

  // One word is one line, so height does not matter and the width of 1500 pixels alone decides.
  auto wide = textBox("Supercalifragilistic", 0, 0, 5, 10, 72);
  double s = FitSize(wide);
  EXPECT_LT(s, 72);
  EXPECT_GT(s, 24);
  EXPECT_LE(widestWord(*poppins(s / 72 * 300), wide.text, 0), 5 * 300);
  // Dividing by 0.95 gives the size tried just before, which must have been too wide; otherwise
  // fitting went a step too far.
  EXPECT_GT(widestWord(*poppins(s / 0.95 / 72 * 300), wide.text, 0), 5 * 300) << "one step bigger fits as well";

  // Blank text and a box without width come back at their set size, although neither box could
  // hold letters of 50 points.
  for (auto unchanged : {textBox("  \n ", 0, 0, 0.1, 0.1, 50), textBox("x", 0, 0, 0, 1, 50)}) EXPECT_EQ(FitSize(unchanged), 50);
  auto curved = never;
  // The same words that shrink to 24 above keep 72 once they are curved.
  curved.curve = "circle";
  EXPECT_EQ(FitSize(curved), 72);
}

TEST(WrapLines, ParagraphsWordsAndWidths) {
  auto face = poppins(40);
  // The empty paragraph between two newlines keeps its line.
  EXPECT_EQ(wrapLines(*face, "one\n\ntwo", 1000, 0), (std::vector<std::string>{"one", "", "two"}));
  EXPECT_EQ(wrapLines(*face, "  a   b\tc ", 1000, 0), (std::vector<std::string>{"a b c"}));
  int ab = lineWidth(*face, "aaa bbb", 0);
  // A line exactly as wide as the limit stays whole; one pixel less breaks it.
  EXPECT_EQ(wrapLines(*face, "aaa bbb", ab, 0), (std::vector<std::string>{"aaa bbb"}));
  EXPECT_EQ(wrapLines(*face, "aaa bbb", ab - 1, 0), (std::vector<std::string>{"aaa", "bbb"}));
  // A word far wider than the limit is neither split nor preceded by an empty line.
  EXPECT_EQ(wrapLines(*face, "enormously x", 5, 0), (std::vector<std::string>{"enormously", "x"}));
  // Tracking counts after every letter, the space included.
  EXPECT_EQ(lineWidth(*face, "aaa bbb", 64 * 10), ab + 70);
  // widestWord is not rounded and lineWidth is, so they may differ by part of a pixel.
  EXPECT_NEAR(widestWord(*face, "a bbbb cc", 64), lineWidth(*face, "bbbb", 64), 1);
}

TEST(FirstBaseline, SplitsTheSpareLeading) {
  auto face = poppins(100);
  EXPECT_NEAR(firstBaseline(*face, 120), face->ascent() + (120 - face->ascent() - face->descent()) / 2, 1e-9);
}

TEST(DrawText, CentredLinesRoundTheirOffsetDown) {
  auto face = poppins(50);
  int lw = lineWidth(*face, "Hi", 0);
  int w = lw + 7;  // an odd spare width
  // 12 points, which is 50 pixels at 300 dots per inch.
  auto t = textBox("Hi", 0, 0, 1, 1, 50 * 72.0 / 300);
  t.align = "center";
  RGBA centred = paper(400, 200), left = paper(400, 200);
  ASSERT_TRUE(drawText(centred, 10, 10, 10 + w, 150, 300, {}, t));
  t.align = "";
  // Half of the 7 spare pixels is 3.5, rounded down to 3. Left-aligned text in a box starting at
  // 13 must therefore match the centred one starting at 10, byte for byte.
  ASSERT_TRUE(drawText(left, 13, 10, 13 + w, 150, 300, {}, t));
  EXPECT_EQ(inkOf(centred), inkOf(left));
  EXPECT_EQ(std::memcmp(centred.pix, left.pix, 400 * 200 * 4), 0);
}

TEST(DrawText, BoldWithoutABoldFileIsDrawnTwice) {
  double m = 280;  // m / 28 = 10 pixels
  auto t = textBox("l", 0, 0, 1, 1, m * 72 / 300);
  t.font = "Great Vibes";
  RGBA plain = paper(600, 600), bold = paper(600, 600);
  ASSERT_TRUE(drawText(plain, 0, 0, 600, 600, 300, {}, t));
  t.bold = true;
  ASSERT_TRUE(drawText(bold, 0, 0, 600, 600, 300, {}, t));
  Rect a = inkOf(plain), b = inkOf(bold);
  EXPECT_EQ(b.x0, a.x0);
  // The second copy is moved only to the right: the left, top and bottom edges stay and the right
  // one moves by the full shift.
  EXPECT_EQ(b.x1, a.x1 + 10);
  EXPECT_EQ(b.y0, a.y0);
  EXPECT_EQ(b.y1, a.y1);
}

TEST(DrawBlockBehind, APillHasRoundEndsOfHalfItsHeight) {
  RGBA p = paper(200, 60, kBlack);
  album::TextBox t;
  t.fill = "#FFFFFF";
  t.fillShape = "pill";
  drawBlockBehind(p, p.bounds, 40, t);
  for (int y = 0; y < 60; ++y) {
    for (int x : {0, 3, 10, 20, 29, 100, 170, 180, 196, 199}) {
      // The end circles have radius 30 and centres at x = 30 and x = 170. Between them the nearest
      // centre lies straight above or below, so only the height counts.
      double cx = x < 30 ? 30 : x >= 170 ? 170 : x + 0.5;
      double d = std::hypot(x + 0.5 - cx, y + 0.5 - 30);
      int v = px(p, x, y)[0];
      // Distances from 29 to 31 are left out, as the softened edge gives in-between values there.
      if (d < 29) {
        EXPECT_EQ(v, 255) << x << "," << y;
      } else if (d > 31) {
        EXPECT_EQ(v, 0) << x << "," << y;
      }
    }
  }
  t.fillShape = "";
  t.fillClear = 0.5;
  RGBA q = paper(20, 20, kBlack);
  drawBlockBehind(q, q.bounds, 40, t);
  // Half clear is 127.5, cut to 127, and white at that strength over black gives the same value.
  // Without a shape the corner pixel is fully covered.
  EXPECT_NEAR(px(q, 0, 0)[0], 127, 1);
}

TEST(DrawTexts, AFillWithoutWordsShowsAndATurnedBoxLandsCentred) {
  // No words: the fill covers the whole box by itself, and it must do so in the scratch picture
  // too.
  album::TextBox t = textBox("", 1, 1, 2, 1, 20);
  t.fill = "#FF0000";
  t.rotate = 90;
  RGBA p = paper(400, 400);
  ASSERT_TRUE(drawTexts(p, {t}, 100, {}, 0));
  // The 200 × 100 block turned about the box's centre (200, 150) stands 100 wide and 200 high.
  Rect ink = inkOf(p, redAt);
  // One pixel of leeway for the edges softened by turning the picture.
  EXPECT_NEAR(ink.x0, 150, 1);
  EXPECT_NEAR(ink.x1, 250, 1);
  EXPECT_NEAR(ink.y0, 50, 1);
  EXPECT_NEAR(ink.y1, 250, 1);
}

TEST(DrawText, ShadowAndOutlineReachBeyondTheLetters) {
  auto t = textBox("H", 0, 0, 1, 1, 100 * 72.0 / 300);
  RGBA plain = paper(300, 300);
  ASSERT_TRUE(drawText(plain, 50, 50, 250, 250, 300, {}, t));
  t.outline = 0.1;
  t.outlineColour = "#FF0000";
  RGBA outlined = paper(300, 300);
  ASSERT_TRUE(drawText(outlined, 50, 50, 250, 250, 300, {}, t));
  Rect a = inkOf(plain), r = inkOf(outlined, redAt);
  // An outline of 0.1 at 100 pixels is a ring of radius 10, which shows on both sides of the
  // letter.
  EXPECT_NEAR(r.x0, a.x0 - 10, 1);
  EXPECT_NEAR(r.x1, a.x1 + 10, 1);
  t.outline = 0;
  t.shadow = 1;
  RGBA shaded = paper(300, 300);
  ASSERT_TRUE(drawText(shaded, 50, 50, 250, 250, 300, {}, t));
  // A high threshold, so that the faint rim of the shadow counts as well.
  Rect s = inkOf(shaded, [](const RGBA& p, int x, int y) { return px(p, x, y)[0] < 250; });
  // The shadow is moved 6 pixels down before its blur is counted, so it must show clearly below
  // the letter.
  EXPECT_GT(s.y1, a.y1 + 3);
  // A strength below 1 still casts a shadow, a lighter one.
  t.shadow = 0.4;
  RGBA light = paper(300, 300);
  ASSERT_TRUE(drawText(light, 50, 50, 250, 250, 300, {}, t));
  int below = a.y1 + 1, x = a.x0 + 3;  // under the left stem
  EXPECT_LT(px(shaded, x, below)[0], px(light, x, below)[0]);
  EXPECT_LT(px(light, x, below)[0], 255);
}

TEST(CurvedLetters, TheCircleAndItsSmallestBox) {
  auto face = poppins(50);
  picture::Alpha mask(picture::rect(600, 600));
  // The distances are taken from the middle of the box, (300, 300), the centre of the circle the
  // letters stand on.
  curvedLetters(mask, "HHHHHHHH", picture::rect(600, 600), *face, 50);
  double nearest = 1e9, farthest = 0;
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 600; ++x)
      if (*mask.at(x, y) > 128) {
        double d = std::hypot(x + 0.5 - 300, y + 0.5 - 300);
        nearest = std::min(nearest, d);
        farthest = std::max(farthest, d);
      }
  EXPECT_NEAR(nearest, 261, 3);  // the baseline runs on the circle, the letters stand outwards
  EXPECT_NEAR(farthest, 261 + 0.7 * 50, 5);  // the height of a capital
  // At the same letter size a box of 77 pixels is too small, and the mask must stay empty.
  picture::Alpha small(picture::rect(77, 77));
  curvedLetters(small, "HH", picture::rect(77, 77), *face, 50);
  for (int y = 0; y < 77; ++y)
    for (int x = 0; x < 77; ++x) ASSERT_EQ(*small.at(x, y), 0);
}

TEST(Spread, HalfAPixelMovesOnlyStraight) {
  picture::Alpha dot(picture::rect(5, 5));
  *dot.at(2, 2) = 255;
  auto grown = spread(dot, true, 0.5);
  int on = 0;
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) on += *grown.at(x, y) == 255;
  // The dot and its four direct neighbours make a plus; the diagonal ones stay clear.
  EXPECT_EQ(on, 5);
  EXPECT_EQ(*grown.at(3, 2), 255);
  EXPECT_EQ(*grown.at(3, 3), 0);
  auto shrunk = spread(grown, false, 0.5);
  // Shrinking undoes it: only the middle of the plus has all four neighbours set, so the arms go.
  EXPECT_EQ(*shrunk.at(2, 2), 255);
  EXPECT_EQ(*shrunk.at(3, 2), 0);
}

TEST(StyledText, EchoesMoveByTheirOffset) {
  auto t = textBox("H", 0, 0, 1, 1, 100 * 72.0 / 300);
  // Offsets are shares of the letter size: 0.05 × 100 moves the echo 5 pixels right and down.
  t.echoes = {album::Echo{0.05, 0.05, 0, "#FF0000"}};
  RGBA p = paper(400, 400);
  ASSERT_TRUE(drawText(p, 100, 100, 300, 300, 300, {}, t));
  Rect words = inkOf(p, [](const RGBA& q, int x, int y) { return px(q, x, y)[0] < 60 && px(q, x, y)[1] < 60; });
  Rect echo = inkOf(p, redAt);
  // The right and bottom edges are compared because there the red echo stands clear of the black
  // letter.
  EXPECT_EQ(echo.x1, words.x1 + 5);
  EXPECT_EQ(echo.y1, words.y1 + 5);
}

TEST(StyledText, StretchDoublesTheHeight) {
  auto t = textBox("H", 0, 0, 1, 1, 60 * 72.0 / 300);
  RGBA plain = paper(400, 400), tall = paper(400, 400);
  ASSERT_TRUE(drawText(plain, 100, 100, 300, 300, 300, {}, t));
  t.stretch = 2;
  ASSERT_TRUE(drawText(tall, 100, 100, 300, 300, 300, {}, t));
  Rect a = inkOf(plain), b = inkOf(tall);
  // Twice the height with the same width: stretching works upright only. Both edges may be off by
  // part of a pixel, hence the leeway.
  EXPECT_NEAR(b.dy(), 2 * a.dy(), 2);
  EXPECT_NEAR(b.dx(), a.dx(), 1);
}

TEST(StyledText, HollowLettersWithoutOutlineAreRings) {
  auto t = textBox("l", 0, 0, 1, 1, 300 * 72.0 / 300);
  RGBA solid = paper(400, 400), hollow = paper(400, 400);
  ASSERT_TRUE(drawText(solid, 100, 0, 400, 400, 300, {}, t));
  t.hollow = true;
  ASSERT_TRUE(drawText(hollow, 100, 0, 400, 400, 300, {}, t));
  Rect stem = inkOf(solid);
  // The middle of the stem's box, well away from the ends, where the ring would close across the
  // stem.
  int y = (stem.y0 + stem.y1) / 2, mid = (stem.x0 + stem.x1) / 2;
  // A stem much thinner than this could be filled by the ring and prove nothing.
  ASSERT_GT(stem.dx(), 10);
  EXPECT_TRUE(dark(solid, mid, y));
  EXPECT_FALSE(dark(hollow, mid, y)) << "the inside stays paper";
  // The first column may be only partly covered, so the next one counts as well.
  EXPECT_TRUE(dark(hollow, stem.x0, y) || dark(hollow, stem.x0 + 1, y)) << "the edge is a ring";
}

TEST(StyledText, MultiplyWithWhiteWordsLeavesThePaper) {
  auto t = textBox("Hello", 0, 0, 1, 1, 60 * 72.0 / 300);
  t.blend = "multiply";
  t.colour = "#FFFFFF";
  picture::Colour16 blue = picture::fromNRGBA(0x33, 0x66, 0xCC, 255);
  RGBA p = paper(300, 200, blue), q = paper(300, 200, blue);
  ASSERT_TRUE(drawText(p, 0, 0, 300, 200, 300, {}, t));
  // Multiplying by white changes nothing, so the paper must stay the same byte for byte as the
  // copy nobody drew on.
  EXPECT_EQ(std::memcmp(p.pix, q.pix, 300 * 200 * 4), 0);
  t.colour = "#000000";
  ASSERT_TRUE(drawText(p, 0, 0, 300, 200, 300, {}, t));
  EXPECT_GT(inkOf(p).dx(), 50);
}

TEST(StyledText, FoilAndPhotoFills) {
  album::Album a;
  photo::Photo one;
  // No such file: loading this photo has to fail, which the second case below relies on.
  one.Path = "/nowhere/one.jpg";
  a.photos.push_back(one);
  Options o;
  auto words = wordsPhotos(a, o);
  auto t = textBox("Hello", 0, 0, 1, 1, 60 * 72.0 / 300);
  t.colour = "#FF0000";
  // The album holds one photo, so index 5 is out of range and the letters keep their red.
  t.photo = album::WordsPhoto{5, 0.5, 0.5};
  RGBA p = paper(300, 200);
  ASSERT_TRUE(drawText(p, 0, 0, 300, 200, 300, words, t));
  EXPECT_GT(inkOf(p, redAt).dx(), 50) << "a photo out of range leaves the colour";
  t.photo = album::WordsPhoto{0, 0.5, 0.5};
  EXPECT_FALSE(drawText(p, 0, 0, 300, 200, 300, words, t)) << "an unreadable photo is an error";
  t.photo.reset();
  t.foil = "gold";
  RGBA f = paper(300, 200);
  ASSERT_TRUE(drawText(f, 0, 0, 300, 200, 300, words, t));
  // White paper fails the blue limit and black ink the red one, so only golden tones are counted.
  Rect gold = inkOf(f, [](const RGBA& q, int x, int y) { return px(q, x, y)[2] < 160 && px(q, x, y)[0] > 150; });
  EXPECT_GT(gold.dx(), 50);
}

TEST(LabelPhoto, AWhiteTagWithTheName) {
  RGBA p = paper(600, 400, picture::fromNRGBA(255, 0, 0, 255));
  labelPhoto(p, "IMG_0001.jpg", Rect{100, 100, 500, 300}, 300);
  // At 300 dots per inch the tag is 64 pixels high and starts at y = 236, with 12 pixels of white
  // before the name. So (101, 298) is tag and (101, 102) is still photo.
  EXPECT_EQ(px(p, 101, 298)[1], 255) << "white at the bottom-left";
  EXPECT_TRUE(redAt(p, 101, 102));
  EXPECT_TRUE(redAt(p, 99, 298)) << "outside the photo";
  Rect ink = inkOf(p);
  EXPECT_GT(ink.x0, 100);
  // The baseline lies 19 pixels above the photo's lower edge, which leaves room for the letters
  // that hang below it.
  EXPECT_LT(ink.y1, 300);
  EXPECT_GT(ink.dx(), 100);
}

TEST(Render, AGeorgiaTextBoxShowsItsWords) {
  TempDir dir;
  album::Album a = testing::albumOf({""}, {});
  album::TextBox t = textBox("Our wedding day", 1, 1, 10, 3, 60);
  t.font = "Georgia";
  a.spreads[0].texts.push_back(t);
  Options o;
  o.DotsPerInch = 50;
  o.Quality = 90;
  o.Workers = 1;
  auto [files, err] = Render(dir / "out", a, o);
  // A status is true when it carries no error.
  ASSERT_TRUE(err) << err.error().message();
  ASSERT_EQ(files.size(), 1u);
  auto image = photo::DecodeBytes(testing::readWhole(files[0]));
  ASSERT_TRUE(image);
  int darkPixels = 0;
  // Four bytes a pixel, of which the first is tested. Counting dark pixels shows that words were
  // drawn without fixing where they stand.
  for (size_t i = 0; i < image->pix.size(); i += 4) darkPixels += image->pix.data()[i] < 100;
  EXPECT_GT(darkPixels, 500);
}

}  // namespace
}  // namespace printfile

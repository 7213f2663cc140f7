/*
 * Checks the picture measures against small painted pictures whose results can be worked out by
 * hand. The tests share no fixture: each builds its own input and calls the measures directly.
 * Where a result has no simple closed value, two routes are compared instead, such as rawSharpness
 * against laplacianVariance on the same small copy, or lookCode with a turn against lookCode on a
 * picture really turned.
 */
#include "photo/measures.h"

#include <gtest/gtest.h>

#include <numeric>

#include "photo/scan_testing.h"
#include "photo/upright.h"

namespace photo {
namespace {

using testing::painted;
using testing::solid;

TEST(Measures, PureGrayPicture) {
  Image gray = solid(100, 80, 128, 128, 128);
  EXPECT_TRUE(isMono(gray));
  Light l = lightOf(gray);
  EXPECT_DOUBLE_EQ(l.warmth, 0);
  EXPECT_NEAR(l.brightness, 128.0 * 257 / 65535, 1e-9);
  auto pal = paletteOf(gray);
  ASSERT_EQ(pal.size(), 64u);
  EXPECT_EQ(std::count(pal.begin(), pal.end(), 255), 1);
  EXPECT_EQ(std::count(pal.begin(), pal.end(), 0), 63);
  // The index is red bin × 16 + green bin × 4 + blue bin, so gray lands in 2 × 16 + 2 × 4 + 2 =
  // 42. The fullest bin is expected as 255.
  EXPECT_EQ(pal[16 * 2 + 4 * 2 + 2], 255);  // 128 × 257 / 16384 = bin 2
}

TEST(Measures, SmallSaturatedPatchIsNotMono) {
  // A 128 × 128 picture sampled at 64 × 64 points: a red block of 18 × 18 pixels holds
  // 9 × 9 = 81 samples, about 2 percent.
  Image pic = painted(128, 128, [](int x, int y, uint8_t* p) {
    bool red = x < 18 && y < 18;
    p[0] = red ? 255 : 120, p[1] = red ? 0 : 120, p[2] = red ? 0 : 120;
  });
  EXPECT_FALSE(isMono(pic));
  Image pale = painted(128, 128, [](int x, int y, uint8_t* p) {
    bool red = x < 10 && y < 10;  // 25 samples: below 1 percent
    p[0] = red ? 255 : 120, p[1] = red ? 0 : 120, p[2] = red ? 0 : 120;
  });
  EXPECT_TRUE(isMono(pale));
}

TEST(Measures, EmptyPicture) {
  Image empty;
  EXPECT_FALSE(isMono(empty));
  // With no samples there is nothing to average, so the expected result is plain zeros and not a
  // division by a zero count.
  Light l = lightOf(empty);
  EXPECT_EQ(l.brightness, 0);
  EXPECT_EQ(l.warmth, 0);
  EXPECT_EQ(rawSharpness(empty), 0);
}

TEST(Measures, WarmthIsRedMinusBlue) {
  EXPECT_NEAR(lightOf(solid(10, 10, 255, 0, 0)).warmth, 1, 1e-12);
  EXPECT_NEAR(lightOf(solid(10, 10, 0, 0, 255)).warmth, -1, 1e-12);
}

TEST(Measures, ColourBins) {
  EXPECT_EQ(colourBin(0), 0);
  // 16383 and 16384 sit on the two sides of the first bin edge; 65535 / 16384 is just under 4,
  // which keeps the brightest value in bin 3.
  EXPECT_EQ(colourBin(16383), 0);
  EXPECT_EQ(colourBin(16384), 1);
  EXPECT_EQ(colourBin(65535), 3);
}

// A checkerboard is as sharp as it gets; a uniform picture has no edges at all.
TEST(Measures, SharpnessBySize) {
  auto checker = [](int w, int h) {
    return painted(w, h, [](int x, int y, uint8_t* p) { p[0] = p[1] = p[2] = (x + y) % 2 ? 255 : 0; });
  };
  EXPECT_EQ(rawSharpness(checker(7, 300)), 0);
  // 20 × 300: the whole picture's variance.
  GrayImage g = smallGrayCopy(checker(20, 300));
  EXPECT_EQ(g.width, 20);
  EXPECT_DOUBLE_EQ(rawSharpness(checker(20, 300)), laplacianVariance(g));
  EXPECT_GT(rawSharpness(checker(20, 300)), 0);
  // 600 × 400 is shrunk to 512 × 341 and measured by tiles: a sharp quarter keeps it sharp.
  Image half = painted(600, 400, [](int x, int y, uint8_t* p) {
    // The squares are 3 pixels wide so that their contrast survives the shrinking; 150 × 100 is a
    // quarter of each side.
    p[0] = p[1] = p[2] = (x < 150 && y < 100 && (x / 3 + y / 3) % 2) ? 255 : 60;
  });
  EXPECT_GT(rawSharpness(half), 100);
  EXPECT_EQ(rawSharpness(solid(600, 400, 90, 90, 90)), 0);
}

TEST(Measures, LaplacianCountsOutsideAsZero) {
  GrayImage g(3, 3);
  std::fill(g.pix.data(), g.pix.data() + 9, uint8_t{10});
  EXPECT_EQ(laplacianAt(g, 1, 1), 0);
  // At the corner only the right and lower neighbours lie inside, so the value is 10 + 10 − 4 × 10
  // = −20; in the centre four neighbours cancel the −40.
  EXPECT_EQ(laplacianAt(g, 0, 0), 10 + 10 - 40);
}

TEST(Measures, SceneTurnedPutsLeftQuarterOnTop) {
  Image pic = painted(400, 200, [](int x, int, uint8_t* p) {
    bool red = x < 100;
    p[0] = red ? 255 : 0, p[1] = 0, p[2] = 0;
  });
  auto scene = sceneOf(pic, 90);
  ASSERT_EQ(scene.size(), 48u);
  for (int c = 0; c < 4; ++c) EXPECT_EQ(scene[static_cast<size_t>(c) * 3], 255) << c;
  // Entry 12 starts the second row of cells (4 cells × 3 bytes), and steps of 3 visit the red
  // bytes alone.
  for (size_t i = 12; i < 48; i += 3) EXPECT_EQ(scene[i], 0) << i;
  auto straight = sceneOf(pic, 0);
  for (int r = 0; r < 4; ++r) {
    EXPECT_EQ(straight[static_cast<size_t>(r) * 12], 255);
    EXPECT_EQ(straight[static_cast<size_t>(r) * 12 + 3], 0);
  }
}

TEST(Measures, UprightPatchTable) {
  struct Case {
    int turn, r, c, x, y;
  };
  // With a turn of 90 the source cell is x = row, y = 3 − column: row 1, column 2 gives (1, 1). A
  // turn of 45 is read like 0.
  for (const Case& k : {Case{0, 1, 2, 2, 1}, Case{90, 1, 2, 1, 1}, Case{180, 1, 2, 1, 2}, Case{270, 1, 2, 2, 2},
                        Case{45, 0, 3, 3, 0}}) {
    Cell cell = uprightPatch(k.turn, k.r, k.c);
    EXPECT_EQ(cell.x, k.x) << k.turn;
    EXPECT_EQ(cell.y, k.y) << k.turn;
  }
}

TEST(Measures, FingerprintBitsFollowBrightness) {
  // Brightness falling from left to right: every pixel brighter than its right neighbour.
  Image falling = painted(90, 80, [](int x, int, uint8_t* p) { p[0] = p[1] = p[2] = static_cast<uint8_t>(250 - x * 2); });
  EXPECT_EQ(fingerprintOf(falling), ~uint64_t{0});
  Image rising = painted(90, 80, [](int x, int, uint8_t* p) { p[0] = p[1] = p[2] = static_cast<uint8_t>(x * 2); });
  EXPECT_EQ(fingerprintOf(rising), 0u);
  Photo a, b;
  a.Fingerprint = fingerprintOf(falling);
  b.Fingerprint = 0xF0;
  // 0xF0 has 4 bits set, so against 64 set bits 60 differ.
  EXPECT_EQ(LooksDifferentBy(a, b), 60);
}

TEST(Measures, LookCodeFollowsTheTurn) {
  Image pic = testing::busy(300, 200);
  // A copy is handed over, because pic is measured again below.
  Image turned = turnedRGBA(Image(pic), 90);
  EXPECT_EQ(lookCode(pic, 90), lookCode(turned, 0));
  EXPECT_NE(lookCode(pic, 0), lookCode(pic, 90));
}

TEST(Measures, LowFrequenciesOfAFlatBlock) {
  std::array<std::array<double, 32>, 32> p{};
  for (auto& row : p) row.fill(2);
  auto F = lowFrequencies(p);
  // The first coefficient is the plain unscaled sum, 2 × 1024 = 2048; the cosines of the others
  // cancel out.
  EXPECT_NEAR(F[0], 2 * 32 * 32, 1e-9);
  for (int i = 1; i < 64; ++i) EXPECT_NEAR(F[static_cast<size_t>(i)], 0, 1e-9) << i;
}

TEST(Measures, NormaliseSharpness) {
  std::vector<Photo> shoot(5);
  // The zero is left out of the middle: of 1, 2, 3, 4 the upper middle is 3. The expected values
  // fit s / (s + 3 / 2): 3 / 4.5 = 2/3 and 1 / 2.5 = 0.4.
  double values[] = {1, 2, 3, 4, 0};
  for (size_t i = 0; i < shoot.size(); ++i) shoot[i].Sharpness = values[i];
  normaliseSharpness(shoot);
  EXPECT_NEAR(shoot[2].Sharpness, 2.0 / 3, 1e-12);
  EXPECT_NEAR(shoot[0].Sharpness, 0.4, 1e-12);
  EXPECT_EQ(shoot[4].Sharpness, 0);

  std::vector<Photo> dull(3);
  normaliseSharpness(dull);
  for (const Photo& p : dull) EXPECT_EQ(p.Sharpness, 0.5);
}

}  // namespace
}  // namespace photo

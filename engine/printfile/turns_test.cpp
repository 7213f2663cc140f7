#include "printfile/turns.h"

#include <gtest/gtest.h>

namespace printfile {
namespace {

TEST(TurnAbout, PutsTheSourceCentreOnTheTargetCentre) {
  struct Case {
    double degrees;
  } cases[] = {{0}, {5}, {-5}, {90}, {180}};
  for (auto c : cases) {
    picture::Affine m = turnAbout(picture::rect(200, 100), {1000, 500, 1300, 700}, c.degrees);
    double x = m.a * 100 + m.b * 50 + m.c, y = m.d * 100 + m.e * 50 + m.f;
    EXPECT_NEAR(x, 1150, 1e-9) << c.degrees;
    EXPECT_NEAR(y, 600, 1e-9) << c.degrees;
  }
  // A quarter turn lays the source's width down the page.
  picture::Affine q = turnAbout(picture::rect(200, 100), {0, 0, 100, 200}, 90);
  // The top edge, (0,0) to (200,0), runs down the target's right side.
  EXPECT_NEAR(q.c, 100, 1e-9);
  EXPECT_NEAR(q.f, 0, 1e-9);
  EXPECT_NEAR(q.a * 200 + q.c, 100, 1e-9);
  EXPECT_NEAR(q.d * 200 + q.f, 200, 1e-9);
}

TEST(AlphaOf, TakesTheWholePartOfAlphaTimesFactor) {
  picture::RGBA p(picture::rect(2, 1));
  p.at(0, 0)[3] = 255;
  p.at(1, 0)[3] = 100;
  picture::Alpha a = alphaOf(p, 0.45);
  EXPECT_EQ(a.at(0, 0)[0], 114);  // 114.75
  EXPECT_EQ(a.at(1, 0)[0], 45);
}

TEST(BoxBlur, AveragesWithTheEndsRepeated) {
  picture::Alpha a(picture::rect(5, 1));
  uint8_t v[] = {0, 0, 0, 0, 250};
  for (int x = 0; x < 5; x++) a.at(x, 0)[0] = v[x];
  boxBlur(a, 1);
  uint8_t want[] = {0, 0, 0, 83, 166};
  for (int x = 0; x < 5; x++) EXPECT_EQ(a.at(x, 0)[0], want[x]) << x;

  // A radius far beyond the line still averages over repeated ends.
  picture::Alpha b(picture::rect(3, 1));
  b.at(0, 0)[0] = 30;
  b.at(2, 0)[0] = 90;
  boxBlur(b, 10);
  // Each output sums 21 clamped samples: the end values repeat beyond the line.
  EXPECT_EQ(b.at(0, 0)[0], (11 * 30 + 1 * 0 + 9 * 90) / 21);
}

TEST(BoxBlur, BelowRadiusOneChangesNothing) {
  picture::Alpha a(picture::rect(3, 3));
  a.at(1, 1)[0] = 200;
  boxBlur(a, 0);
  EXPECT_EQ(a.at(1, 1)[0], 200);
  EXPECT_EQ(a.at(0, 0)[0], 0);
}

}  // namespace
}  // namespace printfile

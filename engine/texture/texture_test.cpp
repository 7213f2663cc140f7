/*
 * Checks the tiles against a second writing of the grain formulas. Reference works out the value
 * at any point, and the tests compare it with the finished pixels, then use it without speckle to
 * show that opposite edges meet. The others cover name matching, sizes, the shading rule and the
 * sharing of one tile between callers and threads.
 */
#include "texture/texture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

namespace {

// The pixel and edge tests walk this list, so a new grain is covered only once it is added here
// and to Reference.
const char* kGrains[] = {"paper", "linen", "mottled", "canvas", "kraft", "watercolour"};

// The grain formulas written out plainly, apart from the package's code; `speckled` false leaves
// out each pixel's own speckle, which is the part that need not wrap.
struct Reference {
  // Unsigned 32-bit arithmetic, so the products wrap by rule and not by accident; the seeds and
  // constants must agree with the package's to the last digit.
  static uint32_t mix(int64_t x, int64_t y, uint32_t seed) {
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
    h = h ^ (h >> 13);
    h = h * 1274126177u;
    return h ^ (h >> 16);
  }
  static double hash(int64_t x, int64_t y, uint32_t seed) { return mix(x, y, seed) / 4294967295.0; }
  static double smooth(int n, uint32_t seed, double a, double b) {
    double X = a * n, Y = b * n;
    double x0 = std::floor(X), y0 = std::floor(Y);
    double fx = X - x0, fy = Y - y0;
    double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    // Lattice points are folded into 0 to n - 1, so the point at n is the point at 0 and the noise
    // repeats.
    auto c = [&](double i, double j) {
      return hash(int64_t(std::fmod(i + n, n)), int64_t(std::fmod(j + n, n)), seed);
    };
    return (c(x0 + 1, y0 + 1) * sx + c(x0, y0 + 1) * (1 - sx)) * sy +
           (c(x0 + 1, y0) * sx + c(x0, y0) * (1 - sx)) * (1 - sy);
  }
  bool speckled = true;
  double grain(double u, double v, uint32_t seed) const {
    // The formulas subtract 0.5 from the speckle, so answering 0.5 makes that term exactly 0. The
    // speckle itself doesn't wrap: u = 1 hashes column 600, not column 0.
    return speckled ? hash(int64_t(600 * u), int64_t(600 * v), seed) : 0.5;
  }
  double value(const std::string& g, double u, double v) const {
    const double tau = 2 * std::numbers::pi;
    auto s = [&](int n, uint32_t seed) { return smooth(n, seed, u, v); };
    if (g == "paper") return 0.12 * (s(5, 2) - 0.5) + 0.08 * (s(18, 3) - 0.5) + 0.4 * (grain(u, v, 1) - 0.5);
    if (g == "linen") {
      double A = std::sin(tau * (0.35 * smooth(12, 4, u, v) + 150 * v));
      double B = std::sin(tau * (0.35 * smooth(12, 5, v, u) + 150 * u));
      return 0.5 * (smooth(30, 6, 3 * u, 40 * v) - 0.5) + 0.8 * (0.38 * A + 0.38 * B) + 0.25 * (grain(u, v, 7) - 0.5);
    }
    if (g == "mottled") {
      double u2 = u + 0.12 * (s(3, 20) - 0.5), v2 = v + 0.12 * (s(3, 21) - 0.5);
      auto w = [&](int n, uint32_t seed) { return smooth(n, seed, u2, v2); };
      return 2.6 * (0.45 * (w(5, 22) - 0.5) + 0.25 * (w(7, 23) - 0.5) + 0.17 * (w(13, 24) - 0.5) +
                    0.13 * (w(29, 25) - 0.5)) +
             0.2 * (grain(u, v, 11) - 0.5);
    }
    if (g == "canvas") {
      double A = std::sin(tau * (0.2 * smooth(9, 30, u, v) + 70 * v));
      double B = std::sin(tau * (0.2 * smooth(9, 31, v, u) + 70 * u));
      return 0.45 * A * B + 0.3 * (grain(u, v, 32) - 0.5);
    }
    if (g == "kraft")
      return 0.5 * (smooth(60, 40, u, 12 * v) - 0.5) + 0.5 * (smooth(60, 41, 12 * u, v) - 0.5) +
             0.25 * (s(6, 42) - 0.5) + 0.35 * (grain(u, v, 43) - 0.5);
    // Also what any unlisted name gets, as in the package. The contour line is taken where w is
    // within 0.04 of 0: w = 0.02 gives 0.028 - 0.35 = -0.322.
    double w = 0.6 * s(4, 50) + 0.4 * s(9, 51) - 0.5;
    double d = std::abs(w) < 0.04 ? 1.4 * w - 0.35 : 1.4 * w;
    return d + 0.15 * (grain(u, v, 52) - 0.5);
  }
};

TEST(Tile, IsMadeOnceAndShared) {
  const picture::NRGBA* a = texture::Tile("kraft");
  ASSERT_NE(a, nullptr);
  // Compares addresses, not pictures: a second call must return the same object.
  EXPECT_EQ(a, texture::Tile("kraft"));
  EXPECT_EQ(a->bounds, picture::rect(600, 600));
}

TEST(Tile, NamesAreMatchedExactly) {
  // A grain in the wrong case, with a trailing space or with a path before it is no grain, and its
  // width falls back to 3 inches.
  for (const char* name : {"smooth", "Linen", "", "linen ", "../linen"}) {
    EXPECT_EQ(texture::Tile(name), nullptr) << name;
    EXPECT_EQ(texture::ScreenTile(name), nullptr) << name;
    EXPECT_EQ(texture::Inches(name), 3) << name;
  }
}

TEST(Tile, SizesInInchesAndOnScreen) {
  // The screen side is 75 pixels for each inch, so kraft's 4 inches give 300.
  struct Case {
    const char* name;
    double inches;
    int screen;
  } cases[] = {{"kraft", 4, 300}, {"linen", 2, 150}, {"canvas", 2, 150},
               {"mottled", 10, 750}, {"watercolour", 8, 600}, {"paper", 3, 225}};
  for (const Case& c : cases) {
    EXPECT_EQ(texture::Inches(c.name), c.inches) << c.name;
    const picture::NRGBA* s = texture::ScreenTile(c.name);
    ASSERT_NE(s, nullptr) << c.name;
    EXPECT_EQ(s->bounds, picture::rect(c.screen, c.screen)) << c.name;
    EXPECT_EQ(s, texture::ScreenTile(c.name));
  }
}

TEST(Tile, ValuesBecomeWhiteOrBlackShading) {
  using P = std::array<uint8_t, 4>;
  // Zero counts as black with no strength. Values beyond 1 either way are held to full alpha, and
  // 255 × 0.5 = 127.5 is cut to 127.
  EXPECT_EQ(texture::pixelFor(0), (P{0, 0, 0, 0}));
  EXPECT_EQ(texture::pixelFor(1.3), (P{255, 255, 255, 255}));
  EXPECT_EQ(texture::pixelFor(-7), (P{0, 0, 0, 255}));
  EXPECT_EQ(texture::pixelFor(0.5), (P{255, 255, 255, 127}));
  EXPECT_EQ(texture::pixelFor(-0.2), (P{0, 0, 0, 51}));
}

TEST(Tile, PixelsFollowTheFormulas) {
  Reference ref;
  for (const char* g : kGrains) {
    const picture::NRGBA* t = texture::Tile(g);
    ASSERT_NE(t, nullptr);
    int off = 0, lit = 0;
    for (int y = 0; y < 600; ++y)
      for (int x = 0; x < 600; ++x) {
        // The point is worked out as x / 600.0, just as the package does; another way of reaching
        // it could round differently and move the speckle by a column.
        double v = std::clamp(ref.value(g, x / 600.0, y / 600.0), -1.0, 1.0);
        const uint8_t* p = t->at(x, y);
        int alpha = int(255 * std::abs(v));
        bool white = v > 0;
        // Black or white is compared only where alpha is above 0, since a tiny positive value is
        // white with alpha 0. The three colour bytes must be equal at each pixel.
        if (p[3] != alpha || (alpha > 0 && (p[0] == 255) != white) || p[0] != p[1] || p[1] != p[2]) ++off;
        lit += p[3] > 0;
      }
    EXPECT_EQ(off, 0) << g;
    // More than 300000 of the tile's 360000 pixels must carry some shading.
    EXPECT_GT(lit, 300000) << g;  // a grain, not an empty tile
  }
}

TEST(Tile, SmoothPartsWrapAtTheEdges) {
  Reference ref;
  // Leaves only the parts that must meet at the seam.
  ref.speckled = false;
  for (const char* g : kGrains)
    for (int i = 0; i < 600; ++i) {
      double t = i / 600.0;
      // The point one whole tile on must match the start. The small allowance is for rounding, as
      // the sine of many whole turns doesn't come out at exactly 0.
      ASSERT_NEAR(ref.value(g, 1.0, t), ref.value(g, 0.0, t), 1e-9) << g << " row " << i;
      ASSERT_NEAR(ref.value(g, t, 1.0), ref.value(g, t, 0.0), 1e-9) << g << " column " << i;
    }
  // The package's own lattice wraps the same way.
  for (int n : {3, 12, 60})
    for (double a : {0.0, 0.37, 0.999})
      EXPECT_NEAR(texture::smooth(n, 9, a + 1, 0.25), texture::smooth(n, 9, a, 0.25), 1e-12);
}

TEST(Tile, ManyReadersGetOneTile) {
  std::vector<std::thread> readers;
  // Sized before the threads start, so each writes its own slot with no lock and the vector never
  // moves.
  std::vector<const picture::NRGBA*> got(6);
  for (int i = 0; i < 6; ++i) readers.emplace_back([&, i] { got[i] = texture::Tile("canvas"); });
  // All are joined before the slots are read.
  for (auto& r : readers) r.join();
  for (auto* g : got) EXPECT_EQ(g, got[0]);
}

}  // namespace

/*
 * Checks the colour arithmetic with tables of inputs and expected results: reading short and
 * broken colour texts, rounding in blends, the brightness limit, and the full ink set for a dark
 * and a light colour. A failing table row prints its input.
 */
#include "covers/cover_colour.h"

#include <gtest/gtest.h>

namespace covers {
namespace {

TEST(CoverInks, ReadHex) {
  struct {
    const char* in;
    std::array<double, 3> want;
  } cases[] = {
      {"#FFF", {255, 15, 0}},
      {"#2e2C2a", {46, 44, 42}},
      {"102030", {16, 32, 48}},
      {"#12G456", {18, 0, 0}},  // the group that fails and every one after it
      {"#F0F0F0F0", {240, 240, 240}},
      {"", {0, 0, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(readHex(c.in), c.want) << c.in;
}

TEST(CoverInks, MixAndLight) {
  struct {
    const char* a;
    const char* b;
    double s;
    const char* want;
  } mixes[] = {
      {"#abcdef", "#ABCDEF", 0.37, "#ABCDEF"},
      {"#000000", "#FFFFFF", 0.5, "#808080"},  // 127.5 rounds away from zero
      {"#000000", "#010101", 0.5, "#010101"},
      {"#FFFFFF", "#000000", 0.32, "#ADADAD"},
  };
  for (const auto& m : mixes) EXPECT_EQ(mixHex(m.a, m.b, m.s), m.want) << m.a << " " << m.b << " " << m.s;
  EXPECT_TRUE(lightHex("#FFFFFF"));
  EXPECT_FALSE(lightHex("#2E2C2A"));
  // 153 on every channel is exactly 0.6: not light.
  EXPECT_FALSE(lightHex("#999999"));
  // One step higher, 154 / 255 is about 0.604, which passes the limit.
  EXPECT_TRUE(lightHex("#9A9A9A"));
}

TEST(CoverInks, InksForDarkAndLight) {
  struct {
    const char* in;
    coverInks want;
  } cases[] = {
      {"#2E2C2A", {"#2E2C2A", "#E6E6E5", "#1F1E1D", "#8C8B8A", "#E2E1E1", "#D9BF8A"}},
      {"#2e2c2a", {"#2E2C2A", "#E6E6E5", "#1F1E1D", "#8C8B8A", "#E2E1E1", "#D9BF8A"}},
      {"#FFFFFF", {"#FFFFFF", "#434343", "#ADADAD", "#FFFFFF", "#FFFFFF", "#434343"}},
  };
  // The first two rows differ only in letter case and must give the same inks.
  for (const auto& c : cases) {
    const coverInks k = inksFor(c.in);
    EXPECT_EQ(k, c.want) << c.in;
    // Comparing coverInks field by field says nothing of the order all() returns, so the list is
    // spelt out here.
    EXPECT_EQ(k.all(), (std::vector<std::string>{c.want.main, c.want.ink, c.want.deeper, c.want.lighter, c.want.pale,
                                                  c.want.accent}));
  }
}

}  // namespace
}  // namespace covers

#include "covers/tape_colour.h"

#include <gtest/gtest.h>

namespace covers {
namespace {

TEST(TapeColour, LightnessRunsFromBlackToWhite) {
  EXPECT_NEAR(perceived({1, 1, 1}), 100, 1e-9);
  EXPECT_EQ(perceived({0, 0, 0}), 0);
  EXPECT_NEAR(perceived({0.5, 0.5, 0.5}), 53.39, 0.01);
}

TEST(TapeColour, HSLRoundTrip) {
  hsl red = toHSL({0.875, 0.125, 0.125});
  EXPECT_NEAR(red.h, 0, 1e-9);
  EXPECT_NEAR(red.s, 0.75, 1e-9);
  EXPECT_NEAR(red.l, 0.5, 1e-9);
  EXPECT_EQ(fromHSL({0, 0.32, 0.87}), "#E8D3D3");
  // A blue hue lies past 180 degrees; a magenta red one wraps to below 360.
  EXPECT_NEAR(toHSL({0.125, 0.125, 0.875}).h, 240, 1e-9);
  EXPECT_NEAR(toHSL({0.875, 0.125, 0.5}).h, 330, 1e-9);
  EXPECT_EQ(fromHSL(toHSL({0xD0 / 255.0, 0xCD / 255.0, 0xC8 / 255.0})), "#D0CDC8");
}

TEST(TapeColour, StandsOut) {
  struct {
    const char* tape;
    const char* paper;
    const char* other;
    double opacity;
    const char* want;
  } cases[] = {
      // Against white the default tone already shows: the very text comes back.
      {"#E2D3B2", "", "", 0.75, "#E2D3B2"},
      {"#e2d3b2", "", "", 0.75, "#e2d3b2"},
      // Four darker steps make the tone show on a pale paper.
      {"#D0CDC8", "#E4E1DB", "", 0.75, "#BDB9B2"},
      {"#D0CDC8", "#e4e1db", "", 0.75, "#BDB9B2"},
      // No paper left to fail it, or no colour to work on.
      {"#D0CDC8", "paper", "", 0.75, "#D0CDC8"},
      {"tape", "#E4E1DB", "", 0.75, "tape"},
      // Never visible: 30 steps up from 0.2 on black, or down to the 0.15 floor on white.
      {"#333333", "#000000", "", 0, "#CCCCCC"},
      {"#CCCCCC", "#000000", "", 0, "#F2F2F2"},
      {"#808080", "", "", 0, "#262626"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(standsOut(c.tape, c.paper, c.other, c.opacity), c.want) << c.tape << " on " << c.paper;
  }
}

TEST(TapeColour, SearchesAwayFromThePapers) {
  const std::string tape = "#303030";
  hsl was = toHSL({0x30 / 255.0, 0x30 / 255.0, 0x30 / 255.0});
  album::rgb dark, light;
  ASSERT_TRUE(rgbOf(standsOut(tape, "#1A1A1A", "", 0.75), dark));
  EXPECT_GT(toHSL(dark).l, was.l);
  // One light paper among them and the search goes darker, down to its floor.
  ASSERT_TRUE(rgbOf(standsOut(tape, "#1A1A1A", "#FFFFFF", 0.75), light));
  EXPECT_LT(toHSL(light).l, was.l);
  EXPECT_GE(toHSL(light).l, 0.15 - 0.5 / 255);  // the floor, give or take the rounding to a byte
}

TEST(TapeColour, TapeTone) {
  struct {
    const char* colour;
    const char* want;
  } cases[] = {
      {"#FFFFFF", "#CCCCCC"},  // a grey keeps no hue
      {"#A39C92", "#D0CDC8"},  // the mid colour of photos without colour
      {"#a39c92", "#D0CDC8"},
      {"#FF0000", "#DBBDBD"},  // saturation held to 0.3
      {"red", "#E2D3B2"},
      {"", "#E2D3B2"},
      {"#FFF", "#E2D3B2"},
  };
  for (const auto& c : cases) EXPECT_EQ(tapeTone(c.colour), c.want) << c.colour;
}

}  // namespace
}  // namespace covers

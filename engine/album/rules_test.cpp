/*
 * Checks that colour parsing ignores letter case and refuses malformed text.
 */
#include "album/rules.h"

#include <gtest/gtest.h>

namespace album {
namespace {

TEST(Colours, ReadsOnlyHashAndSixDigitsInEitherCase) {
  rgb lower, upper;
  ASSERT_TRUE(rgbOf("#e2d3b2", lower));
  ASSERT_TRUE(rgbOf("#E2D3B2", upper));
  EXPECT_EQ(lower.r, upper.r);
  EXPECT_EQ(lower.g, upper.g);
  EXPECT_EQ(lower.b, upper.b);
  EXPECT_DOUBLE_EQ(upper.r, 0xE2 / 255.0);
  for (const char* bad : {"#E2D3B", "E2D3B2", "", "#E2D3B2 ", "#G2D3B2", "red"}) {
    // Starts at ones, so a zero sum proves that a refusal clears the channels.
    rgb c{1, 1, 1};
    EXPECT_FALSE(rgbOf(bad, c)) << bad;
    EXPECT_EQ(c.r + c.g + c.b, 0) << bad;
  }
}

}  // namespace
}  // namespace album

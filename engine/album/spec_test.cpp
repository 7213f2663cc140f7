/*
 * Checks the step from an album size name to a Spec, then the defaults and small answers that Spec
 * and Area give. Names go through SpecFromSizeName, whose result is held against what NewSpec
 * builds from the expected page; other tests call NewSpec directly and pin its numbers. The tests
 * share no state. Sizes and spacings are compared exactly, so reordering the rounding sums can
 * fail them.
 */
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "album/album.h"

namespace album {
namespace {

// One row: name and spread count go in, width and height are the page expected out, not the open
// spread. Rows with an error leave both at 0, which is not checked.
struct SizeCase {
  std::string name;
  int64_t spreads;
  double width;
  double height;
  std::string error;  // empty when the name is good
};

TEST(SpecFromSizeName, NamesAndErrors) {
  // Some literals are split after a \x escape because the escape takes in all hex digits that
  // follow, so "\x97" and "12" must stay apart. "0x12" is not hexadecimal here: the x is the
  // separator and the first number is 0, which is refused.
  const SizeCase cases[] = {
      {"12x12", 20, 12, 12, ""},
      {"12X12", 20, 12, 12, ""},
      {"12 × 12", 20, 12, 12, ""},
      {"12\xC3\x97" "12", 20, 12, 12, ""},
      {"  12x12  ", 20, 12, 12, ""},
      {"PAGE 12x12", 20, 12, 12, ""},
      {"page12x12", 20, 12, 12, ""},
      {"  Page  8 x 10 ", 20, 8, 10, ""},
      {"8 × 10", 20, 8, 10, ""},
      {"8.5x11", 1, 8.5, 11, ""},
      {"+8x10", 1, 8, 10, ""},
      {"1e1x12", 1, 10, 12, ""},
      // Panoramic names give the open spread: height × spread width.
      {"8x16", 20, 8, 8, ""},
      {"8x20", 20, 10, 8, ""},
      {"8x15.9", 20, 8, 15.9, ""},
      {"12x24", 20, 12, 12, ""},
      {"page 8x16", 20, 8, 16, ""},
      {"page 8x20", 20, 8, 20, ""},
      // A page name is trimmed of any white space (Unicode spaces too); any other name is read
      // as given, where only blanks go.
      {"\tpage 12x12\n", 20, 12, 12, ""},
      {"\xC2\xA0" "page\xE2\x80\x83" "8x20\xE3\x80\x80", 20, 8, 20, ""},
      {"\t12x12", 20, 0, 0, "album size \"\\t12x12\": both numbers must be positive"},
      {"12x12\n", 20, 0, 0, "album size \"12x12\\n\": both numbers must be positive"},
      {"12", 20, 0, 0, "album size \"12\": write it like 12x12"},
      {"12x12x12", 20, 0, 0, "album size \"12x12x12\": write it like 12x12"},
      {"", 20, 0, 0, "album size \"\": write it like 12x12"},
      {"page", 20, 0, 0, "album size \"\": write it like 12x12"},
      {"page 12", 20, 0, 0, "album size \"12\": write it like 12x12"},
      {"0x12", 20, 0, 0, "album size \"0x12\": both numbers must be positive"},
      {"-8x10", 20, 0, 0, "album size \"-8x10\": both numbers must be positive"},
      {"ax10", 20, 0, 0, "album size \"ax10\": both numbers must be positive"},
      {"12x", 20, 0, 0, "album size \"12x\": both numbers must be positive"},
      {"12\tx12", 20, 0, 0, "album size \"12\\tx12\": both numbers must be positive"},
      {"nanx12", 20, 0, 0, "album size \"nanx12\": both numbers must be positive"},
      {"infx12", 20, 0, 0, "album size \"infx12\": both numbers must be positive"},
      {"1e400x12", 20, 0, 0, "album size \"1e400x12\": both numbers must be positive"},
      {"++8x10", 20, 0, 0, "album size \"++8x10\": both numbers must be positive"},
      {"page -8x10", 20, 0, 0, "album size \"-8x10\": both numbers must be positive"},
      // The text quoted is the whole name as given when it is no page name.
      {" 12 ", 20, 0, 0, "album size \" 12 \": write it like 12x12"},
      {"12x12", 0, 0, 0, "an album needs at least one spread, got 0"},
      {"12x12", -3, 0, 0, "an album needs at least one spread, got -3"},
      // The name is checked before the spreads.
      {"12", 0, 0, 0, "album size \"12\": write it like 12x12"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = SpecFromSizeName(c.name, c.spreads);
    // A refused name has no Spec to look at, so the row ends once its full message is compared.
    if (!c.error.empty()) {
      ASSERT_FALSE(s.has_value());
      EXPECT_EQ(s.error().message(), c.error);
      continue;
    }
    ASSERT_TRUE(s.has_value()) << s.error().message();
    EXPECT_EQ(s->pageWidth, c.width);
    EXPECT_EQ(s->pageHeight, c.height);
    EXPECT_EQ(s->spreads, c.spreads);
    // Compares the whole Spec, spacing included. For "8x20" the page is 10 by 8, so the margin
    // must come from the 8 (0.36).
    EXPECT_EQ(*s, NewSpec(c.width, c.height, c.spreads));
  }
}

TEST(NewSpec, SpacingFromTheShortSide) {
  struct Case {
    double w, h, margin, gap;
  };
  // 5 by 7 sits on the edge of rounding: 0.045 × 5 × 100 lands just under 22.5 in doubles and
  // gives 0.22, not 0.23. The turned 7 by 5 must give the same.
  const Case cases[] = {
      {5, 7, 0.22, 0.07},  {7, 5, 0.22, 0.07},    {6, 6, 0.27, 0.08},    {8, 10, 0.36, 0.11},
      {8.5, 11, 0.38, 0.12}, {10, 10, 0.45, 0.14}, {12, 12, 0.54, 0.17}, {16, 20, 0.72, 0.22},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    Spec s = NewSpec(c.w, c.h, 30);
    EXPECT_EQ(s.margin, c.margin);
    EXPECT_EQ(s.gap, c.gap);
  }
}

TEST(NewSpec, Defaults) {
  Spec s = NewSpec(12, 12, 0);  // the count is not checked here
  EXPECT_EQ(s.spreads, 0);
  EXPECT_EQ(s.gutter, 0.75);
  EXPECT_EQ(s.bleed, 0.125);
  EXPECT_EQ(s.safeZone, 0.5);
  EXPECT_EQ(s.maxCrop, 0);
  EXPECT_EQ(s.tidy, 0.05);
  EXPECT_TRUE(s.layflat);
  EXPECT_FALSE(s.fill);
  // NewSpec does not assign frames or right, so these two show what a fresh Spec holds.
  EXPECT_EQ(s.frames, "");
  EXPECT_FALSE(s.right.has_value());
}

TEST(SizeName, NamesOnePage) {
  EXPECT_EQ(NewSpec(8.5, 11, 20).SizeName(), "8.5\xC3\x97" "11");
  EXPECT_EQ(NewSpec(12, 12, 20).SizeName(), "12\xC3\x97" "12");
  EXPECT_EQ(SpecFromSizeName("12x24", 20)->SizeName(), "12\xC3\x97" "12");
  EXPECT_EQ(NewSpec(11.75, 0.1, 1).SizeName(), "11.75\xC3\x97" "0.1");
}

TEST(ShortNumber, FewestDigitsWithoutExponent) {
  EXPECT_EQ(shortNumber(12), "12");
  EXPECT_EQ(shortNumber(8.5), "8.5");
  EXPECT_EQ(shortNumber(11.75), "11.75");
  EXPECT_EQ(shortNumber(0.1), "0.1");
  EXPECT_EQ(shortNumber(1e21), "1000000000000000000000");
  EXPECT_EQ(shortNumber(0.0000001), "0.0000001");
  EXPECT_EQ(shortNumber(-2.5), "-2.5");
  EXPECT_EQ(shortNumber(std::numeric_limits<double>::quiet_NaN()), "NaN");
  EXPECT_EQ(shortNumber(std::numeric_limits<double>::infinity()), "+Inf");
  // The longest whole part a double can have, which must fit the fixed buffer shortNumber writes
  // into.
  EXPECT_EQ(shortNumber(std::numeric_limits<double>::max()).size(), 309u);
}

TEST(Spec, RightPageAndFill) {
  Spec s = NewSpec(10, 10, 20);
  s.fill = true;
  EXPECT_EQ(s.RightPage(), std::make_pair(s.margin, s.gap));
  EXPECT_TRUE(s.RightFill());
  // Once right is set it replaces margin, gap and fill together, so its false wins over the true
  // in s.fill.
  s.right = PageSpacing{0.9, 0.3, false};
  EXPECT_EQ(s.RightPage(), std::make_pair(0.9, 0.3));
  EXPECT_FALSE(s.RightFill());
  s.fill = false;
  s.right->fill = true;
  EXPECT_TRUE(s.RightFill());
}

TEST(Spec, EvenAndSpreadWidth) {
  Spec s = NewSpec(8.5, 11, 20);
  EXPECT_FALSE(s.Even());
  s.frames = "Even";
  EXPECT_FALSE(s.Even());
  s.frames = "even";
  EXPECT_TRUE(s.Even());
  EXPECT_EQ(s.SpreadWidth(), 17);
}

TEST(Area, AspectIsNeverNaN) {
  // The extra parentheses keep the macro from splitting its arguments at the commas inside the
  // braces.
  EXPECT_EQ((Area{0, 0, 3, 2}.Aspect()), 1.5);
  const Area unusable[] = {
      {0, 0, 3, 0},
      {0, 0, 3, -2},
      {0, 0, -3, 2},
      {0, 0, 0, 2},
      {0, 0, std::numeric_limits<double>::quiet_NaN(), 2},
      {0, 0, 3, std::numeric_limits<double>::quiet_NaN()},
      {0, 0, std::numeric_limits<double>::infinity(), 2},
  };
  // NaN equals nothing, itself included, so comparing with 0 rules it out as well.
  for (const Area& a : unusable) EXPECT_EQ(a.Aspect(), 0) << a.width << "/" << a.height;
}

}  // namespace
}  // namespace album

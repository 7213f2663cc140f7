/*
 * Checks one-page layouts and the usable page rectangle against a shared 12 by 12 spec. The first
 * test searches both pages with a fixed seed and looks at names, order, box counts and horizontal
 * limits, then at the empty and single-photo cases. The second varies margin, gap and fill and
 * compares PageAreaOf with worked rectangles.
 */
#include "spread/onepage.h"

#include <gtest/gtest.h>

#include "spread/options.h"
#include "spread/spread_testing.h"

namespace spread {
namespace {

using testing::spec12;

std::vector<photo::Photo> shoot(int n) { return testing::shoot(n, {1.5, 0.667, 1.0, 1.333}); }

TEST(OptionsOnPage, LeftAndRight) {
  const auto photos = shoot(4);
  for (std::string_view page : {"left", "right"}) {
    const auto options = OptionsOnPage(spec12(), photos, {1, 2, 3}, page, 16, 4);
    ASSERT_FALSE(options.empty()) << page;
    const double lo = page == "left" ? 0.5 : 13.25, hi = page == "left" ? 10.75 : 23.5;
    for (size_t i = 0; i < options.size(); ++i) {
      const auto& o = options[i];
      EXPECT_EQ(o.Name, fmt::format("3 on the {} page", page));
      if (i > 0) {
        EXPECT_GE(options[i - 1].Score, o.Score);
      }
      ASSERT_EQ(o.Boxes.size(), 3u);
      for (const auto& b : o.Boxes) {
        EXPECT_GE(b.area.x, lo - 1e-9);
        EXPECT_LE(b.area.x + b.area.width, hi + 1e-9);
      }
    }
    // A want of 0 means no limit, so the size could shrink only if two options looked the same.
    EXPECT_EQ(options.size(), bestDistinct(options, 0).size());  // already distinct
  }
  EXPECT_TRUE(OptionsOnPage(spec12(), photos, {}, "left", 16, 4).empty());
  // A lone photo is centred on its page.
  const auto lone = OptionsOnPage(spec12(), photos, {2}, "left", 16, 4);
  // Sixteen are asked for, but a single photo is expected to give one option.
  ASSERT_EQ(lone.size(), 1u);
  EXPECT_NEAR(lone[0].Boxes[0].area.x + lone[0].Boxes[0].area.width / 2, 5.875, 1e-9);
}

TEST(PageAreaOf, SafeZoneAndFold) {
  struct Case {
    const char* name;
    double margin, gap;
    bool fill;
    const char* page;
    album::Area want;
  };
  // The left page normally ends at 12 - 0.75 = 11.25, so its width is 10.75. With a gap of 2 the
  // half gap wins, the end moves to 11 and the width to 10.5. Without a margin the safe zone still
  // holds the outer edges at 0.5.
  const Case cases[] = {
      {"left", 0.5, 0.2, false, "left", {0.5, 0.5, 10.75, 11}},
      {"right", 0.5, 0.2, false, "right", {12.75, 0.5, 10.75, 11}},
      {"other words give the left page", 0.5, 0.2, false, "both", {0.5, 0.5, 10.75, 11}},
      {"no margin, fill", 0, 0.2, true, "left", {0.5, 0.5, 10.75, 11}},
      {"wide gap", 0.5, 2, false, "left", {0.5, 0.5, 10.5, 11}},
  };
  for (const auto& c : cases) {
    auto s = spec12();
    s.margin = c.margin;
    s.gap = c.gap;
    s.fill = c.fill;
    const auto a = PageAreaOf(s, c.page);
    EXPECT_NEAR(a.x, c.want.x, 1e-9) << c.name;
    EXPECT_NEAR(a.y, c.want.y, 1e-9) << c.name;
    EXPECT_NEAR(a.width, c.want.width, 1e-9) << c.name;
    EXPECT_NEAR(a.height, c.want.height, 1e-9) << c.name;
  }
}

}  // namespace
}  // namespace spread

/*
 * Checks that formatting and parsing undo each other over a table of times, that bad dates and
 * separators are refused, and that zones and nanosecond steps work out.
 */
#include "core/timeval.h"

#include <gtest/gtest.h>


namespace {

TEST(Time, Rfc3339Table) {
  struct Case {
    core::Time t;
    const char* want;
  } cases[] = {
      {core::Time{}, "0001-01-01T00:00:00Z"},
      {core::Time::from_civil(2024, 6, 1, 14, 30, 5, 0, 2 * 3600), "2024-06-01T14:30:05+02:00"},
      {core::Time::from_civil(2024, 6, 1, 14, 30, 5, 120000000, 0), "2024-06-01T14:30:05.12Z"},
      {core::Time::from_civil(1999, 12, 31, 23, 59, 59, 1, -(5 * 3600 + 30 * 60)), "1999-12-31T23:59:59.000000001-05:30"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(core::format_rfc3339(c.t), c.want);
    auto back = core::parse_rfc3339(c.want);
    ASSERT_TRUE(back.has_value()) << c.want;
    // This equality includes the offset, so a zone lost in parsing fails even when the instant is
    // right.
    EXPECT_EQ(*back, c.t) << c.want;
  }
  EXPECT_TRUE(core::Time{}.is_zero());
  EXPECT_FALSE(core::parse_rfc3339("2024-02-30T00:00:00Z").has_value());
  EXPECT_FALSE(core::parse_rfc3339("2024-06-01 14:30:05Z").has_value());
  auto a = core::Time::from_civil(2024, 6, 1, 12, 0, 0, 0, 0);
  auto b = core::Time::from_civil(2024, 6, 1, 14, 0, 0, 0, 2 * 3600);
  EXPECT_TRUE(a.same_instant(b));
  // Stepping back from nsec 0 exercises the borrow from the seconds.
  EXPECT_EQ(a.add_ns(-1).sub_ns(a), -1);
}

}  // namespace

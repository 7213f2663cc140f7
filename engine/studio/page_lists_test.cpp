/*
 * Runs parsePages over a table of typed page lists, against an album with a cover and one without,
 * and checks either the spread indexes it returns or the exact error message.
 */
#include "studio/edit/page_lists.h"

#include <gtest/gtest.h>

#include "studio/open_album_testing.h"

namespace studio {
namespace {

TEST(ParsePages, NumbersCountFromTheCoverWhenThereIsOne) {
  // With a cover the number typed is the index itself. Without one it is one higher, so "1, 3"
  // gives {0, 2}, and "cover" is refused as spread 0.
  album::Album withCover = albumtest::albumOf({"cover", "", "", ""});
  album::Album without = albumtest::albumOf({"", "", ""});
  struct Case {
    const album::Album* a;
    const char* text;
    std::vector<int> want;
    // Empty when the text should parse. Blank text parses to an empty list, repeats are dropped
    // ("2-3, 3, 2" gives {1, 2}) and the typed order is kept.
    const char* err;
  } cases[] = {
      {&withCover, "", {}, ""},
      {&withCover, "  \t ", {}, ""},
      {&withCover, "1-2, cover", {1, 2, 0}, ""},
      {&withCover, "3", {3}, ""},
      {&withCover, "COVER", {0}, ""},
      {&withCover, "4", {}, "there's no spread 4 in this album"},
      {&without, "1, 3", {0, 2}, ""},
      {&without, "0", {}, "there's no spread 0 in this album"},
      {&without, "cover", {}, "there's no spread 0 in this album"},
      {&without, "2-3, 3, 2", {1, 2}, ""},
      {&without, "3, 1-2", {2, 0, 1}, ""},
      {&without, "  2 -  3  ", {1, 2}, ""},
      {&without, "5-3", {}, "write pages like 1-5, 8 (not \"5-3\")"},
      {&without, "1-", {}, "write pages like 1-5, 8 (not \"1-\")"},
      {&without, "-2", {}, "write pages like 1-5, 8 (not \"-2\")"},
      {&without, "1-2-3", {}, "write pages like 1-5, 8 (not \"1-2-3\")"},
      {&without, "a", {}, "write pages like 1-5, 8 (not \"a\")"},
      {&without, "1,,2", {}, "write pages like 1-5, 8 (not \"\")"},
      {&without, "1, 2\t-x", {}, "write pages like 1-5, 8 (not \"2\\t-x\")"},
  };
  for (const auto& c : cases) {
    auto got = parsePages(c.text, *c.a);
    if (*c.err) {
      ASSERT_FALSE(got) << c.text;
      EXPECT_EQ(got.error().message(), c.err) << c.text;
    } else {
      ASSERT_TRUE(got) << c.text << ": " << got.error().message();
      EXPECT_EQ(*got, c.want) << c.text;
    }
  }
}

}  // namespace
}  // namespace studio

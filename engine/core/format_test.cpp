/*
 * Runs the quoting function over a table of plain, escaped, control and broken inputs, each with
 * the exact text expected.
 */
#include "core/format.h"

#include <gtest/gtest.h>


namespace {

TEST(Quote, Table) {
  // std::string members keep their length, so an input may hold a zero byte.
  struct Case {
    std::string in, want;
  } cases[] = {
      {"", R"("")"},
      {"plain", R"("plain")"},
      {"tab\there", R"("tab\there")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"back\\slash", R"("back\\slash")"},
      {"line\nbreak", R"("line\nbreak")"},
      {"caf\xc3\xa9", "\"caf\xc3\xa9\""},
      {std::string("bad\xff\xfe", 5), R"("bad\xff\xfe")"},
      {std::string("nul\0x", 5), R"("nul\x00x")"},
      {"\x7f", R"("\x7f")"},
      {"\xe2\x80\xa8", R"("\u2028")"},
      {"\xc3", R"("\xc3")"},  // cut short
  };
  for (const auto& c : cases) EXPECT_EQ(core::quote(c.in), c.want) << c.in;
}

}  // namespace

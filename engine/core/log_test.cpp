#include "core/log.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(LogTail, KeepsExactlyTheLast64KiB) {
  core::log_to_stderr(false);
  core::log_tail_reset();
  core::log("first entry");
  std::string tail = core::log_tail();
  // "2006/01/02 15:04:05 " then the message and a line break.
  ASSERT_EQ(tail.size(), 20 + 11 + 1);
  EXPECT_EQ(tail[4], '/');
  EXPECT_EQ(tail[10], ' ');
  EXPECT_EQ(tail.substr(20), "first entry\n");

  std::string body(1000, 'x');
  for (int i = 0; i < 200; ++i) core::logf("entry {} {}", i, body);
  tail = core::log_tail();
  ASSERT_EQ(tail.size(), core::kLogTailBytes);
  // Ends with the newest entry; the oldest kept one is cut at the front.
  EXPECT_TRUE(tail.ends_with("entry 199 " + body + "\n"));
  EXPECT_EQ(tail.substr(tail.size() - 2 * (20 + 10 + 1001)).find("entry 198 "), 20u);
  EXPECT_EQ(tail.find("entry 0 "), std::string::npos);
  EXPECT_EQ(tail.back(), '\n');
  core::log_to_stderr(true);
}

}  // namespace

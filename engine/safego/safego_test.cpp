/*
 * Checks failure containment by reading the log tail: on the caller's thread, on a detached thread
 * and in a repeating loop. The background cases poll with an upper limit, since nothing can be
 * joined.
 */
#include "safego/safego.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "core/log.h"

// Outside the anonymous namespace so that its name is in the symbol table the stack shows.
[[gnu::noinline]] void tv_fail_deep() { throw std::runtime_error("disk on fire"); }

namespace {

// Clears the log tail before each test so that searches do not find earlier entries, and keeps the
// expected failures off stderr.
class SafegoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::log_to_stderr(false);
    core::log_tail_reset();
  }
  void TearDown() override { core::log_to_stderr(true); }
};


TEST_F(SafegoTest, RunLogsNameFailureAndStackAndTheLoopGoesOn) {
  int done = 0;
  for (int i = 0; i < 3; ++i) {
    safego::Run("scoring a photo", [&] {
      // The throw comes before the increment, so only rounds 0 and 2 count and done ends at 2.
      if (i == 1) tv_fail_deep();
      ++done;
    });
  }
  EXPECT_EQ(done, 2);
  std::string tail = core::log_tail();
  EXPECT_NE(tail.find("work \"scoring a photo\" stopped: disk on fire\n"), std::string::npos) << tail;
  // The stack follows, naming the function that failed.
  EXPECT_NE(tail.find("tv_fail_deep"), std::string::npos) << tail;
}

TEST_F(SafegoTest, GoContainsFailureOnItsOwnThread) {
  std::atomic<bool> ran{false};
  safego::Go("check in", [&] {
    ran = true;
    throw 42;  // not even an exception class
  });
  // Waits at most 200 times 5 ms, about one second. The entry is written after ran is set, so once
  // it shows up ran is already true.
  for (int i = 0; i < 200 && core::log_tail().find("check in") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(ran);
  EXPECT_NE(core::log_tail().find("background work \"check in\" stopped: unexpected failure of type int"),
            std::string::npos)
      << core::log_tail();
}

TEST_F(SafegoTest, ForeverRestartsAfterEachEndAndLogsOnlyFailures) {
  std::atomic<int> runs{0};
  safego::ForeverEvery("sync", [&] {
    int n = ++runs;
    // Only the second run fails; reaching four runs shows that the loop went on after both a
    // failure and normal ends.
    if (n == 2) throw std::runtime_error("offline");
  }, std::chrono::milliseconds(10));
  for (int i = 0; i < 500 && runs < 4; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_GE(runs.load(), 4);
  std::string tail = core::log_tail();
  EXPECT_NE(tail.find("background work \"sync\" stopped, starting again in 30 seconds: offline"), std::string::npos);
  // One failure, one entry.
  EXPECT_EQ(tail.find("stopped, starting again"), tail.rfind("stopped, starting again"));
}

// Uses no fixture, so it silences, clears and restores the log itself.
TEST(Quoting, NamesWithSpecialCharactersAreEscaped) {
  core::log_to_stderr(false);
  core::log_tail_reset();
  safego::Run("a \"quoted\"\tname", [] { throw std::runtime_error("x"); });
  EXPECT_NE(core::log_tail().find(R"(work "a \"quoted\"\tname" stopped: x)"), std::string::npos);
  core::log_to_stderr(true);
}

}  // namespace

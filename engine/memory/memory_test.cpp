/*
 * Checks how nested holds on the allocator's trim target are counted and undone, reading the
 * process-wide count and target back after each step.
 */
#include "memory/memory.h"

#include <gtest/gtest.h>

namespace {

TEST(Tight, HoldsNestAndRestoreOnlyAtTheLastRelease) {
  size_t before = memory::TrimTarget();
  // Both release orders run, because the lowered target has to outlast whichever hold ends first,
  // not just the one taken first.
  for (bool first_released_first : {true, false}) {
    auto a = memory::Tight();
    size_t tight = memory::TrimTarget();
    EXPECT_LT(tight, before);
    auto b = memory::Tight();
    EXPECT_EQ(memory::Holds(), 2);
    (first_released_first ? a : b).release();
    EXPECT_EQ(memory::TrimTarget(), tight);
    // A second call of the same release does not end the other hold.
    (first_released_first ? a : b).release();
    EXPECT_EQ(memory::Holds(), 1);
    EXPECT_EQ(memory::TrimTarget(), tight);
    (first_released_first ? b : a).release();
    EXPECT_EQ(memory::Holds(), 0);
    EXPECT_EQ(memory::TrimTarget(), before);
  }
}

TEST(HandBack, ReturnsWithoutTouchingHolds) {
  auto r = memory::Tight();
  memory::HandBack();
  EXPECT_EQ(memory::Holds(), 1);
  r.release();
}

}  // namespace

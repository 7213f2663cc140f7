/*
 * Uses a counter as the thing held, to show that it is given back once by release, scope end,
 * exception or assignment, and that a move hands it on without giving it back.
 */
#include "core/hold.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

struct countGiver {
  // The counter is borrowed, so it must outlive the hold.
  int* given;
  void operator()() const { ++*given; }
};
using counted = core::Hold<countGiver>;

TEST(Hold, GivesBackExactlyOnceWhicheverWayItEnds) {
  int given = 0;
  {
    counted h(countGiver{&given});
    EXPECT_TRUE(h.held());
    h.release();
    h.release();
    EXPECT_FALSE(h.held());
  }
  EXPECT_EQ(given, 1);

  // An exception on the way out gives it back too.
  given = 0;
  try {
    counted h(countGiver{&given});
    throw std::runtime_error("failed mid-way");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(given, 1);
}

TEST(Hold, MovingPassesTheHoldOnAndAssigningEndsTheOldOne) {
  int first = 0, second = 0;
  std::vector<counted> kept;
  {
    counted a(countGiver{&first});
    kept.push_back(std::move(a));
    EXPECT_FALSE(a.held());  // NOLINT(bugprone-use-after-move): a moved-from hold is empty
  }
  EXPECT_EQ(first, 0);
  // Assignment releases the old hold first, so first becomes 1. The temporary is emptied by the
  // move, so its destructor leaves second at 0.
  kept[0] = counted(countGiver{&second});
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);
  kept.clear();
  EXPECT_EQ(second, 1);
  counted none;
  EXPECT_FALSE(none.held());
}

}  // namespace

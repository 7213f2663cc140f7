/*
 * Checks that a work hold is counted down once however often it is released, and that lowering a
 * worker's priority leaves the main thread's alone.
 */
#include "gentle/gentle.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(Work, ReleaseActsOnce) {
  int base = gentle::InProgress();
  auto a = gentle::Work();
  auto b = gentle::Work();
  EXPECT_EQ(gentle::InProgress(), base + 2);
  a.release();
  a.release();
  EXPECT_EQ(gentle::InProgress(), base + 1);
  b.release();
  EXPECT_EQ(gentle::InProgress(), base);
}

TEST(Thread, LowersOnlyTheWorkersOwnThread) {
  int main_before = gentle::current();
  int inside = 0;
  std::thread worker([&] {
    auto restore = gentle::Thread();
    inside = gentle::current();
    restore.release();
  });
  worker.join();
  // Not exactly 10, since a thread already nicer than that is left as it is.
  EXPECT_GE(inside, 10);
  EXPECT_EQ(gentle::current(), main_before);
}

}  // namespace

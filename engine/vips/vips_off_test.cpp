/*
 * Checks that with the switch set, each operation reports that it did no work, and that neither
 * the sizing nor the write callback is called. The variable is set while globals are initialised,
 * because the start-up outcome is fixed at first use.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "vips/vips.h"

namespace vips {
namespace {

// Switched off before anything in this program asks for libvips.
const int kSwitchedOff = ::setenv("TESSAVINE_NO_VIPS", "1", 1);

TEST(SwitchedOff, EveryOperationLeavesTheWorkToTheCaller) {
  ASSERT_EQ(kSwitchedOff, 0);
  EXPECT_FALSE(Ready());
  EXPECT_EQ(Why(), "switched off (TESSAVINE_NO_VIPS)");
  bool asked = false;
  auto cut = Cut("/nowhere.jpg", 0, [&](int, int) {
    asked = true;
    return Cutting{picture::rect(1, 1), 1, 1};
  });
  ASSERT_FALSE(cut);
  EXPECT_EQ(cut.error().message(), "libvips isn't working on this computer");
  bool wrote = false;
  picture::RGBA p(picture::rect(4, 4));
  auto [handled, status] = JPEG(p, picture::rect(4, 4), 90, [&](std::string_view) {
    wrote = true;
    return core::Status{};
  });
  EXPECT_FALSE(handled);
  // An unhandled JPEG still carries a good status, so callers must look at handled first.
  EXPECT_TRUE(status);
  EXPECT_FALSE(SaveCopies(p, 0, {{360, "/nowhere/a.jpg"}}));
  EXPECT_FALSE(SaveCopyOfFile("/nowhere.jpg", 0, 360, "/nowhere/a.jpg"));
  EXPECT_FALSE(asked);
  EXPECT_FALSE(wrote);
}

}  // namespace
}  // namespace vips

#include "vips/vips.h"

#include <gtest/gtest.h>

namespace vips {
namespace {

TEST(Vips, WithoutTheLibraryEveryOperationLeavesTheWorkToTheCaller) {
  EXPECT_FALSE(Ready());
  EXPECT_EQ(Why(), "libvips isn't working on this computer");
  bool asked = false;
  auto cut = Cut("/nowhere.jpg", 0, [&](int, int) {
    asked = true;
    return Cutting{picture::rect(1, 1), 1, 1};
  });
  ASSERT_FALSE(cut);
  EXPECT_EQ(cut.error().message(), "libvips isn't working on this computer");
  bool wrote = false;
  auto [handled, status] = JPEG(picture::RGBA(picture::rect(4, 4)), picture::rect(4, 4), 90, [&](std::string_view) {
    wrote = true;
    return core::Status{};
  });
  EXPECT_FALSE(handled);
  EXPECT_TRUE(status);
  EXPECT_FALSE(SaveCopies(picture::RGBA(picture::rect(4, 4)), 0, {{360, "/nowhere/a.jpg"}}));
  EXPECT_FALSE(SaveCopyOfFile("/nowhere.jpg", 0, 360, "/nowhere/a.jpg"));
  EXPECT_FALSE(asked);
  EXPECT_FALSE(wrote);
}

}  // namespace
}  // namespace vips

/*
 * Checks three promises of the error type: wrapping puts context before the message and keeps the
 * inner error reachable, matching goes by identity and not by text, and operating-system errors
 * read in lower case.
 */
#include "core/error.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

using core::Error;

const Error ErrSentinel("the photos stopped being read");

TEST(Error, WrapKeepsCauseAndMessage) {
  Error inner = core::errorf("open {}: no such file", "/x");
  Error outer = core::wrapf(inner, "reading folder {}", "/photos");
  EXPECT_EQ(outer.message(), "reading folder /photos: open /x: no such file");
  // ASSERT, not EXPECT: the next line dereferences the cause and must not run when it is null.
  ASSERT_NE(outer.cause(), nullptr);
  EXPECT_EQ(outer.cause()->message(), inner.message());
  EXPECT_TRUE(outer.is(inner));
  EXPECT_EQ(fmt::format("{}", outer), outer.message());
}

TEST(Error, SentinelsCompareByIdentityThroughWrapping) {
  Error same_text("the photos stopped being read");
  EXPECT_FALSE(same_text.is(ErrSentinel));
  // Two layers, so a match has to look past the direct cause.
  Error wrapped = core::wrapf(core::wrapf(ErrSentinel, "scan"), "job");
  EXPECT_TRUE(wrapped.is(ErrSentinel));
  Error copy = ErrSentinel;
  EXPECT_TRUE(copy.is(ErrSentinel));
  EXPECT_TRUE(copy.same(ErrSentinel));
}

TEST(Error, OsErrorIsLowerCase) {
  EXPECT_EQ(core::os_error("open", "/nope", ENOENT).message(), "open /nope: no such file or directory");
}

}  // namespace

/*
 * Checks that known() gives a known error for its exact text and a plain one otherwise, and that
 * an account survives the trip through JSON.
 */
#include "accounts/api.h"

#include <gtest/gtest.h>

namespace accounts {
namespace {

TEST(Known, GivesTheKnownErrorItselfOnlyForItsExactText) {
  EXPECT_TRUE(known("Incorrect email or password.").same(ErrWrongLogin()));
  EXPECT_TRUE(known("Registration is not open yet.").same(ErrSignupsClosed()));
  // One extra space is enough to miss the table, and the text is still kept as received.
  core::Error near = known("Incorrect email or  password.");
  EXPECT_FALSE(near.is(ErrWrongLogin()));
  EXPECT_EQ(near.message(), "Incorrect email or  password.");
  // The transport error is not one the service can send back.
  EXPECT_FALSE(known("No internet connection.").is(ErrNoConnection()));
}

TEST(PublicJSON, LeavesOutANoPictureAndReadsBack) {
  Public p{"a1", "Ann", "Studio A", "ann@example.com", "+441234", "GB", true, 0};
  std::string text = core::json::dump(toJSON(p));
  EXPECT_EQ(text, R"({"id":"a1","name":"Ann","studio":"Studio A","email":"ann@example.com","phone":"+441234","country":"GB","verified":true})");
  // A nonzero picture brings the last field into the JSON, so the round trip covers all eight.
  p.picture = 1700000000123;
  EXPECT_EQ(publicFromJSON(toJSON(p)), p);
}

}  // namespace
}  // namespace accounts

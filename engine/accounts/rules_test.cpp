/*
 * Checks the sign-up rules mostly through tables of inputs and expected answers, down to the exact
 * sentence shown to the user. An empty expected text means accepted for names, addresses and
 * passwords, but refused for phone numbers. The tests read the real embedded lists, so they also
 * fail when a list can't be read or lacks a domain or country used here.
 */
#include "accounts/rules.h"

#include <gtest/gtest.h>

namespace accounts {
namespace {

// Turns success into an empty text, so one comparison covers both the accepted and the refused
// rows.
std::string problem(const core::Status& s) { return s ? "" : s.error().message(); }

TEST(CheckPassword, AppliesTheRulesInOrder) {
  // The long rows swap their first 10 characters for 10 others, which keeps the length at 72 or 73
  // and stops the password from being one letter repeated. The first row has 7 bytes, one too few.
  struct Case {
    std::string password;
    const char* want;
  } cases[] = {
      {"short1!", "Use at least 8 characters."},
      {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", ""},  // four letters outside ASCII are eight bytes
      {std::string(72, 'a') .replace(0, 10, "Zq3#vK9!mR"), ""},
      {std::string(73, 'b').replace(0, 10, "Zq3#vK9!mR"), "Use 72 characters or fewer."},
      {"  PassWord-123!! ", "This password is too common. Choose a stronger one."},
      {"Tessavine", "This password is too common. Choose a stronger one."},
      {"abcabcabcabc", "This password is too common. Choose a stronger one."},
      {"x1x1x1x1", "This password is too common. Choose a stronger one."},
      {"My-LEE-Photos-7", ""},                // "lee" has only three letters
      {"annabel.Lindqvist7", "Your password can't contain your name or email address."},
      {"Prefix-annabelle-9", "Your password can't contain your name or email address."},
      {"Lantern-Fields-42", ""},
  };
  for (const Case& c : cases) {
    // The double space in the name must not produce an empty word, which would be found in every
    // password. The nullptr makes an empty BreachTest, so that step is skipped.
    EXPECT_EQ(problem(checkPassword(c.password, "Annabel  Lee Lindqvist", "annabelle@example.com", nullptr)), c.want)
        << c.password;
  }
  // Knows only the spelling with a space in front, which proves that the password arrives
  // untrimmed: the same password without the space passes below.
  BreachTest breached = [](const std::string& p) { return p == " Lantern-Fields-42"; };
  EXPECT_EQ(problem(checkPassword(" Lantern-Fields-42", "Ann", "a@example.com", breached)),
            "This password has appeared in a data breach. Choose a different one.");
  EXPECT_EQ(problem(checkPassword("Lantern-Fields-42", "Ann", "a@example.com", breached)), "");
}

TEST(IsCommon, CatchesOnePieceWrittenOverAndOver) {
  EXPECT_TRUE(isCommon("aaaaaaaa"));
  // Two copies are enough to count as repeated.
  EXPECT_TRUE(isCommon("abab"));
  // Five characters divide only into pieces of one, and "b" differs from "a", so the near-repeat
  // passes.
  EXPECT_FALSE(isCommon("ababa"));
  EXPECT_FALSE(isCommon(""));
  // One character can't hold two copies of anything.
  EXPECT_FALSE(isCommon("a"));
  EXPECT_EQ(plain("  Pass-Word 1! "), "password1");
}

TEST(NameAndAddress, RefuseWhatCannotBeAnAccount) {
  std::string name120(120, 'n');
  std::string name121(121, 'n');
  std::string accented120;
  // 120 letters of two bytes each, 240 bytes in all, so a limit counted in bytes would refuse this
  // name.
  for (int i = 0; i < 120; ++i) accented120 += "\xc3\xa9";
  struct Case {
    std::string name, studio, email;
    const char* want;
  } cases[] = {
      {"", "S", "a@example.com", "Enter your name."},
      {"A", "", "a@example.com", "Enter your studio name."},
      {name120, "S", "a@example.com", ""},
      {accented120, "S", "a@example.com", ""},
      {name121, "S", "a@example.com", "Names must be 120 characters or fewer, on one line."},
      {"Ann\nLee", "S", "a@example.com", "Names must be 120 characters or fewer, on one line."},
      {"Ann", "Studio\xc2\x85", "a@example.com", "Names must be 120 characters or fewer, on one line."},
      {"Ann", "S", "ann@localhost", "Enter a valid email address."},
      {"Ann", "S", "Ann <ann@example.com>", "Enter a valid email address."},
      {"Ann", "S", "ann@mailinator.com", "Use a permanent email address."},
      {"Ann", "S", "ann@eu.mailinator.com", "Use a permanent email address."},
      {"Ann", "S", "ann@example.com", ""},
  };
  // The rows with a bad name carry a good address and the other way round, so each expected
  // sentence can come from one rule only. The bytes C2 85 after "Studio" are U+0085, a line break
  // outside ASCII.
  for (const Case& c : cases) EXPECT_EQ(problem(nameAndAddressProblem(c.name, c.studio, c.email)), c.want) << c.name << " " << c.email;
}

TEST(PlainAddress, TakesOnlyABareAddress) {
  // Covers signs that are allowed without quotes, and a domain with several dots.
  for (const char* good : {"ann@example.com", "ann.lee+x@mail.example.co.uk", "o'neil@example.ie", "j_#!$%&*=?^{}|~@ex-ample.com"}) {
    EXPECT_TRUE(plainAddress(good)) << good;
  }
  // Between them these lack a part or a dot in the domain, have a second "@", misplace a dot, or
  // use quotes, comments, spaces or brackets.
  for (const char* bad : {"ann@example", "@example.com", "ann@", "ann", "a@b@example.com", ".ann@example.com",
                          "ann.@example.com", "an..n@example.com", "ann@example..com", "ann@.example.com",
                          "\"ann\"@example.com", "ann(x)@example.com", "ann lee@example.com", "ann@[192.0.2.1]",
                          "ann@example.com.", "<ann@example.com>"}) {
    EXPECT_FALSE(plainAddress(bad)) << bad;
  }
  // The parts add up to 64 + 1 + 185 + 4 = 254, the longest length taken; one more "b" below tips
  // it over.
  EXPECT_TRUE(plainAddress(std::string(64, 'a') + "@" + std::string(185, 'b') + ".com"));   // 254 bytes
  EXPECT_FALSE(plainAddress(std::string(64, 'a') + "@" + std::string(186, 'b') + ".com"));  // 255
}

TEST(IsThrowaway, LooksUpEveryParentOfTwoLabelsOrMore) {
  EXPECT_TRUE(isThrowaway("x@mailinator.com"));
  // Found on the third lookup, after a.b.mailinator.com and b.mailinator.com.
  EXPECT_TRUE(isThrowaway("x@a.b.mailinator.com"));
  EXPECT_FALSE(isThrowaway("x@gmail.com"));
  // A bare top-level label has no dot, so it is never looked up.
  EXPECT_FALSE(isThrowaway("x@com"));
  EXPECT_FALSE(isThrowaway("no-at-sign"));
}

TEST(FullPhone, WritesOneNumberOneWayHoweverItWasTyped) {
  // The British rows reach one result by four routes: a leading 0, "+44" with "(0)", 0044, and a
  // bare 44 in front of ten digits. The last rows fail on 5 digits, on 15 digits after the code,
  // and on a country that isn't listed.
  struct Case {
    const char* country;
    const char* phone;
    const char* want;  // empty: refused
  } cases[] = {
      {"gb", "07700 900123", "+447700900123"},
      {"GB", "+44 (0)7700 900123", "+447700900123"},
      {"GB", "0044 7700 900123", "+447700900123"},
      {" GB ", "447700900123", "+447700900123"},
      {"US", "1 (415) 555-0100", "+14155550100"},
      {"US", "(415) 555-0100", "+14155550100"},
      {"CA", "+1 415 555 0100", "+14155550100"},
      {"DE", "030 1234567", "+49301234567"},
      {"NG", "0803 123 4567", "+2348031234567"},
      {"AX", "018 12345", "+3581812345"},
      {"GB", "12345", ""},
      {"GB", "+44 123456789012345", ""},
      {"ZZ", "07700 900123", ""},
      {"", "07700 900123", ""},
  };
  for (const Case& c : cases) {
    auto r = fullPhone(c.country, c.phone);
    if (std::string(c.want).empty()) {
      // ASSERT ends the test at this row, so error() below is not called on a success, nor *r on a
      // failure.
      ASSERT_FALSE(r) << c.country << " " << c.phone;
      EXPECT_EQ(r.error().message(), "Check the phone number and country code.");
    } else {
      ASSERT_TRUE(r) << c.country << " " << c.phone;
      EXPECT_EQ(*r, c.want);
    }
  }
}

TEST(CallingCodes, KnowTheTellingRows) {
  EXPECT_EQ(callingCode("US"), 1);
  // Canada and the United States share a code, so the table can't be turned round to find a
  // country from its number.
  EXPECT_EQ(callingCode("CA"), 1);
  EXPECT_EQ(callingCode("GB"), 44);
  EXPECT_EQ(callingCode("DE"), 49);
  EXPECT_EQ(callingCode("NG"), 234);
  EXPECT_EQ(callingCode("AX"), 358);
  // The lookup itself doesn't change case; the "gb" row above works because fullPhone does.
  EXPECT_FALSE(callingCode("gb"));
  EXPECT_EQ(onlyDigits("+44 (0)77-00"), "4407700");
}

}  // namespace
}  // namespace accounts

/*
 * Checks the tokens, codes, links and bcrypt helpers at a fixed time. The time is passed into each
 * call that needs one, so expiry is tested to the nanosecond without waiting. Forged and four-part
 * tokens are put together by hand, using sign where the signature has to be right.
 */
#include "accounts/tokens.h"

#include <gtest/gtest.h>

namespace accounts {
namespace {

const core::Time kNow = core::Time::from_civil(2026, 3, 5, 14, 7, 0, 0, 0);

// The zero time means no cut-off, so only the tests that set since see tokens revoked by it.
Tokens keyed() { return Tokens{std::string(64, 'a'), core::Time{}}; }

TEST(Tokens, AreGoodUpToAndIncludingTheirExpirySecond) {
  Tokens t = keyed();
  std::string token = t.Issue("acc1", 3, kNow);
  auto parsed = t.parse(token, kNow);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->id, "acc1");
  EXPECT_EQ(parsed->epoch, 3);
  EXPECT_EQ(parsed->expiry, kNow.unix_sec + 30 * 86400);
  // parse compares whole seconds, so the token lasts through the 999,999,999 ns after its expiry
  // second begins; one more nanosecond starts the next second.
  core::Time last = kNow.add_ns(int64_t{30} * 86400 * 1'000'000'000 + 999'999'999);
  EXPECT_TRUE(t.Check(token, last));
  EXPECT_FALSE(t.Check(token, last.add_ns(1)));
}

TEST(Tokens, HaveFiveDottedPartsWithAnUnpaddedURLSafeSignature) {
  std::string token = keyed().Issue("acc1", 0, kNow);
  size_t dots = std::count(token.begin(), token.end(), '.');
  EXPECT_EQ(dots, 4u);
  std::string sig = token.substr(token.rfind('.') + 1);
  // A SHA-256 MAC is 32 bytes, which base64 writes as 43 characters and one "=" that is dropped.
  EXPECT_EQ(sig.size(), 43u);
  EXPECT_EQ(sig.find_first_of("+/="), std::string::npos);
}

TEST(Tokens, RefuseWhatWasNotSignedWithTheKey) {
  Tokens t = keyed();
  std::string token = t.Issue("acc1", 0, kNow);
  std::string body = token.substr(0, token.rfind('.'));
  std::string changed = token;
  // The last character carries only four bits of the MAC, so "A" and "B" there could decode to the
  // same bytes. The token is refused all the same because the texts are compared.
  changed.back() = changed.back() == 'A' ? 'B' : 'A';
  std::string fourPart = "acc1.0." + std::to_string(kNow.unix_sec + 60);
  struct Case {
    std::string token;
    bool good;
  } cases[] = {
      {token, true},
      {changed, false},
      {token + ".x", false},                                       // six parts
      {"acc1.x." + std::to_string(kNow.unix_sec + 60) + ".n", false},  // epoch not a number
      {fourPart + "." + t.sign(fourPart), true},                   // no nonce
      {"acc1.x." + std::to_string(kNow.unix_sec + 60) + "." + t.sign("acc1.x." + std::to_string(kNow.unix_sec + 60)), false},
      {body + ".", false},
      {"", false},
  };
  // The signed "acc1.x" case gets past the signature and fails only on its epoch; the unsigned one
  // already fails on its signature. A body with a bare dot after it has an empty signature.
  for (const Case& c : cases) EXPECT_EQ(t.Check(c.token, kNow).has_value(), c.good) << c.token;
  EXPECT_FALSE(Tokens{}.Check(token, kNow));                      // no key, no tokens
  EXPECT_FALSE((Tokens{std::string(64, 'b'), {}}.Check(token, kNow)));  // another key
}

TEST(Tokens, IssuedBeforeSinceCountAsRevoked) {
  Tokens t = keyed();
  std::string token = t.Issue("acc1", 0, kNow);
  t.since = kNow.add_ns(1'000'000'000);
  EXPECT_FALSE(t.Check(token, kNow));
  // A token issued in the very second of since is still good; only earlier ones are revoked.
  EXPECT_TRUE(t.Check(t.Issue("acc1", 0, t.since), kNow));
}

TEST(Tokens, TwoInOneSecondDifferAndSoDoTheirKeys) {
  Tokens t = keyed();
  // Id, epoch and expiry are equal here, so the nonce alone makes the difference.
  std::string a = t.Issue("acc1", 0, kNow), b = t.Issue("acc1", 0, kNow);
  EXPECT_NE(a, b);
  EXPECT_NE(tokenKey(a), tokenKey(b));
  EXPECT_EQ(tokenKey(a).size(), 32u);
}

TEST(Codes, AreSixDigitsGoodToTheirExpiryForFiveTries) {
  auto [code, kept] = newCode(kNow);
  ASSERT_EQ(code.size(), 6u);
  EXPECT_EQ(code.find_first_not_of("0123456789"), std::string::npos);
  EXPECT_TRUE(kept.hash.starts_with("$2b$04$")) << kept.hash;
  EXPECT_EQ(kept.expires, kNow.add_ns(kCodeLifeNs));

  Code c = kept;
  // White space around the typed code is ignored, and the instant of expiry itself still counts as
  // in time.
  EXPECT_TRUE(c.check("  " + code + " ", kept.expires));
  EXPECT_EQ(c.tries, 1);
  c = kept;
  EXPECT_FALSE(c.check(code, kept.expires.add_ns(1)));
  // A code that has expired is refused without using up a try.
  EXPECT_EQ(c.tries, 0);

  c = kept;
  // Chosen so that it stays wrong even when the drawn code is 000000.
  std::string wrong = code == "000000" ? "000001" : "000000";
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(c.check(wrong, kNow));
  EXPECT_FALSE(c.check(code, kNow));  // the sixth try fails even when right
  EXPECT_EQ(c.tries, 5);
  EXPECT_FALSE(Code{}.check("", kNow));
}

TEST(Links, AreKeptAsTheirHashAndCheckedLikeCodes) {
  auto [token, kept] = newLink(kNow);
  EXPECT_EQ(token.size(), 43u);
  EXPECT_EQ(kept.hash, linkHash(token));
  EXPECT_EQ(kept.hash.size(), 64u);
  EXPECT_EQ(kept.expires, kNow.add_ns(kLinkLifeNs));
  Link l = kept;
  EXPECT_FALSE(l.check(token + "x", kNow));
  EXPECT_TRUE(l.check(" " + token, kNow));
  // The right token counts as a try too, just like the wrong one before it.
  EXPECT_EQ(l.tries, 2);
}

TEST(Bcrypt, HashesAtTheCostAskedAndMatchesOnlyThePassword) {
  auto h = hashPassword("correct horse", 5);
  ASSERT_TRUE(h);
  EXPECT_TRUE(h->starts_with("$2b$05$"));
  EXPECT_EQ(bcryptCost(*h), 5);
  EXPECT_TRUE(bcryptMatches(*h, "correct horse"));
  EXPECT_FALSE(bcryptMatches(*h, "correct horsf"));
  EXPECT_FALSE(bcryptMatches("", "x"));
  // The start is right but the text isn't 60 characters long, so it is no bcrypt hash.
  EXPECT_FALSE(bcryptMatches("$2b$12$short", "x"));
  EXPECT_FALSE(bcryptCost("$1$abc"));
  // A zero byte is refused, not taken as the end of the password.
  EXPECT_FALSE(hashPassword(std::string("a\0b", 3), 4));
}

}  // namespace
}  // namespace accounts

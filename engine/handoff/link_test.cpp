/*
 * Checks the link parser, its length limit and the PKCE helpers. One table pairs link texts with
 * the whole Link they must give, where an empty Kind means refusal, so spelling, extra parameters
 * and size limits are covered in one loop. The other tests pin the raw length limit, the published
 * S256 example, and the size and alphabet of generated values.
 */
#include "handoff/link.h"

#include <gtest/gtest.h>

namespace handoff {
namespace {

const std::string kID24 = "0123456789abcdefABCDEF01";
const std::string kID36 = "01234567-89ab-cdef-0123-456789ABCDEF";
// Exactly eight characters, the shortest state allowed, with letters of both cases, a digit and
// both punctuation marks.
const std::string kState = "st4te_-X";

TEST(ParseLink, Table) {
  struct Case {
    std::string text;
    Link want;  // Kind empty: refused
  };
  const std::string code4096(4096, 'c');
  std::vector<Case> cases = {
      // selection
      {"TESSAVINE://SELECTION/" + kID24, {.Kind = "selection", .ListID = kID24}},
      {"tessavine://selection/" + kID36, {.Kind = "selection", .ListID = kID36}},
      {"tessavine://selection/?list=" + kID24, {.Kind = "selection", .ListID = kID24}},
      {"tessavine://selection?list=" + kID24, {.Kind = "selection", .ListID = kID24}},
      {"tessavine://selection/" + kID24 + "/", {}},
      {"tessavine://selection//" + kID24, {}},
      {"tessavine://selection?list=" + kID24 + "&x=1", {}},
      {"tessavine://selection/" + kID24 + "?x=1", {}},
      {"tessavine://selection/" + kID24.substr(1), {}},  // 23 digits
      {"tessavine://selection/" + kID24.substr(1) + "g", {}},
      {"tessavine://selection/", {}},
      // connect
      {"tessavine://connect", {.Kind = "connect"}},
      {"tessavine://connect/any/path", {.Kind = "connect"}},
      {"tessavine://connect?x=1", {}},
      // connected
      {"tessavine://connected?code=abc", {.Kind = "connected", .Code = "abc", .CodeOnly = true}},
      {"tessavine://connected?code=first&code=second", {.Kind = "connected", .Code = "first", .CodeOnly = true}},
      {"tessavine://connected?code=" + code4096, {.Kind = "connected", .Code = code4096, .CodeOnly = true}},
      {"tessavine://connected?code=" + code4096 + "c", {}},
      {"tessavine://connected?code=" + code4096 + "&state=" + kState, {.Kind = "connected", .Code = code4096, .State = kState}},
      {"tessavine://connected?code=" + code4096 + "c&state=" + kState, {}},
      {"tessavine://connected?code=a%2Bb&state=" + kState, {.Kind = "connected", .Code = "a+b", .State = kState}},
      {"tessavine://connected?error=denied&state=" + kState, {.Kind = "connected", .State = kState, .Denied = true}},
      {"tessavine://connected?error=denied&state=" + kState + "&code=x", {}},
      {"tessavine://connected?error=denied&state=1234567", {}},
      {"tessavine://connected?error=other&state=" + kState, {}},
      {"tessavine://connected?state=" + kState, {}},
      {"tessavine://connected?code=&state=" + kState, {}},
      {"tessavine://connected", {}},
      // the address itself
      {"  tessavine://connect \n", {.Kind = "connect"}},
      {"tessavine:connect", {}},
      {"tessavine:/connect", {}},
      {"tessavine://connect#x", {}},
      {"tessavine://user@connect", {}},
      {"other://connect", {}},
      {"tessavine://elsewhere", {}},
      {"tessavine://", {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    // Cut to 120 characters so a failing case with a 4096-byte code does not flood the output.
    SCOPED_TRACE(c.text.substr(0, 120));
    auto got = ParseLink(c.text);
    if (c.want.Kind.empty()) {
      // ASSERT leaves the whole test at the first wrong outcome, so error() and the dereference
      // below are reached only on a result of the right kind.
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error().message(), kLinkRefused);
    } else {
      ASSERT_TRUE(got);
      // Compares all fields, so a stray Denied, CodeOnly or State fails the case too.
      EXPECT_EQ(*got, c.want);
    }
  }
}

TEST(ParseLink, LengthIsCountedBeforeTrimming) {
  std::string link = "tessavine://connect";
  // The link has 19 characters, so 8173 spaces bring it to 8192, the longest text accepted. One
  // more space is refused even though trimming would remove it.
  std::string padded = link + std::string(8192 - link.size(), ' ');
  EXPECT_TRUE(ParseLink(padded));
  EXPECT_FALSE(ParseLink(padded + " "));
}

TEST(PKCE, ChallengeMatchesTheS256Example) {
  // RFC 7636, appendix B.
  EXPECT_EQ(Challenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"), "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

TEST(PKCE, ValuesAreUrlSafeAndOfTheirLengths) {
  // The values are random, so many rounds make a stray character of plain base64 likely to show
  // up.
  for (int i = 0; i < 50; i++) {
    auto p = NewPKCE();
    ASSERT_TRUE(p);
    // 32 bytes are 256 bits, at six bits a character 43 without padding; the state's 16 bytes give
    // 22.
    EXPECT_EQ(p->verifier.size(), 43u);
    EXPECT_EQ(p->state.size(), 22u);
    EXPECT_EQ(p->challenge, Challenge(p->verifier));
    EXPECT_TRUE(isState(p->state));
    for (const std::string* s : {&p->verifier, &p->state, &p->challenge}) {
      EXPECT_EQ(s->find_first_of("=+/"), std::string::npos) << *s;
    }
  }
  auto a = randomText(16), b = randomText(16);
  ASSERT_TRUE(a && b);
  EXPECT_NE(*a, *b);
}

}  // namespace
}  // namespace handoff

/*
 * Fixes the exact text of page addresses, album names and share addresses, and which failures
 * count as an answer from the service. The first three tests run tables of inputs against results
 * spelled out character by character, so a change in escaping, trimming or cutting shows up as a
 * failed case. The inputs are plain values made here, and no case asks the service for a link.
 */
#include "proof/links.h"

#include <gtest/gtest.h>

#include <string>

namespace proof {
namespace {

std::string repeated(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(ClientPage, TheLinkPathSplitsOnlyIdsOfOtherLengths) {
  const std::string hex32 = "0123456789abcdef0123456789abcdef";
  struct pageCase {
    std::string base, link, want;
  };
  // An id of 16 characters splits into 6 and 10, one of 20 into 10 and 10. The upper-case id has
  // 32 characters too, but splits into 22 and 10 because only lower-case digits leave it whole.
  const std::vector<pageCase> cases = {
      {"https://svc", hex32, "https://svc/p/" + hex32},
      {"https://svc", "abcdef0123456789", "https://svc/p/abcdef/0123456789"},
      {"https://svc", "0123456789", "https://svc/p/0123456789"},
      {"https://svc", "abc", "https://svc/p/abc"},
      // Upper-case digits are not the 32-digit form.
      {"https://svc", "0123456789ABCDEF0123456789ABCDEF", "https://svc/p/0123456789ABCDEF012345/6789ABCDEF"},
      {"https://svc", "summer2025abcdefgh23", "https://svc/p/summer2025/abcdefgh23"},
      {"", "abcdef0123456789", ""},
      {"https://svc", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(clientPage(c.base, c.link), c.want) << c.link << " on " << c.base;
}

TEST(ClientPage, TheAlbumsNameForItsClient) {
  struct nameCase {
    const char* name;
    std::string record, folder, want;
  };
  // The blank record holds a no-break space, so trimming has to know Unicode's white space. The
  // letter in the long name takes two bytes, so a cut at 120 bytes would leave 60 characters and
  // fail.
  const std::vector<nameCase> cases = {
      {"the record's name, trimmed", "  Summer & Co \t", "/photos/2025-06-01", "Summer & Co"},
      {"a blank record gives the folder's name", " \u00a0 ", "/photos/Ana & Leo/", "Ana & Leo"},
      {"a folder named . without a record", "", ".", "Your album"},
      {"no record and no folder", "", "", "Your album"},
      {"130 characters are cut to 120", repeated("\u00e9", 130), "/photos/x", repeated("\u00e9", 120)},
  };
  for (const auto& c : cases) EXPECT_EQ(albumName(c.record, c.folder), c.want) << c.name;
}

TEST(ClientPage, ShareAddressesCarryThePageAndTheInvitation) {
  const std::string page = "https://svc/p/abcdef/0123456789";
  const std::string pageEscaped = "https%3A%2F%2Fsvc%2Fp%2Fabcdef%2F0123456789";
  const std::string invitation =
      "Your%20album%20%E2%80%9CSummer%20%26%20Co%E2%80%9D%20is%20ready%20for%20you%20to%20look%20through.%20Leave%20a%"
      "20note%20on%20anything%20you%27d%20like%20changed%2C%20or%20approve%20it%20here%3A";
  struct shareCase {
    std::string channel, wantEnd;
  };
  const std::vector<shareCase> cases = {
      {"facebook", "/sharer/sharer.php?u=" + pageEscaped},
      {"telegram", "/share/url?url=" + pageEscaped + "&text=" + invitation},
      {"whatsapp", "/?text=" + invitation + "%20" + pageEscaped},
      {"x", "/intent/post?text=" + invitation + "&url=" + pageEscaped},
  };
  for (const auto& c : cases) {
    auto address = shareAddress(c.channel, page, "Summer & Co");
    ASSERT_TRUE(address) << c.channel;
    EXPECT_TRUE(address->starts_with("https://")) << *address;
    EXPECT_TRUE(address->ends_with(c.wantEnd)) << *address;
    // Spaces must be written %20: a mail program shows a plus sign in a mailto address as a plus.
    EXPECT_EQ(address->find('+'), std::string::npos) << *address;
  }
  EXPECT_EQ(shareAddress("email", page, "Summer & Co"),
            "mailto:?subject=Your%20album%3A%20Summer%20%26%20Co&body=" + invitation + "%0A%0A" + pageEscaped);
  for (const char* other : {"sms", "Email", ""}) EXPECT_FALSE(shareAddress(other, page, "Summer & Co")) << other;
}

TEST(ClientPage, AnsweredWithLooksOnlyAtTheServicesAnswers) {
  EXPECT_TRUE(answeredWith(online::onlineError{410, core::Error("gone")}, {404, 410}));
  EXPECT_FALSE(answeredWith(online::onlineError{500, core::Error("down")}, {404, 410}));
  // Status 0 stands in the list and still does not match, because a failure without an answer has
  // no status to compare.
  EXPECT_FALSE(answeredWith(online::onlineError{0, online::ErrNoInternet}, {0, 404}));
}

}  // namespace
}  // namespace proof

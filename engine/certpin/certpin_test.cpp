/*
 * Exercises the pinning code from the hash of a single key up to the decision over a whole chain.
 * No socket is opened: the tests fill a Connection with a host name and a certificate stack and
 * call verifyConnection on the transport themselves. The tests share no state, so they can run in
 * any order.
 */
#include "certpin/certpin.h"

#include <gtest/gtest.h>
#include <openssl/pem.h>

#include <cstdio>

#include "certpin/testcert.h"

namespace certpin {
namespace {

using testing::TempDir;

// sk_X509_free releases the list but not the certificates in it. Those still belong to the smart
// pointers in the test, and freeing them here as well would free them twice.
struct Stack {
  STACK_OF(X509)* s = sk_X509_new_null();
  ~Stack() { sk_X509_free(s); }
};

TEST(SpkiHash, IsBase64OfSha256OverTheSubjectPublicKeyInfo) {
  const char* file = "/usr/share/ca-certificates/mozilla/ISRG_Root_X1.crt";
  FILE* f = std::fopen(file, "r");
  if (f == nullptr) GTEST_SKIP() << "no system certificate to compare with";
  X509* cert = PEM_read_X509(f, nullptr, nullptr, nullptr);
  std::fclose(f);
  ASSERT_NE(cert, nullptr);
  EXPECT_EQ(spkiHash(cert), "C5+lpZ7tcVwmwQIMcRtPbsQtWLABXhQzejna0wHFr8M=");
  X509_free(cert);
}

TEST(Pins, HoldTwoPinsOf44Characters) {
  // A SHA-256 digest has 32 bytes. Base64 turns each started group of 3 into 4 characters, so 11
  // groups give 44.
  ASSERT_EQ(Pins().size(), 2u);
  for (const auto& p : Pins()) EXPECT_EQ(p.size(), 44u);
}

TEST(PinCheck, DecidesByHostAndChain) {
  TempDir dir;
  auto c = testing::MakeChain(dir.path());
  auto other = testing::NewKey();
  auto otherCert = testing::NewCert("Other", other.get(), nullptr, nullptr, true);
  Stack chain;
  sk_X509_push(chain.s, c.leaf.get());
  sk_X509_push(chain.s, c.mid.get());
  sk_X509_push(chain.s, c.root.get());

  // `pinned` is the certificate whose key becomes the only pin of that case. With otherCert, a key
  // outside the chain, acceptance can only come from the host not being pinned.
  struct Case {
    const char* name;
    X509* pinned;
    std::string server;
    bool accepted;
  } cases[] = {
      {"root pinned", c.root.get(), "api.example.com", true},
      {"intermediate pinned", c.mid.get(), "api.example.com", true},
      {"leaf pinned", c.leaf.get(), "api.example.com", true},
      {"no pinned key in the chain", otherCert.get(), "api.example.com", false},
      {"host in other letter case is still pinned", otherCert.get(), "API.Example.COM", false},
      {"another host is not pinned", otherCert.get(), "www.example.com", true},
      {"a further subdomain is not pinned", otherCert.get(), "x.api.example.com", true},
  };
  for (const auto& k : cases) {
    HTTPTransport t = TransportWithPins("api.example.com", nullptr, {spkiHash(k.pinned)});
    auto s = t.verifyConnection(Connection{k.server, chain.s});
    EXPECT_EQ(s.has_value(), k.accepted) << k.name;
    // An accepted connection holds no error, so error() may only be read on this branch.
    if (!s) {
      EXPECT_TRUE(s.error().is(pinError)) << k.name;
      EXPECT_EQ(s.error().message(),
                "this isn't a connection to the real tessavine.com: its certificate doesn't lead back to the "
                "certificate authority we trust");
    }
  }
}

TEST(PinCheck, EarlierHookRunsFirstAndWinsAndBaseStaysAsItWas) {
  int earlierCalls = 0;
  HTTPTransport base;
  base.caFile = "/some/roots.pem";
  // The hook captures the counter by reference, so calls through a copy held by another transport
  // are counted too.
  base.verifyConnection = [&](const Connection&) -> core::Status {
    ++earlierCalls;
    return core::fail("refused by the earlier check");
  };
  HTTPTransport t = Transport("api.example.com", &base);
  EXPECT_EQ(t.caFile, "/some/roots.pem");
  // The host is not even pinned: the earlier refusal still stands.
  auto s = t.verifyConnection(Connection{"www.example.com", nullptr});
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().message(), "refused by the earlier check");
  // One call through t must reach the earlier hook once, neither skipped nor repeated.
  EXPECT_EQ(earlierCalls, 1);
  // The base's own hook is still the earlier one alone.
  auto b = base.verifyConnection(Connection{"api.example.com", nullptr});
  EXPECT_EQ(b.error().message(), "refused by the earlier check");
  EXPECT_EQ(earlierCalls, 2);
}

}  // namespace
}  // namespace certpin

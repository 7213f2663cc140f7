#include "certpin/certpin.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/pem.h>

#include <cstdio>
#include <filesystem>
#include <thread>

#include "certpin/testcert.h"

namespace certpin {
namespace {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "certpin-XXXXXX").string();
    path_ = mkdtemp(tmpl.data());
  }
  ~TempDir() { fs::remove_all(path_); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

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
  EXPECT_EQ(earlierCalls, 1);
  // The base's own hook is still the earlier one alone.
  auto b = base.verifyConnection(Connection{"api.example.com", nullptr});
  EXPECT_EQ(b.error().message(), "refused by the earlier check");
  EXPECT_EQ(earlierCalls, 2);
}

// A TLS server on 127.0.0.1 with a self-made chain, and requests through libcurl.
class PinnedServer : public ::testing::Test {
 protected:
  void SetUp() override {
    chain_ = testing::MakeChain(dir_.path());
    server_ = std::make_unique<httplib::SSLServer>(chain_.chainFile.c_str(), chain_.keyFile.c_str());
    ASSERT_TRUE(server_->is_valid());
    server_->Get("/hello", [](const httplib::Request&, httplib::Response& res) { res.set_content("hi", "text/plain"); });
    port_ = server_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
  }
  void TearDown() override {
    server_->stop();
    thread_.join();
  }

  // Fetches /hello through the transport; gives the curl code and the body.
  std::pair<CURLcode, std::string> get(const HTTPTransport& t, Attachment*& used) {
    CURL* curl = curl_easy_init();
    std::string url = "https://127.0.0.1:" + std::to_string(port_) + "/hello";
    std::string body;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, +[](char* p, size_t s, size_t n, void* out) {
      static_cast<std::string*>(out)->append(p, s * n);
      return s * n;
    });
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    static thread_local std::unique_ptr<Attachment> keep;
    keep = std::make_unique<Attachment>(t, "127.0.0.1");
    used = keep.get();
    EXPECT_TRUE(keep->attach(curl));
    CURLcode rc = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    return {rc, body};
  }

  TempDir dir_;
  testing::Chain chain_;
  std::unique_ptr<httplib::SSLServer> server_;
  int port_ = 0;
  std::thread thread_;
};

TEST_F(PinnedServer, PinnedRootKeyConnects) {
  HTTPTransport base;
  base.caFile = chain_.rootFile;
  HTTPTransport t = TransportWithPins("127.0.0.1", &base, {spkiHash(chain_.root.get())});
  Attachment* a = nullptr;
  auto [rc, body] = get(t, a);
  EXPECT_EQ(rc, CURLE_OK) << curl_easy_strerror(rc);
  EXPECT_EQ(body, "hi");
  EXPECT_EQ(a->refusal(), nullptr);
}

TEST_F(PinnedServer, WrongPinRefusesBeforeAnyData) {
  HTTPTransport base;
  base.caFile = chain_.rootFile;
  HTTPTransport t = TransportWithPins("127.0.0.1", &base, {"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA="});
  Attachment* a = nullptr;
  auto [rc, body] = get(t, a);
  EXPECT_NE(rc, CURLE_OK);
  EXPECT_TRUE(body.empty());
  ASSERT_NE(a->refusal(), nullptr);
  EXPECT_TRUE(a->refusal()->is(pinError));
}

TEST_F(PinnedServer, UntrustedChainFailsOrdinaryVerificationBeforeThePinCheck) {
  // The pin would match, but the root is not trusted: the check never runs.
  HTTPTransport t = TransportWithPins("127.0.0.1", nullptr, {spkiHash(chain_.root.get())});
  Attachment* a = nullptr;
  auto [rc, body] = get(t, a);
  EXPECT_NE(rc, CURLE_OK);
  EXPECT_EQ(a->refusal(), nullptr);
}

}  // namespace
}  // namespace certpin

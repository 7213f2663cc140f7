/*
 * Checks the Studio's online calls against a real TLS server that runs on a thread of the test
 * process. The fixture makes a certificate chain, starts the server on a free port and points the
 * Studio's address and both clients at it, pinned to the chain's root. Most tests call /v1/echo,
 * which sends back the request as the server saw it, or a path that answers with a set failure or
 * redirect. The last test uses no server and looks at the error given when none can be reached.
 */
#include "studio/online.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <sstream>
#include <thread>

#include "certpin/testcert.h"
#include "studio/studio.h"
#include "studio/testing.h"

namespace studio {
namespace {

using namespace std::chrono_literals;

// The online service stand-in: a TLS server on 127.0.0.1 with a self-made certificate chain.
class OnlineCall : public ::testing::Test {
 protected:
  void SetUp() override {
    // The chain comes first because the server loads its certificate and key from it, and the
    // clients below need its root.
    chain_ = certpin::testing::MakeChain(s_.dir.path());
    server_ = std::make_unique<httplib::SSLServer>(chain_.chainFile.c_str(), chain_.keyFile.c_str());
    ASSERT_TRUE(server_->is_valid());
    auto echo = [](const httplib::Request& r, httplib::Response& w) {
      core::json::Value v = core::json::Value::object();
      v["method"] = r.method;
      v["authorization"] = r.get_header_value("Authorization");
      // get_header_value gives an empty string for a header that is absent, so presence is
      // reported separately. The redirect test needs it to tell a dropped sign-in from an empty
      // one.
      v["hasAuthorization"] = r.has_header("Authorization");
      v["version"] = r.get_header_value("X-Tessavine-Version");
      v["system"] = r.get_header_value("X-Tessavine-System");
      v["body"] = r.body;
      w.set_content(v.dump(), "application/json");
    };
    server_->Get("/v1/echo", echo);
    server_->Post("/v1/echo", echo);
    server_->Put("/v1/echo", echo);
    server_->Get("/v1/expired", [](const httplib::Request&, httplib::Response& w) {
      w.status = 401;
      w.set_content(R"({"error": "Your session has expired. Log in again."})", "application/json");
    });
    server_->Get("/v1/bad", [](const httplib::Request&, httplib::Response& w) { w.status = 502; });
    server_->Get("/v1/html", [](const httplib::Request&, httplib::Response& w) {
      w.status = 502;
      w.set_content("<html>bad gateway</html>", "text/html");
    });
    server_->Get("/v1/empty", [](const httplib::Request&, httplib::Response& w) { w.status = 204; });
    // Slower than the 200 ms limit of the time limit test, yet short enough not to hold up the run
    // for long.
    server_->Get("/v1/slow", [](const httplib::Request&, httplib::Response& w) {
      std::this_thread::sleep_for(1s);
      w.set_content("{}", "application/json");
    });
    server_->Get("/v1/here", [](const httplib::Request&, httplib::Response& w) { w.set_redirect("/v1/echo", 302); });
    server_->Post("/v1/keep", [](const httplib::Request&, httplib::Response& w) { w.set_redirect("/v1/echo", 307); });
    server_->Post("/v1/see", [](const httplib::Request&, httplib::Response& w) { w.set_redirect("/v1/echo", 303); });
    // The port isn't known yet when this handler is registered, so it is read through `this` when
    // the request comes.
    server_->Get("/v1/away", [this](const httplib::Request&, httplib::Response& w) {
      w.set_redirect("https://localhost:" + std::to_string(port_) + "/v1/echo", 302);
    });
    server_->Get("/v1/loop", [](const httplib::Request&, httplib::Response& w) { w.set_redirect("/v1/loop", 302); });
    // Binding is done before the thread starts, so the port is settled when the address below is
    // put together.
    port_ = server_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });

    s_->online = "https://127.0.0.1:" + std::to_string(port_);
    // Both clients are replaced, as the Studio's own wouldn't accept a certificate chain made for
    // this test. The pin is the hash of the root's public key.
    s_->ordinaryClient = client(certpin::spkiHash(chain_.root.get()), online::kOrdinaryLimit);
    s_->uploadClient = client(certpin::spkiHash(chain_.root.get()), online::kUploadLimit);
  }
  void TearDown() override {
    // listen_after_bind returns only once the server is stopped, so stopping must come before the
    // join. A thread still joinable when destroyed would end the whole program.
    server_->stop();
    thread_.join();
  }

  online::Client client(const std::string& pin, std::chrono::milliseconds limit) {
    certpin::HTTPTransport base;
    // Makes the self-made root the one to verify against, so the ordinary certificate check passes
    // and the pin is what remains to be tested.
    base.caFile = chain_.rootFile;
    return online::Client{certpin::TransportWithPins("127.0.0.1", &base, {pin}), limit};
  }

  testing::TestStudio s_;
  certpin::testing::Chain chain_;
  std::unique_ptr<httplib::SSLServer> server_;
  int port_ = 0;
  std::thread thread_;
};

TEST_F(OnlineCall, CarriesTheSignInAndTheAppHeadersOverThePinnedConnection) {
  s_->updates.set([](updates::updateStatus& st) { st.version = "1.4.2"; });
  core::json::Value reply;
  auto r = s_->callOnline("GET", "/v1/echo", "tok-123", nullptr, &reply);
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_EQ(reply["method"], "GET");
  EXPECT_EQ(reply["authorization"], "Bearer tok-123");
  EXPECT_EQ(reply["version"], "1.4.2");
  EXPECT_EQ(reply["system"], kSystemName);
}

TEST_F(OnlineCall, SendsAnEmptyTokenAndNoAppHeadersWithoutAVersion) {
  core::json::Value reply;
  ASSERT_TRUE(s_->callOnline("GET", "/v1/echo", "", nullptr, &reply));
  EXPECT_EQ(reply["authorization"], "Bearer");  // the server trims the trailing space
  EXPECT_EQ(reply["hasAuthorization"], true);
  EXPECT_EQ(reply["version"], "");
}

TEST_F(OnlineCall, SendsTheBodyWithPostAndPut) {
  for (const char* method : {"POST", "PUT"}) {
    // Made inside the loop because sending reads the stream to its end, and the second method
    // would otherwise send nothing.
    std::istringstream body(R"({"album":"ab"})");
    core::json::Value reply;
    auto r = s_->callOnline(method, "/v1/echo", "t", &body, &reply);
    ASSERT_TRUE(r) << method << ": " << r.error().message();
    EXPECT_EQ(reply["method"], method);
    EXPECT_EQ(reply["body"], R"({"album":"ab"})");
  }
}

TEST_F(OnlineCall, WrongPinGivesNoInternetConnection) {
  // Only the pin differs from the client in SetUp. The root file is the same, so the refusal comes
  // from the pin and not from the certificate check.
  s_->ordinaryClient = client("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=", online::kOrdinaryLimit);
  core::json::Value reply;
  auto r = s_->callOnline("GET", "/v1/echo", "t", nullptr, &reply);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().err.is(ErrNoInternet));
  EXPECT_EQ(r.error().message(), "No internet connection.");
  EXPECT_EQ(r.error().status, 0);
}

TEST_F(OnlineCall, AnswersOf300AndMoreBecomeOnlineErrors) {
  // The service's own words are used when the answer is JSON with an "error" text. An empty body,
  // or an HTML page from something in between, falls back to the status code and its standard
  // name.
  struct Case {
    const char* path;
    int status;
    const char* message;
  } cases[] = {
      {"/v1/expired", 401, "Your session has expired. Log in again."},
      {"/v1/bad", 502, "502 Bad Gateway"},
      {"/v1/html", 502, "502 Bad Gateway"},
      {"/v1/nothing-here", 404, "404 Not Found"},
  };
  for (const auto& c : cases) {
    auto r = s_->callOnline("GET", c.path, "t", nullptr, nullptr);
    ASSERT_FALSE(r) << c.path;
    EXPECT_EQ(r.error().status, c.status) << c.path;
    EXPECT_EQ(r.error().message(), c.message) << c.path;
  }
}

TEST_F(OnlineCall, AnEmptyGoodAnswerFailsOnlyWhenAValueWasAskedFor) {
  // The 204 answer has no body. That is fine for a caller who passes no reply, but can't fill a
  // value that was asked for. The failure has status 0 and isn't ErrNoInternet, since the service
  // did answer.
  EXPECT_TRUE(s_->callOnline("GET", "/v1/empty", "t", nullptr, nullptr));
  core::json::Value reply;
  auto r = s_->callOnline("GET", "/v1/empty", "t", nullptr, &reply);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().status, 0);
  EXPECT_FALSE(r.error().err.is(ErrNoInternet));
}

TEST_F(OnlineCall, TheTimeLimitCoversTheWholeCall) {
  // The server answers after 1 s and the limit is 200 ms, so the call ends first, with the same
  // error as a lost connection.
  auto r = s_->callOnlineVia(client(certpin::spkiHash(chain_.root.get()), 200ms), "GET", "/v1/slow", "t", nullptr,
                             nullptr);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().err.is(ErrNoInternet));
}

TEST_F(OnlineCall, RedirectsAreFollowedAndTheSignInStaysWithItsHost) {
  core::json::Value reply;
  ASSERT_TRUE(s_->callOnline("GET", "/v1/here", "tok", nullptr, &reply));
  EXPECT_EQ(reply["authorization"], "Bearer tok");

  // localhost is another host than 127.0.0.1, even on the same server.
  reply = {};
  auto r = s_->callOnline("GET", "/v1/away", "tok", nullptr, &reply);
  ASSERT_TRUE(r) << r.error().message();
  // The call itself succeeds, so the redirect was followed; only the sign-in was left behind.
  EXPECT_EQ(reply["hasAuthorization"], false);

  std::istringstream body("{\"n\":1}");
  reply = {};
  // A 307 keeps the method and the body, so the body has to be sent a second time although the
  // first request has already read the stream.
  ASSERT_TRUE(s_->callOnline("POST", "/v1/keep", "tok", &body, &reply));
  EXPECT_EQ(reply["method"], "POST");
  EXPECT_EQ(reply["body"], "{\"n\":1}");

  std::istringstream body2("{\"n\":2}");
  reply = {};
  // A 303 turns the POST into a GET without a body.
  ASSERT_TRUE(s_->callOnline("POST", "/v1/see", "tok", &body2, &reply));
  EXPECT_EQ(reply["method"], "GET");
  EXPECT_EQ(reply["body"], "");

  // The path redirects to itself, so the call ends only because the number of redirects is
  // limited.
  auto loop = s_->callOnline("GET", "/v1/loop", "tok", nullptr, nullptr);
  ASSERT_FALSE(loop);
  EXPECT_TRUE(loop.error().err.is(ErrNoInternet));
}

TEST_F(OnlineCall, APathThatLeavesTheServiceIsNotSent) {
  for (const char* path : {"@localhost/v1/echo", ".evil.example/v1/echo", ":1/v1/echo"}) {
    auto r = s_->callOnline("GET", path, "tok", nullptr, nullptr);
    ASSERT_FALSE(r) << path;
    EXPECT_FALSE(r.error().err.is(ErrNoInternet)) << path;
    EXPECT_EQ(r.error().status, 0) << path;
  }
  // Segments built with escapes stay segments.
  core::json::Value reply;
  EXPECT_FALSE(s_->callOnline("GET", "/v1/" + escapeSegment("echo/../expired"), "t", nullptr, &reply));
  // The slash and the question mark are escaped too, so a name holding them can't start a new
  // segment or a query.
  EXPECT_EQ(escapeSegment("a b/c?d"), "a%20b%2Fc%3Fd");
}

TEST(OnlineCallOffline, NoServiceToReachGivesNoInternetConnection) {
  // No service listening, and no online address at all (the default).
  for (const char* base : {"https://127.0.0.1:1", ""}) {
    testing::TestStudio s;
    s->UseOnlineAccounts(base);
    for (const char* method : {"GET", "PUT"}) {
      auto r = s->callOnline(method, "/v1/designs", "t", nullptr, nullptr);
      ASSERT_FALSE(r) << base;
      EXPECT_TRUE(r.error().err.is(ErrNoInternet)) << base << " " << method << ": " << r.error().message();
      EXPECT_EQ(r.error().message(), "No internet connection.");
      // Status 0 means that no HTTP answer came, which sets this apart from an error the service
      // sent.
      EXPECT_EQ(r.error().status, 0);
    }
  }
}

}  // namespace
}  // namespace studio

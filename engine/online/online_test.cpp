/*
 * Runs the HTTP client against two real servers on the local machine, one over TLS and one plain,
 * which share most of their paths. The fixture starts both on free ports before each test and
 * stops them after it. Tests build a Client with the pins, limits or redirect rule under test,
 * send a request, and judge the answer, the error's identity or the counters that the handlers
 * keep. Those counters show what reached a server, which the client's result alone cannot prove.
 */
#include "online/online.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <thread>

#include "certpin/testcert.h"
#include "core/counted_new_testing.h"
#include "online/caller.h"

namespace online {
namespace {

using namespace std::chrono_literals;

// Each digit equals its offset, so a resumed part shows by its content where it began.
const std::string kFile = "0123456789";

// A TLS server on 127.0.0.1 with a self-made chain, and a plain one on another port.
class Server : public ::testing::Test {
 protected:
  void SetUp() override {
    chain_ = certpin::testing::MakeChain(dir_.path());
    tls_ = std::make_unique<httplib::SSLServer>(chain_.chainFile.c_str(), chain_.keyFile.c_str());
    ASSERT_TRUE(tls_->is_valid());
    for (httplib::Server* s : {static_cast<httplib::Server*>(tls_.get()), &plain_}) {
      // Echoes the sign-in it received, so the body tells whether the header came along: "hi "
      // alone means that none did.
      s->Get("/hello", [this](const httplib::Request& r, httplib::Response& w) {
        ++requests_;
        w.set_content("hi " + r.get_header_value("Authorization"), "text/plain");
      });
      // The server answers "Range: bytes=N-" itself, with 206 and the rest of the file.
      s->Get("/file", [](const httplib::Request&, httplib::Response& w) {
        w.set_content(kFile, "application/octet-stream");
      });
      s->Put("/sink", [](const httplib::Request& r, httplib::Response& w) {
        w.set_content(std::to_string(r.body.size()), "text/plain");
      });
      // A server that keeps sending: a JSON list whose end is far away.
      s->Get("/endless", [this](const httplib::Request&, httplib::Response& w) {
        // Called again and again for the next piece, with the offset sent so far. The bound of 512
        // MiB ends the answer even if a client fails to stop, so a broken limit fails the test and
        // does not hang it.
        w.set_chunked_content_provider("application/json", [this](size_t offset, httplib::DataSink& sink) {
          // An opening bracket and 1 MiB of blanks: the list is opened and never closed.
          static const std::string piece = "[" + std::string(1 << 20, ' ');
          if (offset >= kEndlessBound) {
            sink.done();
            return true;
          }
          endlessSent_ += piece.size();
          return sink.write(piece.data(), piece.size());
        });
      });
      s->Get("/silent", [](const httplib::Request&, httplib::Response& w) {
        // Far longer than the 200 ms limits of the tests that use it, so the client has to give up
        // first.
        std::this_thread::sleep_for(1s);
        w.set_content("late", "text/plain");
      });
    }
    // Leads from TLS to the plain server, which changes scheme and port but not the host. The port
    // is read when a request comes, after SetUp has bound it.
    tls_->Get("/elsewhere", [this](const httplib::Request&, httplib::Response& w) {
      w.set_redirect("http://127.0.0.1:" + std::to_string(plainPort_) + "/hello", 302);
    });
    // Both ports are bound before the threads start, so the addresses are known by the time a test
    // asks for them.
    tlsPort_ = tls_->bind_to_any_port("127.0.0.1");
    plainPort_ = plain_.bind_to_any_port("127.0.0.1");
    threads_.emplace_back([this] { tls_->listen_after_bind(); });
    threads_.emplace_back([this] { plain_.listen_after_bind(); });
    // A server stopped before it runs would never stop.
    while (!tls_->is_running() || !plain_.is_running()) std::this_thread::sleep_for(1ms);
  }
  void TearDown() override {
    // The servers must stop before the joins, since each thread sits in its listen call until
    // then.
    tls_->stop();
    plain_.stop();
    for (auto& t : threads_) t.join();
  }

  // With trustRoot false the test's own root is not given as a CA file, so ordinary verification
  // fails whatever the pins say.
  Client pinned(std::set<std::string> pins, bool trustRoot = true) {
    certpin::HTTPTransport base;
    if (trustRoot) base.caFile = chain_.rootFile;
    return Client{certpin::TransportWithPins("127.0.0.1", &base, std::move(pins)), kOrdinaryLimit};
  }
  Client good() { return pinned({certpin::spkiHash(chain_.root.get())}); }
  std::string tls(const std::string& path) { return "https://127.0.0.1:" + std::to_string(tlsPort_) + path; }
  std::string plain(const std::string& path) { return "http://127.0.0.1:" + std::to_string(plainPort_) + path; }

  certpin::testing::TempDir dir_;
  certpin::testing::Chain chain_;
  std::unique_ptr<httplib::SSLServer> tls_;
  httplib::Server plain_;
  int tlsPort_ = 0, plainPort_ = 0;
  std::vector<std::thread> threads_;
  // Atomic because handlers count on the server's threads while the test reads on its own.
  std::atomic<int> requests_{0};
  static constexpr size_t kEndlessBound = size_t{512} << 20;
  std::atomic<size_t> endlessSent_{0};
};


TEST_F(Server, PinnedRootKeyConnects) {
  auto a = send(good(), Request{.url = tls("/hello")});
  ASSERT_TRUE(a) << a.error().message();
  EXPECT_EQ(a->status, 200);
  EXPECT_EQ(a->body, "hi ");
}

TEST_F(Server, WrongPinRefusesBeforeAnyData) {
  auto a = send(pinned({"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA="}), Request{.url = tls("/hello")});
  ASSERT_FALSE(a);
  EXPECT_TRUE(a.error().is(certpin::pinError)) << a.error().message();
  // The request never reached the handler, so the refusal came before anything of the call was
  // handed over.
  EXPECT_EQ(requests_.load(), 0);
}

TEST_F(Server, UntrustedChainFailsOrdinaryVerificationBeforeThePinCheck) {
  // The pin would match, but the root is not trusted: the check never runs.
  auto a = send(pinned({certpin::spkiHash(chain_.root.get())}, false), Request{.url = tls("/hello")});
  ASSERT_FALSE(a);
  // Tells the two checks apart: the failure must not carry the pin check's error.
  EXPECT_FALSE(a.error().is(certpin::pinError));
  EXPECT_EQ(requests_.load(), 0);
}

TEST_F(Server, TheSignInStaysBehindWhenARedirectChangesSchemeAndPort) {
  Request r{.url = tls("/elsewhere"), .signIn = {{"Authorization", "Bearer tok"}}};
  auto a = send(good(), r);
  ASSERT_TRUE(a) << a.error().message();
  // The plain server answered and saw no Authorization header.
  EXPECT_EQ(a->body, "hi ");
  // The counterpart without a redirect: it shows that the sign-in is sent at all, without which
  // the first half would prove nothing.
  r.url = tls("/hello");
  a = send(good(), r);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->body, "hi Bearer tok");
}

// The first pair differs in letter case, written port and path and is still the same origin. The
// others change one part each, the last being a host that merely begins with the right name.
TEST(Origins, CompareSchemeHostAndPort) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"https://api.example.com/x", "https://API.example.com:443/y?z", true},
      {"https://api.example.com", "http://api.example.com", false},
      {"https://api.example.com", "https://api.example.com:8443", false},
      {"https://api.example.com", "https://www.example.com", false},
      {"https://api.example.com", "https://api.example.com.evil.example", false},
  };
  for (const auto& c : cases) {
    auto a = originOf(c.a);
    auto b = originOf(c.b);
    ASSERT_TRUE(a && b) << c.a << " " << c.b;
    EXPECT_EQ(*a == *b, c.same) << c.a << " " << c.b;
  }
  // A path alone has no scheme or host and so no origin.
  EXPECT_FALSE(originOf("/v1/designs"));
}

// Asking from offset 4 of a 10-byte file sends "bytes=4-" and brings bytes 4 to 9, which makes 6
// bytes for both the text and the progress sum.
TEST_F(Server, ARangeRequestResumesAndReportsProgressPieceByPiece) {
  std::string got;
  int64_t progress = 0;
  Answer seen;
  Request r{.url = plain("/file"),
            .from = 4,
            .head = [&](const Answer& a) -> core::Status {
              // Copies the head, because the reference is the call's own answer and is good only
              // during the callback.
              seen = a;
              return {};
            },
            .take = [&](std::string_view piece) -> core::Status {
              got += piece;
              return {};
            },
            .progress = [&](int64_t n) { progress += n; }};
  auto a = send(Client{.limit = 0ms, .http1 = true}, r);
  ASSERT_TRUE(a) << a.error().message();
  EXPECT_EQ(seen.status, 206);
  // Asked for in lower case on purpose, since header names match in any letter case.
  EXPECT_EQ(seen.header("content-range"), "bytes 4-9/10");
  EXPECT_EQ(got, "456789");
  EXPECT_EQ(progress, 6);
  EXPECT_TRUE(a->body.empty());  // the pieces went to `take`
}

// One request refuses at the head and the other at the first body piece. Both must give back the
// very same error object, not a copy of its text or curl's message about an aborted callback.
TEST_F(Server, RefusalsOfTheCallerEndTheCallWithTheirOwnError) {
  const core::Error refusal{"not this one"};
  int pieces = 0;
  Request byHead{.url = plain("/file"), .head = [&](const Answer&) -> core::Status { return core::fail(refusal); }};
  Request byTake{.url = plain("/file"), .take = [&](std::string_view) -> core::Status {
    ++pieces;
    return core::fail(refusal);
  }};
  for (const Request* r : {&byHead, &byTake}) {
    auto a = send(Client{}, *r);
    ASSERT_FALSE(a);
    EXPECT_TRUE(a.error().same(refusal));
  }
  // The count stays at 1 because nothing more is handed over once take has refused.
  EXPECT_EQ(pieces, 1);
}

TEST_F(Server, StallsTimeLimitsAndStopsEndACall) {
  std::stop_source stopped;
  // Stopped before the call begins, so send returns ahead of any connection and the 2000 ms stall
  // never comes into play.
  stopped.request_stop();
  struct Case {
    Client client;
    std::stop_token stop;
    const core::Error* is;
    const char* message;
  } cases[] = {
      {Client{.limit = 0ms, .stall = 200ms}, {}, &ErrStalled, "nothing arrived for 200 ms"},
      {Client{.limit = 0ms, .stall = 2000ms}, stopped.get_token(), &ErrStopped, "context canceled"},
      {Client{.limit = 200ms}, {}, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    auto a = send(c.client, Request{.url = plain("/silent"), .stop = c.stop});
    ASSERT_FALSE(a);
    if (c.is != nullptr) {
      EXPECT_TRUE(a.error().is(*c.is)) << a.error().message();
      EXPECT_EQ(a.error().message(), c.message);
    } else {
      // The overall limit is enforced by curl's own timeout, so its error must not pass for a
      // stall or a stop.
      EXPECT_FALSE(a.error().is(ErrStalled) || a.error().is(ErrStopped)) << a.error().message();
    }
  }
}

// The same 302 from TLS to plain HTTP is followed, handed back or turned into an error, depending
// on the client alone.
TEST_F(Server, EachClientTakesARedirectItsOwnWay) {
  struct Case {
    Redirects redirects;
    int status;        // 0: the call fails
    const char* body;
  } cases[] = {
      {Redirects::follow, 200, "hi "},
      {Redirects::refuse, 302, ""},
      {Redirects::httpsOnly, 0, nullptr},  // the redirect leads to plain http
  };
  for (const auto& c : cases) {
    Client client = good();
    client.redirects = c.redirects;
    auto a = send(client, Request{.url = tls("/elsewhere")});
    if (c.status == 0) {
      EXPECT_FALSE(a) << static_cast<int>(c.redirects);
      continue;
    }
    ASSERT_TRUE(a) << a.error().message();
    EXPECT_EQ(a->status, c.status);
    EXPECT_EQ(a->body, c.body);
  }
  // Only /hello counts requests; /elsewhere does not, so the three first hops leave the counter
  // alone.
  EXPECT_EQ(requests_.load(), 1);  // only the client that follows reached the plain server
}

// A body that hands out its bytes a piece at a time, slowly.
class SlowBody : public std::streambuf {
 public:
  // Takes the number of pieces and the wait before each one. Seeking is not overridden, so tellg
  // gives -1: the client sends a body of unknown length that could not be repeated.
  SlowBody(int pieces, std::chrono::milliseconds each) : left_(pieces), each_(each) {}

 protected:
  int_type underflow() override {
    if (left_ == 0) return traits_type::eof();
    --left_;
    std::this_thread::sleep_for(each_);
    // Makes the whole 1024-byte piece readable again, so the next wait comes only after all of it
    // has been taken.
    setg(piece_, piece_, piece_ + sizeof piece_);
    return traits_type::to_int_type(piece_[0]);
  }

 private:
  int left_;
  std::chrono::milliseconds each_;
  char piece_[1024] = {};
};

// Ten pieces at 60 ms make 600 ms of sending against a stall time of 250 ms, and no answer byte
// arrives meanwhile. Bytes sent must therefore push the stall time back. Ten times 1024 gives the
// 10240 that the server counts.
TEST_F(Server, AnUploadThatKeepsMovingIsNoStall) {
  // Ten pieces 60 ms apart: the whole body takes far longer than the stall time, no gap does.
  SlowBody slow(10, 60ms);
  std::istream body(&slow);
  auto a = send(Client{.limit = 0ms, .stall = 250ms},
                Request{.method = "PUT", .url = plain("/sink"), .body = &body});
  ASSERT_TRUE(a) << a.error().message();
  EXPECT_EQ(a->body, "10240");
}

TEST_F(Server, AnAnswerThatNeverEndsStopsAtTheMostACallKeepsAndIsABadAnswer) {
  core::testing::forgetMostHeld();
  // The baseline is subtracted from the peak below, so that what the test already held is not
  // charged to the call.
  const long long before = core::testing::heldBytes();
  Caller caller{.base = plain(""), .ordinary = Client{.limit = 0ms}};
  core::json::Value reply;
  auto got = caller.callOnlineJSON("GET", "/endless", "t-1", nullptr, &reply);
  ASSERT_FALSE(got);
  // The server did answer 200, but an answer that was cut off counts as a failure without a
  // status, and as something other than a missing connection.
  EXPECT_EQ(got.error().status, 0);
  EXPECT_TRUE(got.error().err.is(ErrTooLarge)) << got.error().message();
  EXPECT_FALSE(got.error().err.is(ErrNoInternet));
  // What the call held at the most: the answer kept up to kMostKept, the buffer it outgrew while
  // it grew, and little else. Counted on the heap, so that it reads the same under the address
  // sanitizer, whose quarantine keeps freed buffers resident.
  const long long most = core::testing::mostHeldBytes() - before;
  RecordProperty("mostHeldBytes", std::to_string(most));
  // Twice 64 MiB plus 32 MiB of slack makes 160 MiB: the old and the new buffer exist together
  // while one is copied into the other.
  EXPECT_LT(most, static_cast<long long>(2 * kMostKept + (size_t{32} << 20)));
  // Leaves 64 MiB for what was under way in buffers when the client gave up. That makes 128 MiB,
  // far below the 512 MiB the server would send to a client that reads on.
  EXPECT_LT(endlessSent_.load(), kMostKept + (size_t{64} << 20)) << "the rest was never read";
}

// Sent as it stands, the value would put a second header line, X-Other, into the request. The
// check in send refuses it before connecting, so the server counts nothing.
TEST_F(Server, AHeaderWithALineBreakIsNeverSent) {
  Request r{.url = plain("/hello"), .signIn = {{"Authorization", "Bearer a\r\nX-Other: b"}}};
  EXPECT_FALSE(send(Client{}, r));
  EXPECT_EQ(requests_.load(), 0);
}

}  // namespace
}  // namespace online

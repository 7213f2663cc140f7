/*
 * Runs the client against a real HTTP server on a loopback port and checks both directions: the
 * result or sentence an answer becomes, and the path, headers and body that were sent. A test sets
 * the coming answers with answer(), makes a call, then looks at the last request through seen().
 * The server handles requests on its own threads, so the canned answer and the recorded request
 * share one mutex. Where a call must send nothing, the request count is checked instead.
 */
#include "handoff/client.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <thread>

#include "core/json.h"

namespace handoff {
namespace {

using namespace std::chrono_literals;

// Twenty-four hex digits, a shape the client accepts; the bad ids further down are made from it.
const std::string kList = "0123456789abcdef01234567";

// A stand-in of the selection service on 127.0.0.1 that answers every call with what the test set.
class FakeService : public ::testing::Test {
 protected:
  // Binding comes before the thread starts, so the port is known here without asking the thread.
  // The wait keeps a test from sending, or TearDown from stopping, before the server listens.
  void SetUp() override {
    auto answer = [this](const httplib::Request& r, httplib::Response& w) {
      ++requests_;
      std::lock_guard lock(mu_);
      seen_ = r;
      w.status = status_;
      if (!location_.empty()) w.set_header("Location", location_);
      w.set_content(body_, "application/json");
    };
    // The pattern takes any path, so a request to a wrong one is still recorded and shows up in
    // the test's own path check.
    server_.Get(".*", answer);
    server_.Post(".*", answer);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(1ms);
    client_.Base = "http://127.0.0.1:" + std::to_string(port_);
  }
  // listen_after_bind() returns only once the server is stopped, so joining first would hang.
  void TearDown() override {
    server_.stop();
    thread_.join();
  }
  // Sets all three parts under one lock, so the handler can't mix two answers. The answer stays
  // until the next call, and leaving out the location clears an earlier redirect.
  void answer(int status, std::string body, std::string location = "") {
    std::lock_guard lock(mu_);
    status_ = status;
    body_ = std::move(body);
    location_ = std::move(location);
  }
  // Returns a copy, so the test can inspect it while the handler is free to record another
  // request.
  httplib::Request seen() {
    std::lock_guard lock(mu_);
    return seen_;
  }

  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  // Guards status_, body_, location_ and seen_; requests_ is read without it and is atomic for
  // that reason.
  std::mutex mu_;
  int status_ = 200;
  std::string body_, location_;
  httplib::Request seen_;
  std::atomic<int> requests_{0};
  Client client_;
};

// A 403 passes on the service's own sentence when it has one; an empty body or an empty "error"
// falls back to the fixed text.
TEST_F(FakeService, RefusalTable) {
  struct Case {
    int status;
    std::string body;
    std::string want;
  } cases[] = {
      {401, "", "Galvoren has been disconnected. Connect it again."},
      {403, R"({"error":"The gallery is closed."})", "The gallery is closed."},
      {403, "", "You do not have access to this selection."},
      {403, R"({"error":""})", "You do not have access to this selection."},
      {404, "", "This selection is no longer available on Galvoren."},
      {429, "", "Galvoren is busy. Try again in a few minutes."},
      {302, "", "Galvoren is unavailable (302). Try again later."},
      {500, "", "Galvoren is unavailable (500). Try again later."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    // The redirect points at a port where no answer is expected. A client that followed it would
    // report kNotReached instead of the sentence with 302 in it.
    answer(c.status, c.body, c.status == 302 ? "http://127.0.0.1:1/elsewhere" : "");
    auto got = client_.Selection({}, "tok", kList);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().message(), c.want);
    // Only a 401 may carry the identity that marks the stored token as no good.
    EXPECT_EQ(got.error().is(ErrDisconnected), c.status == 401);
  }
}

TEST_F(FakeService, AnswerSizeLimit) {
  std::string photos = R"({"name":"n","photos":[{"name":"a.jpg","size":1}],"pad":")";
  // The 2 leaves room for the closing quote and brace, so the whole body is exactly kMaxAnswer
  // bytes.
  std::string exact = photos + std::string(kMaxAnswer - photos.size() - 2, 'x') + "\"}";
  ASSERT_EQ(exact.size(), kMaxAnswer);
  answer(200, exact);
  auto got = client_.Selection({}, "tok", kList);
  ASSERT_TRUE(got) << got.error().message();
  EXPECT_EQ(got->entries.size(), 1u);
  // A trailing space keeps the JSON valid, so only the extra byte can cause the refusal.
  answer(200, exact + " ");
  got = client_.Selection({}, "tok", kList);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().message(), kUnexpected);
}

// An unreadable body or a list that isn't an array counts as no photos. Exactly kMaxPhotos entries
// open and one more is refused. Names that are empty, "." or ".." are dropped, yet that answer is
// accepted with 0 entries. In the last row the photo with a text size stays, while the name 3 and
// the bare 5 go, which leaves 2.
TEST_F(FakeService, SelectionIsReadLeniently) {
  auto photos = [](size_t n) {
    std::string s = R"({"name":"","gallery":"G","photos":[)";
    for (size_t i = 0; i < n; i++) s += (i ? "," : "") + std::string(R"({"name":"p)") + std::to_string(i) + R"(.jpg","size":2})";
    return s + "]}";
  };
  struct Case {
    std::string body;
    std::string error;  // empty: accepted
    size_t entries = 0;
  } cases[] = {
      {"not json", "This selection has no photos yet."},
      {R"({"photos":[]})", "This selection has no photos yet."},
      {R"({"photos":"many"})", "This selection has no photos yet."},
      {photos(20000), "", 20000},
      {photos(20001), "This selection is too large to open."},
      {R"({"photos":[{"name":""},{"name":"."},{"name":".."}]})", "", 0},
      {R"({"name":7,"photos":[{"name":"a.jpg","size":"big"},{"name":3},5,{"name":"b.JPG","size":9}]})", "", 2},
  };
  for (const Case& c : cases) {
    // Cut short because the largest bodies hold some twenty thousand photos.
    SCOPED_TRACE(c.body.substr(0, 80));
    answer(200, c.body);
    auto got = client_.Selection({}, "tok", kList);
    if (!c.error.empty()) {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error().message(), c.error);
      continue;
    }
    ASSERT_TRUE(got) << got.error().message();
    EXPECT_EQ(got->entries.size(), c.entries);
    // Holds even where the service sends "" or 7 as the name, since a fallback name takes its
    // place.
    EXPECT_FALSE(got->name.empty());
  }
  answer(200, R"({"photos":[{"name":"a.jpg","size":"big"},{"name":"b.JPG","size":9}]})");
  auto got = client_.Selection({}, "tok", kList);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->name, "Galvoren selection");
  // A size that isn't a number becomes 0 and the photo is kept.
  EXPECT_EQ(got->entries, (std::vector<selection::Entry>{{"a.jpg", "", 0}, {"b.JPG", "", 9}}));
  EXPECT_EQ(seen().path, "/api/integrations/tessavine/selections/" + kList);
  EXPECT_EQ(seen().get_header_value("Authorization"), "Bearer tok");
  EXPECT_EQ(seen().get_header_value("Accept"), "application/json");
}

TEST_F(FakeService, AListIdOfTheWrongShapeSendsNothing) {
  for (const std::string& id : {kList.substr(1), kList + "/..", std::string("../../token")}) {
    auto got = client_.Selection({}, "tok", id);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().message(), "This selection can't be found.");
    EXPECT_FALSE(client_.Originals({}, "tok", id));
  }
  // Zero requests shows that the ids were refused before anything was sent, not by the service.
  EXPECT_EQ(requests_.load(), 0);
}

TEST_F(FakeService, Exchange) {
  answer(200, R"({"token":"t1","account":"Lind Photography"})");
  auto got = client_.Exchange({}, "the code", "", "desk");
  ASSERT_TRUE(got);
  EXPECT_EQ(got->token, "t1");
  EXPECT_EQ(got->account, "Lind Photography");
  // The empty verifier is still sent as a member. The body is compared as text, so the order of
  // the members matters here.
  EXPECT_EQ(seen().body, R"({"code":"the code","device":"desk","verifier":""})");
  EXPECT_EQ(seen().path, "/api/integrations/tessavine/token");
  EXPECT_FALSE(seen().has_header("Authorization"));
  EXPECT_EQ(seen().get_header_value("Content-Type"), "application/json");

  answer(200, R"({"token":""})");
  EXPECT_EQ(client_.Exchange({}, "c", "v", "d").error().message(), kUnexpected);
  // The status decides before the body is looked at: a token inside a 410 is not taken.
  answer(410, R"({"token":"t1"})");
  EXPECT_EQ(client_.Exchange({}, "c", "v", "d").error().message(), "This approval has expired. Connect Galvoren again.");
  answer(429, "");
  EXPECT_EQ(client_.Exchange({}, "c", "v", "d").error().message(), "Galvoren is busy. Try again in a few minutes.");
}

TEST_F(FakeService, OriginalsKeepOnlyHttpsAddresses) {
  answer(200, R"({"photos":[{"name":"a.jpg","size":1,"url":"http://x/a"},{"name":"b.jpg","size":1,"url":"ftp://x/b"}]})");
  EXPECT_EQ(client_.Originals({}, "tok", kList).error().message(), "This selection has no photos to download.");
  // Only the last photo passes: the first has no name and the second is not https.
  answer(200, R"({"photos":[{"name":"","url":"https://x/0"},{"name":"a.jpg","size":1,"url":"http://x/a"},{"name":"b.jpg","size":2,"url":"https://x/b"}]})");
  auto got = client_.Originals({}, "tok", kList);
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, (std::vector<Original>{{"b.jpg", 2, "https://x/b"}}));
  EXPECT_EQ(seen().path, "/api/integrations/tessavine/selections/" + kList + "/originals");
  answer(200, "nonsense");
  EXPECT_EQ(client_.Originals({}, "tok", kList).error().message(), kUnexpected);
}

TEST_F(FakeService, OriginalsKeepOnlyAddressesWithAHostWritten) {
  struct {
    std::string url;
    bool kept;
  } cases[] = {
      {"https://x/a", true},
      {"HTTPS://x/a", true},
      {"https://x:8443/a?s=1", true},
      {"https://x?s=1", true},
      {"https:///c", false},
      {"https:/c", false},
      {"https:c", false},
      {"https://", false},
      {"https://?x", false},
      {"https://#x", false},
      {"https://:443/c", false},
      {"https://user@/c", false},
      {"http://x/a", false},
  };
  for (const auto& c : cases) {
    // With a single photo in the list, dropping it leaves nothing to download and the call fails,
    // so has_value() tells whether the address was kept.
    answer(200, core::json::dump(core::json::Value{{"photos", {{{"name", "a.jpg"}, {"size", 1}, {"url", c.url}}}}}));
    auto got = client_.Originals({}, "tok", kList);
    EXPECT_EQ(got.has_value(), c.kept) << c.url;
  }
}

TEST_F(FakeService, Disconnect) {
  answer(200, "{}");
  EXPECT_TRUE(client_.Disconnect({}, "tok"));
  EXPECT_EQ(seen().body, "{}");
  EXPECT_EQ(seen().get_header_value("Authorization"), "Bearer tok");
  answer(401, "");
  EXPECT_TRUE(client_.Disconnect({}, "tok").error().is(ErrDisconnected));
}

TEST_F(FakeService, UnreachableAndUnset) {
  Client nowhere{"http://127.0.0.1:1", std::nullopt};
  EXPECT_EQ(nowhere.Selection({}, "t", kList).error().message(), kNotReached);
  Client unset;
  EXPECT_EQ(unset.Exchange({}, "c", "v", "d").error().message(), kNotReached);
  // A deadline already passed sends nothing.
  Context late;
  late.deadline = std::chrono::steady_clock::now() - 1s;
  EXPECT_EQ(client_.Selection(late, "t", kList).error().message(), kNotReached);
  // The first two clients never pointed at this server, so the count speaks for the deadline that
  // had passed.
  EXPECT_EQ(requests_.load(), 0);
}

}  // namespace
}  // namespace handoff

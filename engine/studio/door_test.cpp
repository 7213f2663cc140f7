/*
 * Tests the browser door and the desktop routes, first by calling the handlers directly and then
 * over real connections to a proof server. The direct tests build requests by hand and compare
 * statuses, with a recorder standing in for the opener so that nothing is really opened. The
 * server tests start on a port the system picks and use an HTTP client for ordinary requests. For
 * broken, slow or joined requests they use a plain socket that also reports whether the server
 * closed the connection.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "studio/proofserver.h"
#include "studio/studio.h"
#include "studio/testing.h"

namespace studio {
namespace {

using namespace std::chrono_literals;

// Sets the host both as a field and as a header, because the door compares the field but counts
// the headers. Extra headers are set after Host, each replacing an earlier one of the same name.
Request doorRequest(const std::string& method, const std::string& target, const std::string& host,
                    std::initializer_list<std::pair<const char*, const char*>> headers = {}, std::string body = {}) {
  Request r = NewRequest(method, target, std::move(body));
  r.host = host;
  r.headers.set("Host", host);
  for (const auto& [k, v] : headers) r.headers.set(k, v);
  return r;
}

TEST(BrowserDoor, LetsThroughOnlyTheClientPageFromThisComputer) {
  testing::TestStudio s;
  auto door = s->BrowserHandler();
  const std::string here = "localhost:7420";
  // The refused rows go wrong in one respect each, such as the path, the method, the host or the
  // Origin, so a failure points to a single check.
  struct Case {
    const char* name;
    Request r;
    // Passing means no more than that the door did not answer 403; the handler behind it may still
    // refuse the request.
    bool passes;
  } cases[] = {
      {"proof page, same origin", doorRequest("GET", "/proof.html", here, {{"Sec-Fetch-Site", "same-origin"}}), true},
      {"proof page typed in", doorRequest("GET", "/proof.html", "127.0.0.1:7420", {{"Sec-Fetch-Site", "none"}}), true},
      {"a style sheet", doorRequest("GET", "/css/proof.css", here), true},
      {"the editor", doorRequest("GET", "/", here), false},
      {"the editor's index", doorRequest("GET", "/index.html", here), false},
      {"the editor's script", doorRequest("GET", "/js/app.js", here), false},
      {"a way out of a folder", doorRequest("GET", "/css/../index.html", here), false},
      {"another port in Origin",
       doorRequest("GET", "/proof.html", "127.0.0.1:7420", {{"Origin", "http://127.0.0.1:7421"}}), false},
      {"its own Origin", doorRequest("GET", "/proof.html", "127.0.0.1:7420", {{"Origin", "http://127.0.0.1:7420"}}),
       true},
      {"a null Origin", doorRequest("GET", "/proof.html", here, {{"Origin", "null"}}), false},
      {"a cross-site fetch", doorRequest("GET", "/proof.html", here, {{"Sec-Fetch-Site", "cross-site"}}), false},
      {"a same-site fetch", doorRequest("GET", "/proof.html", here, {{"Sec-Fetch-Site", "same-site"}}), false},
      {"another host", doorRequest("GET", "/proof.html", "evil.example:7420"), false},
      {"a rebound name", doorRequest("GET", "/proof.html", "localhost.evil.example"), false},
      {"a proof note", doorRequest("POST", "/api/proof/notes", here, {}, "{}"), true},
      {"an album edit", doorRequest("POST", "/api/undo", here, {}, "{}"), false},
      {"a proof page posted", doorRequest("POST", "/proof.html", here, {}, "{}"), false},
  };
  for (auto& c : cases) {
    Response w = door(c.r);
    if (c.passes) {
      EXPECT_NE(w.status, 403) << c.name;
    } else {
      EXPECT_EQ(w.status, 403) << c.name;
      // The line break is added by httpError to the text it is given.
      EXPECT_EQ(w.body, "Not here.\n") << c.name;
      EXPECT_EQ(w.headers.get("Content-Type"), "text/plain; charset=utf-8") << c.name;
    }
  }
  // Through the door the proof page itself is served, and a proof call passes the sign-in gate.
  Response page = door(doorRequest("GET", "/proof.html", here));
  EXPECT_EQ(page.status, 200);
  EXPECT_NE(page.body.find("<html"), std::string::npos);
  // Checks for the sign-in answer alone, since "{}" may still be refused as a note.
  EXPECT_NE(door(doorRequest("POST", "/api/proof/notes", here, {}, "{}")).status, 401);
}

TEST(BrowserDoor, RefusesTwoHostsAndLongBodies) {
  testing::TestStudio s;
  auto door = s->BrowserHandler();
  const std::string here = "127.0.0.1:7420";
  // States a length without supplying such a body, as when the head has arrived and the body has
  // not.
  auto withLength = [](Request r, int64_t length) {
    r.contentLength = length;
    return r;
  };
  Request twoHosts = doorRequest("GET", "/proof.html", here);
  // add keeps the first Host, where set would replace it and leave one.
  twoHosts.headers.add("Host", "evil.example");
  // Several rows break two rules at once and so fix the order of the checks: a wrong host or path
  // gives 403 before any length is looked at, and chunks give 411 even beside a short length.
  struct Case {
    const char* name;
    Request r;
    int status;
  } cases[] = {
      {"two hosts", twoHosts, 400},
      {"a note that says it is too long", withLength(doorRequest("POST", "/api/proof/notes", here), kDoorBodyLimit + 1),
       413},
      {"a note that is too long", doorRequest("POST", "/api/proof/notes", here, {}, std::string(kDoorBodyLimit + 1, ' ')),
       413},
      {"a long body to another host", withLength(doorRequest("POST", "/api/proof/notes", "evil.example"), 512 << 20),
       403},
      {"a long body to an album edit", withLength(doorRequest("POST", "/api/undo", here), 512 << 20), 403},
      {"a note in chunks", doorRequest("POST", "/api/proof/notes", here, {{"Transfer-Encoding", "chunked"}}), 411},
      {"a length and chunks", withLength(doorRequest("POST", "/api/proof/notes", here, {{"Transfer-Encoding", "chunked"}}), 2),
       411},
      {"chunks to another host", doorRequest("POST", "/api/proof/notes", "evil.example", {{"Transfer-Encoding", "chunked"}}),
       403},
  };
  for (auto& c : cases) EXPECT_EQ(door(c.r).status, c.status) << c.name;
  // Guards against a limit that would turn away an ordinary short note.
  EXPECT_NE(door(withLength(doorRequest("POST", "/api/proof/notes", here, {}, "{}"), 2)).status, 413);
}

// Records what would have been opened.
struct Opened {
  // The opener can be called from a task other than the test's, so the list is changed under a
  // lock.
  std::mutex mu;
  std::vector<std::string> all;
  Opened() {
    // The opener keeps a pointer to this object, which must therefore stay where it is until the
    // destructor puts the default back.
    setOpener([this](const std::string& what) {
      std::lock_guard lock(mu);
      all.push_back(what);
    });
  }
  ~Opened() { setOpener(nullptr); }
};

TEST(DesktopRoutes, ShowFolderOnlyInsideTheOpenFolder) {
  testing::TestStudio s;
  // Without an account the request would be stopped at sign-in, before the folder is looked at.
  s->hasAccount = true;
  Opened opened;
  auto h = s->Handler();
  auto post = [&](const std::string& folder) {
    core::json::Value v = core::json::Value::object();
    v["folder"] = folder;
    return h(NewRequest("POST", "/api/show-folder", v.dump())).status;
  };
  EXPECT_EQ(post("/photos/shoot"), 400);  // no shoot open
  s->sess.folder = "/photos/shoot";
  // "/photos/shootings" shares the beginning of the name but is no folder inside, and
  // "/photos/shoot/..x" is refused for its first two dots although it lies inside.
  struct Case {
    const char* folder;
    int status;
  } cases[] = {
      {"/photos/shoot", 204},       {"/photos/shoot/", 204},        {"/photos/shoot/raw", 204},
      {"/photos", 400},             {"/photos/shoot/../other", 400}, {"/photos/shootings", 400},
      {"/photos/shoot/..x", 400},   {"shoot", 400},                  {"", 400},
  };
  for (const auto& c : cases) EXPECT_EQ(post(c.folder), c.status) << c.folder;
  // The trailing slash is gone from the second entry, because the cleaned path is what gets
  // opened. Folders and paths that can't be examined are opened before the answer, so the list
  // needs no waiting.
  EXPECT_EQ(opened.all, (std::vector<std::string>{"/photos/shoot", "/photos/shoot", "/photos/shoot/raw"}));
  Response bad = h(NewRequest("POST", "/api/show-folder", "{"));
  EXPECT_EQ(bad.status, 400);
  // The start of the message is enough, as the rest comes from the JSON reader.
  EXPECT_EQ(bad.body.rfind("{\"error\":\"The request could not be read: ", 0), 0u);
}

TEST(DesktopRoutes, OpenInBrowserAndSitePages) {
  testing::TestStudio s;
  s->hasAccount = true;
  s->site = "https://site.example";
  Opened opened;
  auto h = s->Handler();
  // Posts a body with a single field and returns the status alone; what was opened is checked at
  // the end.
  auto post = [&](const char* route, const char* key, const std::string& value) {
    core::json::Value v = core::json::Value::object();
    v[key] = value;
    return h(NewRequest("POST", route, v.dump())).status;
  };
  EXPECT_EQ(post("/api/open-in-browser", "path", "/proof"), 400);  // the door does not listen yet
  s->browserAddress = "http://127.0.0.1:7420";
  EXPECT_EQ(post("/api/open-in-browser", "path", "/proof"), 204);
  // Two leading slashes are refused, although the path does begin with one.
  EXPECT_EQ(post("/api/open-in-browser", "path", "//evil.example/x"), 400);
  EXPECT_EQ(post("/api/open-in-browser", "path", "proof"), 400);
  EXPECT_EQ(post("/api/open-site-page", "page", "my#orders"), 204);
  EXPECT_EQ(post("/api/open-site-page", "page", "home"), 204);
  EXPECT_EQ(post("/api/open-site-page", "page", "Home"), 400);
  EXPECT_EQ(post("/api/open-site-page", "page", "admin"), 400);
  // Just the three accepted requests appear, in order, and "home" has become the bare root of the
  // site.
  EXPECT_EQ(opened.all, (std::vector<std::string>{"http://127.0.0.1:7420/proof", "https://site.example/my#orders",
                                                  "https://site.example/"}));
  // The site pages may be opened before sign-in.
  s->hasAccount = false;
  EXPECT_EQ(post("/api/open-site-page", "page", "terms"), 204);
  // The same request gave 204 above, so it is the missing account that stops it.
  EXPECT_EQ(post("/api/open-in-browser", "path", "/proof"), 401);
}

TEST(DesktopRoutes, WindowCallbacks) {
  testing::TestStudio s;
  auto h = s->Handler();
  // Neither callback is set yet, and the routes answer as if they did not exist.
  Response w = h(NewRequest("POST", "/api/window/fullscreen"));
  EXPECT_EQ(w.status, 404);
  EXPECT_EQ(w.body, "404 page not found\n");
  EXPECT_EQ(h(NewRequest("POST", "/api/window/close")).status, 404);

  bool full = false;
  // Atomic because the closing function runs in another task while this one reads the flag.
  std::atomic<bool> closed{false};
  // Flips the flag and returns its new value, so the first call reports true.
  s->fullscreenToggle = [&] { return full = !full; };
  s->closeApp = [&] { closed = true; };
  w = h(NewRequest("POST", "/api/window/fullscreen"));
  EXPECT_EQ(w.body, "{\"fullscreen\":true}\n");
  EXPECT_EQ(h(NewRequest("POST", "/api/window/close")).status, 204);
  // The 204 comes without waiting for the window to close, so the test looks every millisecond, up
  // to 2000 times. It also keeps the flag alive until the task has set it.
  for (int i = 0; i < 2000 && !closed; ++i) std::this_thread::sleep_for(1ms);
  EXPECT_TRUE(closed);
}

TEST(ProofServer, ServesTheDoorOnTheLoopbackAddress) {
  testing::TestStudio s;
  // Port 0 lets the system pick a free one, and the tests then ask the server which it got.
  auto server = ProofServer::Start(*s.s, 0);
  ASSERT_TRUE(server) << server.error().message();
  EXPECT_EQ((*server)->address(), "http://127.0.0.1:" + std::to_string((*server)->port()));
  httplib::Client c("127.0.0.1", (*server)->port());
  auto page = c.Get("/proof.html");
  // The result is empty when no answer came at all, and reading the status would then be wrong.
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
  EXPECT_NE(page->body.find("<html"), std::string::npos);
  auto editor = c.Get("/");
  ASSERT_TRUE(editor);
  EXPECT_EQ(editor->status, 403);
  EXPECT_EQ(editor->body, "Not here.\n");
  // The host is right here, so the foreign Origin alone causes the refusal.
  auto foreign = c.Get("/proof.html", {{"Origin", "https://evil.example"}});
  ASSERT_TRUE(foreign);
  EXPECT_EQ(foreign->status, 403);
  auto note = c.Post("/api/proof/notes", "{}", "application/json");
  ASSERT_TRUE(note);
  // Neither the door nor the sign-in gate may stop the note; what the note's own handler answers
  // is left open.
  EXPECT_NE(note->status, 403);
  EXPECT_NE(note->status, 401);
}

// A plain connection to the door, for requests no ordinary client would send.
class rawClient {
 public:
  // Patience limits each single read and not the whole answer: 2000 ms becomes 2 seconds and 0
  // microseconds. A failed connection is remembered for the test to check, as a constructor
  // returns nothing.
  explicit rawClient(int port, std::chrono::milliseconds patience = 2000ms) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval tv{patience.count() / 1000, long(patience.count() % 1000) * 1000};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~rawClient() { ::close(fd_); }
  // The object owns its socket, and a copy would close the same number a second time.
  rawClient(const rawClient&) = delete;
  rawClient& operator=(const rawClient&) = delete;

  bool connected() const { return connected_; }
  // MSG_NOSIGNAL turns writing to a closed connection into a plain failure, where SIGPIPE would
  // end the whole test program. A partly sent text counts as failure too.
  bool send(std::string_view text) { return ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL) == ssize_t(text.size()); }
  // Everything the door sends until it closes the connection, or until patience runs out
  // (then `closed` is false).
  std::string readToEnd(bool& closed) {
    std::string out;
    char buf[4096];
    for (;;) {
      ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) {
        // Zero is an orderly close. A reset counts as closed as well, since a server that closes
        // with unread bytes waiting may cause one. A timeout is neither and leaves the flag false.
        closed = n == 0 || errno == ECONNRESET;
        return out;
      }
      out.append(buf, size_t(n));
    }
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

// The door answers on the head alone and closes the connection, without waiting for a body that
// it would refuse anyway; none of these bodies is ever sent.
TEST(ProofServer, JudgesARequestByItsHeadBeforeItsBody) {
  testing::TestStudio s;
  auto server = ProofServer::Start(*s.s, 0);
  ASSERT_TRUE(server);
  // The Host must carry the port actually in use to look like the page's own request.
  std::string here = "127.0.0.1:" + std::to_string((*server)->port());
  // The lengths are 512 MiB and 2 MiB, both above the door's limit. In the row with Expect, the
  // first status line must already be the 413, not a "100 Continue" that invites the body.
  struct Case {
    std::string head, status;
  } cases[] = {
      {"POST /api/proof/notes HTTP/1.1\r\nHost: evil.example\r\nContent-Length: 536870912\r\n\r\n", "403"},
      {"POST /api/undo HTTP/1.1\r\nHost: " + here + "\r\nContent-Length: 536870912\r\n\r\n", "403"},
      {"POST /api/proof/notes HTTP/1.1\r\nHost: " + here + "\r\nContent-Length: 2097152\r\n\r\n", "413"},
      {"POST /api/proof/notes HTTP/1.1\r\nHost: " + here +
           "\r\nExpect: 100-continue\r\nContent-Length: 2097152\r\n\r\n",
       "413"},
      {"GET /proof.html HTTP/1.1\r\nHost: " + here + "\r\nHost: evil.example\r\n\r\n", "400"},
      {"POST /api/proof/notes HTTP/1.1\r\nHost: " + here + "\r\nTransfer-Encoding: chunked\r\n\r\n", "411"},
      {"POST /api/proof/notes HTTP/1.1\r\nHost: " + here +
           "\r\nContent-Length: 2\r\nTransfer-Encoding: chunked\r\n\r\n",
       "411"},
  };
  for (const auto& c : cases) {
    rawClient client((*server)->port());
    ASSERT_TRUE(client.connected());
    ASSERT_TRUE(client.send(c.head));
    bool closed = false;
    std::string answer = client.readToEnd(closed);
    // Twelve characters cover "HTTP/1.1 " and the three digits of the status.
    EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 " + c.status) << c.head << answer;
    // An open connection would mean that the door is still waiting for the body.
    EXPECT_TRUE(closed) << c.head;
  }
}

TEST(ProofServer, AnswersRequestsSentTogetherOnOneConnection) {
  testing::TestStudio s;
  auto server = ProofServer::Start(*s.s, 0);
  ASSERT_TRUE(server);
  std::string host = "Host: 127.0.0.1:" + std::to_string((*server)->port()) + "\r\n";
  rawClient client((*server)->port());
  // All three requests go out in one write. The second body is exactly the two bytes of "{}", so
  // the third request starts right behind it and is found only if the length is respected.
  // "Connection: close" on the last one lets the read come to an end.
  ASSERT_TRUE(client.send("GET /proof.html HTTP/1.1\r\n" + host + "\r\nPOST /api/proof/notes HTTP/1.1\r\n" + host +
                          "Content-Length: 2\r\n\r\n{}GET /proof.html HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n"));
  bool closed = false;
  std::string answers = client.readToEnd(closed);
  EXPECT_TRUE(closed);
  std::vector<std::string> statuses;
  // Counts the status lines by their opening text and takes the three digits 9 characters on. This
  // works as long as no body contains that text.
  for (size_t at = answers.find("HTTP/1.1 "); at != std::string::npos; at = answers.find("HTTP/1.1 ", at + 1)) {
    statuses.push_back(answers.substr(at + 9, 3));
  }
  ASSERT_EQ(statuses.size(), 3u) << answers;
  EXPECT_EQ(statuses[0], "200");
  // The note in the middle has to get past the door, whatever its own handler answers.
  EXPECT_NE(statuses[1], "403");
  EXPECT_EQ(statuses[2], "200");
}

// Connections that send half a request (half a head, or a head and part of its body) and then
// nothing neither hold the page's own requests back nor stay open for good.
TEST(ProofServer, SlowConnectionsDoNotHoldUpAFreshRequest) {
  testing::TestStudio s;
  auto server = ProofServer::Start(*s.s, 0);
  ASSERT_TRUE(server);
  int port = (*server)->port();
  std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
  // The first stops inside a header line. The second has a full head but sends 9 of the 100 bytes
  // it promises.
  const std::string halves[] = {
      "GET /proof.html HTTP/1.1\r\n" + host + "X-Slow: ",
      "POST /api/proof/notes HTTP/1.1\r\n" + host + "Content-Length: 100\r\n\r\n{\"text\": ",
  };
  std::vector<std::unique_ptr<rawClient>> slow;
  // Even numbers stop inside the head and odd ones inside the body, 150 of each. All are kept in
  // the list, because dropping one would close its connection and free the server.
  for (int i = 0; i < 300; ++i) {
    // Longer patience than usual, as the test later waits for the server to give up on one of
    // these.
    slow.push_back(std::make_unique<rawClient>(port, 8000ms));
    ASSERT_TRUE(slow.back()->connected()) << i;
    ASSERT_TRUE(slow.back()->send(halves[i % 2]));
  }
  // Gives the server time to take up the slow connections before the fresh request arrives.
  std::this_thread::sleep_for(100ms);
  httplib::Client c("127.0.0.1", port);
  // Longer than the one second allowed below, so an answer after two seconds, say, fails on its
  // time and not as a missing page.
  c.set_read_timeout(5, 0);
  auto start = std::chrono::steady_clock::now();
  auto page = c.Get("/proof.html");
  auto took = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_LT(took, 1s);
  // The last of them is closed once its time for a head is up.
  bool closed = false;
  // The connection ends without an answer, and the flag tells this close apart from the test's own
  // patience running out.
  EXPECT_EQ(slow.back()->readToEnd(closed), "");
  EXPECT_TRUE(closed);
}

// Senders of bodies in chunks that trickle in a chunk now and then cannot take the door's workers:
// each is refused on its head, and a fresh request is answered at once beside them.
TEST(ProofServer, ChunkedSendersDoNotHoldUpAFreshRequest) {
  testing::TestStudio s;
  auto server = ProofServer::Start(*s.s, 0);
  ASSERT_TRUE(server);
  int port = (*server)->port();
  // Ends with a first chunk: its size, 1, and then the single byte "{". The closing chunk of size
  // 0 never comes, so a server that read the body would go on waiting.
  const std::string head = "POST /api/proof/notes HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                           "\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n1\r\n{\r\n";
  std::vector<std::unique_ptr<rawClient>> chunked;
  for (int i = 0; i < 40; ++i) {
    chunked.push_back(std::make_unique<rawClient>(port, 3000ms));
    ASSERT_TRUE(chunked.back()->connected()) << i;
    ASSERT_TRUE(chunked.back()->send(head));
  }
  std::this_thread::sleep_for(100ms);
  // A second chunk holding one space. The door may have closed the connection by now, so a failed
  // send is expected and ignored.
  for (auto& c : chunked) (void)c->send("1\r\n \r\n");
  httplib::Client c("127.0.0.1", port);
  c.set_read_timeout(5, 0);
  auto start = std::chrono::steady_clock::now();
  auto page = c.Get("/proof.html");
  auto took = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  // The 40 senders are still held open on this side, so the time shows whether they keep workers
  // busy.
  EXPECT_LT(took, 1s);
  bool closed = false;
  // The refusal must still be readable although more bytes were sent after the head.
  EXPECT_EQ(chunked.back()->readToEnd(closed).substr(0, 12), "HTTP/1.1 411");
  EXPECT_TRUE(closed);
}

TEST(ProofServer, TakesAnotherPortWhenTheFirstIsTaken) {
  testing::TestStudio s;
  auto first = ProofServer::Start(*s.s, 0);
  ASSERT_TRUE(first);
  // Asks for the port the first server still holds; starting must succeed on another one and not
  // fail.
  auto second = ProofServer::Start(*s.s, (*first)->port());
  ASSERT_TRUE(second);
  EXPECT_NE((*second)->port(), (*first)->port());
}

}  // namespace
}  // namespace studio

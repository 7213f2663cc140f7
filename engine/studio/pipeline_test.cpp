/*
 * Sends requests through the studio's handler and checks the answers: the sign-in gate, the
 * router's own replies, the web files, a thrown failure turned into a 500, and bodies that cannot
 * be read. Many tests put a small route table of their own behind handlerWith, so the wrappers are
 * real while the route just records, answers or throws. A TestStudio starts signed out, so a test
 * whose route is gated sets hasAccount first, or it would see 401. Where a lock is in question,
 * the test tries s->mu itself once the answer is back.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "core/log.h"
#include "studio/answers.h"
#include "studio/open_album_testing.h"
#include "studio/routes.h"
#include "studio/studio.h"
#include "studio/testing.h"

namespace studio {
namespace {

using testing::TestStudio;

Request req(const std::string& method, const std::string& target, std::string body = {}) {
  return NewRequest(method, target, std::move(body));
}

// Gives an empty string when the body is not JSON, is not an object or has no "error", so a wrong
// answer fails a comparison instead of breaking the test.
std::string errorOf(const Response& w) {
  auto v = core::json::parse(w.body);
  return v && v->is_object() && v->contains("error") ? (*v)["error"].get<std::string>() : "";
}

// A table where every route answers 200 "reached", behind the real wrappers.
std::shared_ptr<Router> reachable(std::initializer_list<const char*> routes) {
  auto r = std::make_shared<Router>();
  // The route sets no status; the 200 the tests expect is what an answer carries when nothing
  // changes it.
  for (const char* route : routes) r->add(route, [](Response& w, const Request&) { w.body = "reached"; });
  return r;
}

TEST(SignInGate, GatesApiCallsOutsideTheOpenList) {
  TestStudio s;
  // "GET /" catches the paths without a route of their own, such as /js/unknown.js, so an open GET
  // answers 200 here and not 404. A 401 then points to the gate.
  auto h = s->handlerWith(reachable({"GET /", "POST /api/accounting", "POST /api/account/login", "GET /api/app",
                                     "POST /api/proof/notes/{id}/delete", "POST /api/proof/notes/{id}/done",
                                     "GET /api/proof", "GET /api/state", "POST /api/window/close",
                                     "GET /api/fonts/list", "POST /api/open-site-page"}));
  // The near misses carry the test. /api/accounting starts with the same letters as the open
  // /api/account/login and is still gated, so comparing bare prefixes would fail. Deleting a note
  // is open while marking it done is not, and GET /api/proof is open while HEAD is not, so both
  // the method and the end of the path count.
  struct Case {
    const char *method, *target;
    bool open;
  } cases[] = {
      {"POST", "/api/accounting", false},
      {"POST", "/api/account/login", true},
      {"GET", "/api/app", true},
      {"POST", "/api/proof/notes/7/delete", true},
      {"POST", "/api/proof/notes/7/done", false},
      {"GET", "/api/proof", true},
      {"HEAD", "/api/proof", false},
      {"GET", "/api/state", false},
      {"POST", "/api/window/close", true},
      {"GET", "/api/fonts/list", true},
      {"POST", "/api/open-site-page", true},
      {"GET", "/index.html", true},
      {"GET", "/js/unknown.js", true},
  };
  for (const auto& c : cases) {
    Response w = h(req(c.method, c.target));
    if (c.open) {
      EXPECT_EQ(w.status, 200) << c.method << " " << c.target;
    } else {
      EXPECT_EQ(w.status, 401) << c.method << " " << c.target;
      // An answer to HEAD carries no body, so its status is all there is to compare.
      if (std::string(c.method) != "HEAD") {
        EXPECT_EQ(w.body, "{\"error\":\"Log in to continue.\"}\n");
      }
    }
  }
  // The handler was made before the sign-in, so these calls show that the gate looks at hasAccount
  // on each request.
  s->hasAccount = true;
  EXPECT_EQ(h(req("GET", "/api/state")).status, 200);
  EXPECT_EQ(h(req("POST", "/api/proof/notes/7/done")).status, 200);
}

TEST(Handler, UnknownPathsAndMethodsAnswerAsTheRouter) {
  TestStudio s;
  s->hasAccount = true;
  auto h = s->Handler();
  Response w = h(req("GET", "/no/such/page"));
  EXPECT_EQ(w.status, 404);
  EXPECT_EQ(w.body, "404 page not found\n");
  // No POST route matches, but the web files' GET route covers this path too, so the router
  // answers 405 with the methods it would take, not 404.
  w = h(req("POST", "/api/no/such/call"));
  EXPECT_EQ(w.status, 405);
  EXPECT_EQ(w.headers.get("Allow"), "GET, HEAD");
  EXPECT_EQ(w.body, "Method Not Allowed\n");
  // A known route under another method.
  w = h(req("GET", "/api/window/close"));
  EXPECT_EQ(w.status, 404);  // GET falls to the web files
  w = h(req("DELETE", "/api/window/close"));
  EXPECT_EQ(w.status, 405);
  // This path has a POST route besides the web files' GET, so Allow names both, with HEAD coming
  // along with GET.
  EXPECT_EQ(w.headers.get("Allow"), "GET, HEAD, POST");
}

TEST(Handler, ServesTheWebFilesWithoutSignIn) {
  TestStudio s;
  auto h = s->Handler();
  Response w = h(req("GET", "/proof.html"));
  EXPECT_EQ(w.status, 200);
  EXPECT_EQ(w.headers.get("Content-Type"), "text/html; charset=utf-8");
  EXPECT_NE(w.body.find("<html"), std::string::npos);
  Response head = h(req("HEAD", "/proof.html"));
  EXPECT_EQ(head.status, 200);
  EXPECT_TRUE(head.body.empty());
  // The path would resolve to /proof.html, which was just served; a path with a ".." step is
  // refused all the same.
  EXPECT_EQ(h(req("GET", "/css/../proof.html")).status, 404);
}

// When the route throws it has already written a body and holds the album lock. The guard must
// replace the half-written answer, and the lock_guard must have let go during unwinding.
TEST(FailureGuard, AnswersTidily500AndLeavesTheAlbumLockFree) {
  TestStudio s;
  s->hasAccount = true;
  core::log_to_stderr(false);
  // The tail is emptied so that a line logged by an earlier test cannot satisfy the search below.
  core::log_tail_reset();
  auto routes = std::make_shared<Router>();
  routes->add("POST /api/boom", [&](Response& w, const Request&) {
    std::lock_guard lock(s->mu);
    w.body = "half an answer";
    throw std::runtime_error("the floor gave way");
  });
  auto h = s->handlerWith(routes);
  Response w = h(req("POST", "/api/boom", "{}"));
  core::log_to_stderr(true);
  EXPECT_EQ(w.status, 500);
  EXPECT_EQ(w.headers.get("Content-Type"), "application/json");
  EXPECT_EQ(w.body, "{\"error\":\"Something went wrong. Please try again.\"}\n");
  EXPECT_NE(core::log_tail().find("POST /api/boom went wrong: the floor gave way\n"), std::string::npos);
  // ASSERT stops the test when the lock is still held, because unlocking a mutex that was not
  // taken is undefined.
  ASSERT_TRUE(s->mu.try_lock());
  s->mu.unlock();
}

TEST(WithAlbum, RunsUnderTheAlbumLockAndAFailureLeavesItFree) {
  TestStudio s;
  s->hasAccount = true;
  // An empty album is enough here. With none open, withAlbum would answer 404 and neither route
  // would run.
  s->sess.design = std::make_shared<album::Album>();
  core::log_to_stderr(false);
  auto routes = std::make_shared<Router>();
  routes->add("POST /api/undo", withAlbum(*s.s, [&](Studio&, Response& w, const Request&) {
    // The lock is held: another task cannot take it now.
    bool taken = true;
    // Another thread does the trying, since try_lock on a std::mutex by the thread that already
    // holds it is undefined. Joining at once means taken is settled before it is read.
    std::thread([&] {
      taken = s->mu.try_lock();
      if (taken) s->mu.unlock();
    }).join();
    EXPECT_FALSE(taken);
    w.status = 204;
  }));
  // An int is not a std::exception and has no what() to log, so the guard must catch such a throw
  // as well.
  routes->add("POST /api/redo", withAlbum(*s.s, [](Studio&, Response&, const Request&) { throw 42; }));
  auto h = s->handlerWith(routes);
  EXPECT_EQ(h(req("POST", "/api/undo")).status, 204);
  Response w = h(req("POST", "/api/redo"));
  core::log_to_stderr(true);
  EXPECT_EQ(w.status, 500);
  EXPECT_EQ(errorOf(w), "Something went wrong. Please try again.");
  ASSERT_TRUE(s->mu.try_lock());
  s->mu.unlock();
  // The next album request goes through as usual.
  EXPECT_EQ(h(req("POST", "/api/undo")).status, 204);
}

TEST(WithAlbum, AnswersCreateAnAlbumFirstWhenNoneIsOpen) {
  TestStudio s;
  s->hasAccount = true;
  bool ran = false;
  auto routes = std::make_shared<Router>();
  routes->add("POST /api/undo", withAlbum(*s.s, [&](Studio&, Response&, const Request&) { ran = true; }));
  Response w = s->handlerWith(routes)(req("POST", "/api/undo"));
  EXPECT_EQ(w.status, 404);
  EXPECT_EQ(errorOf(w), "Create an album first.");
  EXPECT_FALSE(ran);
  // The early 404 has to give the lock back too, or the next album request would wait for ever.
  ASSERT_TRUE(s->mu.try_lock());
  s->mu.unlock();
}

TEST(LabelWrapper, HandsTheHandlerTheWholeBodyAsSent) {
  TestStudio s;
  s->hasAccount = true;
  std::string seen;
  auto routes = std::make_shared<Router>();
  routes->add("POST /api/echo", [&](Response&, const Request& r) { seen = r.body; });
  auto h = s->handlerWith(routes);
  // 0 tries an empty body, 65535 and 65536 lie next to each other at 64 KiB, and 200000 is more
  // than three times that. A wrapper that read just a first piece and passed it on would hand over
  // a shorter body.
  for (size_t size : {0u, 100u, 65535u, 65536u, 200000u}) {
    std::string body(size, 'x');
    // Letters that change with their place make pieces in the wrong order likely to show: index 7
    // gets 'h', 14 gets 'o' and 21 gets 'v'.
    for (size_t i = 0; i < size; i += 7) body[i] = static_cast<char>('a' + i % 26);
    Request r = req("POST", "/api/echo", body);
    if (size == 100) r.contentLength.reset();  // a body that declares no length
    h(std::move(r));
    EXPECT_EQ(seen, body) << size;
  }
}

TEST(Handler, BadPathNumberAnswers400) {
  TestStudio s;
  s->hasAccount = true;
  auto routes = std::make_shared<Router>();
  routes->add("POST /api/spreads/{index}/move", [](Response& w, const Request& r) {
    // On failure pathNumber has already written the 400 and its message, so the route must return
    // without touching the answer.
    if (!pathNumber(w, r, "index")) return;
    w.status = 204;
  });
  auto h = s->handlerWith(routes);
  Response w = h(req("POST", "/api/spreads/two/move", "{}"));
  EXPECT_EQ(w.status, 400);
  EXPECT_EQ(errorOf(w), "index must be a whole number");
  EXPECT_EQ(h(req("POST", "/api/spreads/2/move", "{}")).status, 204);
}

TEST(Handler, UnreadableBodyAnswers400) {
  TestStudio s;
  s->hasAccount = true;
  auto routes = std::make_shared<Router>();
  routes->add("POST /api/spreads/new", [](Response& w, const Request& r) {
    // As with pathNumber, the answer is already written when readJSON fails; setting 204 after it
    // would hide the error.
    if (!readJSON(w, r)) return;
    w.status = 204;
  });
  Response w = s->handlerWith(routes)(req("POST", "/api/spreads/new", "not json"));
  EXPECT_EQ(w.status, 400);
  EXPECT_TRUE(errorOf(w).starts_with("The request could not be read: ")) << w.body;
}

TEST(Body, NestingDeeperThanTheBoundIsRefusedBeforeReading) {
  // Repeats open, adds the inside, then repeats close: nested(2, "[", "]") gives [[1]], which is
  // two levels.
  auto nested = [](int depth, std::string_view open, std::string_view close, std::string_view inside = "1") {
    std::string t;
    for (int i = 0; i < depth; ++i) t += open;
    t += inside;
    for (int i = 0; i < depth; ++i) t += close;
    return t;
  };
  const int most = 256;
  const std::string refusal = "JSON nested deeper than " + std::to_string(most) + " levels";
  // Depth is counted at the deepest point, over lists and objects together. In turn, each repeat
  // adds two levels, so (256 + 2) / 2 = 129 repeats reach 258 and are refused. Side by side, the
  // outer list and 255 inside it make exactly 256, however many brackets there are in all. In the
  // string case an escaped quote stands between the brackets, so a count that took it for the
  // string's end would refuse a good body.
  struct Case {
    const char* what;
    std::string text;
    bool reads;
  } cases[] = {
      {"lists at the bound", nested(most, "[", "]"), true},
      {"lists one past it", nested(most + 1, "[", "]"), false},
      {"objects one past it", nested(most + 1, "{\"a\":", "}"), false},
      {"lists and objects in turn", nested((most + 2) / 2, "[{\"k\":", "}]"), false},
      {"a hundred thousand deep", nested(100000, "[", "]"), false},
      {"unclosed", std::string(100000, '['), false},
      {"after a byte order mark", "\xEF\xBB\xBF" + nested(most + 1, "[", "]"), false},
      {"brackets inside a string", "[\"" + std::string(most + 1, '[') + "\\\"" + std::string(most + 1, '{') + "\"]", true},
      {"deep text after the first value", "[1] " + nested(most + 1, "[", "]"), true},
      {"deep text after a first string", "\"x\" " + nested(most + 1, "[", "]"), true},
      {"side by side, each shallow", "[" + nested(most - 1, "[", "]") + "," + nested(most - 1, "[", "]") + "]", true},
  };
  for (const auto& c : cases) {
    const Request r = req("POST", "/api/undo", c.text);
    const auto& v = jsonBody(r);
    if (c.reads) {
      // The text after << is built just when the check fails, so error() is not asked of a result
      // that holds a value.
      EXPECT_TRUE(v.has_value()) << c.what << ": " << v.error().message();
    } else {
      ASSERT_FALSE(v.has_value()) << c.what;
      EXPECT_EQ(v.error().message(), refusal) << c.what;
    }
  }
}

// A short body nested far deeper than any the page sends is refused as unreadable, whichever way
// its route reads it, and the service goes on answering.
TEST(Handler, DeeplyNestedBodiesAnswer400) {
  albumtest::Service svc;
  const album::Album a = albumtest::albumOf({"", ""});
  svc.open(a);
  {
    // The routes below name photo 0 and spread 0, so the session gets the album's photos as its
    // shoot. The lock is let go before the first request, which may need it.
    std::lock_guard lock(svc.s->mu);
    svc.s->sess.shoot.assign(a.photos.begin(), a.photos.end());
  }
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  const std::string deepObject = [] {
    std::string t;
    for (int i = 0; i < 50000; ++i) t += "{\"kind\":";
    t += "1";
    return t + std::string(50000, '}');
  }();
  struct Case {
    const char* route;
    // Held by reference, since deep is 200,000 bytes and deepObject 450,001; both outlive the
    // table.
    const std::string& body;
  } cases[] = {
      {"/api/moments/kind", deep},
      {"/api/moments/kind", deepObject},
      {"/api/photos/0/edit", deep},
      {"/api/spreads/0/texts", deepObject},
      {"/api/album/cover", deep},
  };
  for (const auto& c : cases) {
    Response w = svc.post(c.route, c.body);
    EXPECT_EQ(w.status, 400) << c.route;
    EXPECT_EQ(errorOf(w), "The request could not be read: JSON nested deeper than 256 levels") << c.route;
  }
  EXPECT_EQ(svc.get("/api/moments").status, 200);
}

}  // namespace
}  // namespace studio

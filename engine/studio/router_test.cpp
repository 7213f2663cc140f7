/*
 * Checks the choice of route, the wildcard values and the 404 and 405 replies without a running
 * server. A shared table of overlapping patterns answers with the pattern that was chosen, so the
 * reply body shows which route won. The helper builds a request and a fresh response for each
 * call, so no state passes from one case to the next. Two tests build a router of their own
 * because they need a table without "GET /".
 */
#include "studio/router.h"

#include <gtest/gtest.h>

namespace studio {
namespace {

// A table in which every handler answers with its own pattern and the wildcards it saw.
Router table() {
  Router r;
  for (const char* route : {"GET /", "GET /api/state", "POST /api/spreads/{index}/move", "POST /api/spreads/several/move",
                            "POST /api/spreads/{index}/{what}", "GET /api/projects/{id}", "DELETE /api/projects/{id}",
                            "GET /css/"}) {
    // The handler captures its own copy of the route text, because it runs long after this loop
    // has ended.
    std::string name = route;
    r.add(route, [name](Response& w, const Request& q) {
      w.body = name;
      for (const auto& [k, v] : q.params) w.body += " " + k + "=" + v;
    });
  }
  return r;
}

Response serve(const Router& r, const std::string& method, const std::string& target) {
  Request q = NewRequest(method, target);
  Response w;
  r.serve(w, q);
  return w;
}

TEST(Router, MostSpecificPatternWinsAndWildcardsAreRead) {
  Router r = table();
  // The cases overlap on purpose. "several/swap" can't use the literal "several" route, whose last
  // segment is "move", so both wildcards take it. The escaped slash in "x%2Fy" must not split the
  // segment. HEAD is served by the GET handler, and its body is left in the response here.
  struct Case {
    const char *method, *target;
    int status;
    const char* body;
  } cases[] = {
      {"GET", "/api/state", 200, "GET /api/state"},
      {"HEAD", "/api/state", 200, "GET /api/state"},
      {"GET", "/anything/else", 200, "GET /"},
      {"GET", "/", 200, "GET /"},
      {"GET", "/css/a.css", 200, "GET /css/"},
      {"POST", "/api/spreads/3/move", 200, "POST /api/spreads/{index}/move index=3"},
      {"POST", "/api/spreads/several/move", 200, "POST /api/spreads/several/move"},
      {"POST", "/api/spreads/several/swap", 200, "POST /api/spreads/{index}/{what} index=several what=swap"},
      {"POST", "/api/spreads/x%2Fy/move", 200, "POST /api/spreads/{index}/move index=x/y"},
      {"GET", "/api/projects/ab12", 200, "GET /api/projects/{id} id=ab12"},
      {"DELETE", "/api/projects/ab12", 200, "DELETE /api/projects/{id} id=ab12"},
      // A wildcard needs a whole, non-empty segment: this path is only under "GET /".
      {"GET", "/api/projects/", 200, "GET /"},
  };
  for (const auto& c : cases) {
    Response w = serve(r, c.method, c.target);
    EXPECT_EQ(w.status, c.status) << c.method << " " << c.target;
    EXPECT_EQ(w.body, c.body) << c.method << " " << c.target;
  }
}

TEST(Router, OtherMethodsAnswer405WithTheAllowedOnes) {
  Router r = table();
  // The path matches both "/api/projects/{id}" routes and "GET /", but none of them takes POST.
  Response w = serve(r, "POST", "/api/projects/ab12");
  EXPECT_EQ(w.status, 405);
  // The methods come sorted and without repeats, with HEAD added because GET is allowed.
  EXPECT_EQ(w.headers.get("Allow"), "DELETE, GET, HEAD");
  EXPECT_EQ(w.body, "Method Not Allowed\n");
  EXPECT_EQ(w.headers.get("Content-Type"), "text/plain; charset=utf-8");
  // "GET /" covers every path, so an unknown path under another method is a 405 too.
  EXPECT_EQ(serve(r, "PUT", "/no/such/thing").status, 405);
}

TEST(Router, NothingMatchingAnswers404) {
  // The shared table would serve this path through "GET /", so a 404 needs a router without it.
  Router r;
  r.add("GET /api/state", [](Response&, const Request&) {});
  Response w = serve(r, "GET", "/api/other");
  EXPECT_EQ(w.status, 404);
  EXPECT_EQ(w.body, "404 page not found\n");
}

TEST(Router, ARouteIsRegisteredOnce) {
  Router r;
  r.add("GET /api/state", [](Response&, const Request&) {});
  // The same method and pattern throws even with a different handler; the same pattern under
  // another method is a separate route.
  EXPECT_THROW(r.add("GET /api/state", [](Response&, const Request&) {}), std::invalid_argument);
  EXPECT_NO_THROW(r.add("POST /api/state", [](Response&, const Request&) {}));
}

}  // namespace
}  // namespace studio

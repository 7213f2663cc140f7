#pragma once
// The route table: a route is a method and a path pattern ("POST /api/spreads/{index}/move").
// A {name} wildcard matches one whole, non-empty path segment; a pattern that ends in "/" also
// matches every path below it ("GET /" matches every path). The most specific matching pattern
// wins whatever the order of registration: at the first segment where two patterns differ, a
// literal beats a wildcard, and either beats the open end of a "/"-pattern. A GET route also serves
// HEAD. A path matched only under other methods answers 405 with the allowed methods; a path
// matched by nothing answers 404 "404 page not found", both as plain text.
//
// Route groups register themselves through `add` from their own source files
// (`Studio::addAlbumRoutes(Router&)` and the like).
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "studio/http.h"

namespace studio {

using HandlerFunc = std::function<void(Response&, const Request&)>;

class Router {
 public:
  // `route` is "METHOD /pattern". Registering one method and pattern twice is a programming
  // error and throws.
  void add(std::string_view route, HandlerFunc handler);

  // Dispatches the request; the matched wildcards are stored in `r.params`.
  void serve(Response& w, Request& r) const;

  size_t size() const { return routes_.size(); }

 private:
  struct Segment {
    std::string text;
    bool wildcard = false;
  };
  struct Route {
    std::string method;
    std::string pattern;
    std::vector<Segment> segments;
    bool subtree = false;  // the pattern ends in "/"
    HandlerFunc handler;
  };

  static bool matches(const Route& route, const std::vector<std::string_view>& path);
  // True when a is more specific than b (both matching the same path).
  static bool moreSpecific(const Route& a, const Route& b);

  std::vector<Route> routes_;
};

}  // namespace studio

#pragma once
// The route table: a route is a method and a path pattern ("POST /api/spreads/{index}/move").
// A {name} wildcard matches one whole, non-empty path segment; a pattern that ends in "/" also
// matches every path below it ("GET /" matches every path). The most specific matching pattern
// wins whatever the order of registration: at the first segment where two patterns differ, a
// literal beats a wildcard, and either beats the open end of a "/"-pattern. A GET route also serves
// HEAD. A path matched only under other methods answers 405 with the allowed methods; a path
// matched by nothing answers 404 "404 page not found", both as plain text.
//
// A route may carry the rule that words the undo step of its change ("Moved spread 2"). The
// router only hands the matched route's rule to the request; the album wrappers (studio/routes.h)
// run it under the same hold of the album lock as the change itself.
//
// Route groups register themselves through `add` from their own source files
// (`addAlbumRoutes(Studio&, Router&)` and the like, listed in studio/routes.h).
#include <concepts>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/json.h"
#include "studio/http.h"

namespace studio {

struct session;

// A route's handler. The album wrappers note the undo label on the request before the change.
using HandlerFunc = std::function<void(Response&, Request&)>;

// The words of the undo step a route's change stores, from the open album (the caller holds the
// album lock), the request with its matched path values (`r.params`), and its body read as JSON
// (whatever the body held; a body that could not be read is null). Empty words: none.
struct LabelRule {
  using Words = std::function<std::string(const session&, const Request&, const core::json::Value& body)>;

  LabelRule() = default;
  // Fixed words: routes.add("POST /api/spreads/new", withAlbum(s, handleNewSpread), "Added a spread").
  LabelRule(const char* fixed) : words([text = std::string(fixed)](auto&&...) { return text; }) {}
  template <class F>
    requires(!std::same_as<std::decay_t<F>, LabelRule>) &&
            std::invocable<const F&, const session&, const Request&, const core::json::Value&>
  LabelRule(F f) : words(std::move(f)) {}

  explicit operator bool() const { return static_cast<bool>(words); }
  std::string operator()(const session& s, const Request& r, const core::json::Value& body) const {
    return words(s, r, body);
  }

  Words words;
};

class Router {
 public:
  // `route` is "METHOD /pattern". Registering one method and pattern twice is a programming
  // error and throws.
  void add(std::string_view route, HandlerFunc handler, LabelRule label = {});

  // Dispatches the request; the matched wildcards are stored in `r.params` and the route's label
  // rule in `r.labelRule`.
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
    LabelRule label;
  };

  static bool matches(const Route& route, const std::vector<std::string_view>& path);
  // True when a is more specific than b (both matching the same path).
  static bool moreSpecific(const Route& a, const Route& b);

  std::vector<Route> routes_;
};

}  // namespace studio

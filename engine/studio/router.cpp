/*
 * Registers routes as lists of path segments and sends each request to the best match.
 * Registration checks the route text and cuts its pattern up once. Serving cuts the request path
 * the same way, walks the whole table, and keeps the most specific route whose method fits, noting
 * the methods of the others for a 405. The winner's wildcards and label rule are put on the
 * request before its handler runs.
 */
#include "studio/router.h"

#include <algorithm>
#include <set>
#include <stdexcept>

#include <fmt/format.h>

namespace studio {
namespace {

// "/a/b/" → {"a", "b", ""}; "/" → {""}.
std::vector<std::string_view> split(std::string_view path) {
  std::vector<std::string_view> out;
  // A path without a leading slash gives no segments: add refuses such a pattern, and such a
  // request matches nothing, not even "GET /".
  if (path.empty() || path[0] != '/') return out;
  path.remove_prefix(1);
  while (true) {
    auto slash = path.find('/');
    out.push_back(path.substr(0, slash));
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return out;
}

}  // namespace

void Router::add(std::string_view route, HandlerFunc handler, LabelRule label) {
  auto space = route.find(' ');
  if (space == std::string_view::npos) throw std::invalid_argument(fmt::format("route {} has no method", route));
  Route r;
  r.method = std::string(route.substr(0, space));
  r.pattern = std::string(route.substr(space + 1));
  // The parts are views into r.pattern, so their text is copied into the segments before r is
  // moved into the table.
  auto parts = split(r.pattern);
  if (parts.empty()) throw std::invalid_argument(fmt::format("route {} has no path", route));
  // The trailing slash leaves an empty last part, which becomes the subtree flag. "/" ends up with
  // no segments at all.
  if (parts.back().empty()) {
    r.subtree = true;
    parts.pop_back();
  }
  for (auto p : parts) {
    Segment s;
    // The length check makes a bare "{}" literal text, as it has no name to store a value under.
    if (p.size() > 2 && p.front() == '{' && p.back() == '}') {
      s.wildcard = true;
      s.text = std::string(p.substr(1, p.size() - 2));
    } else {
      s.text = std::string(p);
    }
    r.segments.push_back(std::move(s));
  }
  for (const auto& other : routes_) {
    if (other.method == r.method && other.pattern == r.pattern) {
      throw std::invalid_argument(fmt::format("route {} is registered twice", route));
    }
  }
  r.handler = std::move(handler);
  r.label = std::move(label);
  routes_.push_back(std::move(r));
}

bool Router::matches(const Route& route, const std::vector<std::string_view>& path) {
  if (route.subtree ? path.size() <= route.segments.size() : path.size() != route.segments.size()) {
    // A "/"-pattern needs at least one more (possibly empty) segment: "/a/" matches "/a/" and "/a/x".
    return false;
  }
  for (size_t i = 0; i < route.segments.size(); ++i) {
    const Segment& s = route.segments[i];
    // An empty segment can't fill a wildcard, so "/api/projects/" doesn't match
    // "/api/projects/{id}".
    if (s.wildcard ? path[i].empty() : s.text != path[i]) return false;
  }
  return true;
}

bool Router::moreSpecific(const Route& a, const Route& b) {
  size_t n = std::max(a.segments.size(), b.segments.size());
  for (size_t i = 0; i < n; ++i) {
    // Rank of a's and b's i-th element: 2 literal, 1 wildcard, 0 the open end of a subtree.
    auto rank = [i](const Route& r) { return i < r.segments.size() ? (r.segments[i].wildcard ? 1 : 2) : 0; };
    int ra = rank(a), rb = rank(b);
    // The first difference decides: "/api/spreads/several/move" beats "/api/spreads/{index}/move"
    // at the third segment, 2 against 1.
    if (ra != rb) return ra > rb;
  }
  return !a.subtree && b.subtree;
}

void Router::serve(Response& w, Request& r) const {
  std::vector<std::string> decoded;
  // The raw path is split before it is unescaped, so an escaped slash stays inside its segment:
  // "x%2Fy" is one value, "x/y". Without a raw path the segments are taken as they are, and a
  // segment that can't be unescaped is kept unchanged.
  for (auto seg : split(r.rawPath.empty() ? r.path : r.rawPath)) {
    auto d = r.rawPath.empty() ? std::optional<std::string>(std::string(seg)) : unescape(seg, false);
    decoded.push_back(d ? *d : std::string(seg));
  }
  std::vector<std::string_view> path(decoded.begin(), decoded.end());
  const Route* best = nullptr;
  std::set<std::string> allowed;
  for (const auto& route : routes_) {
    if (!matches(route, path)) continue;
    bool methodFits = route.method == r.method || (route.method == "GET" && r.method == "HEAD");
    if (!methodFits) {
      allowed.insert(route.method);
      if (route.method == "GET") allowed.insert("HEAD");
      continue;
    }
    // On a tie the route registered first stays.
    if (best == nullptr || moreSpecific(route, *best)) best = &route;
  }
  // A 405 needs every matching route to have the wrong method; a broader route with the right one
  // is served instead.
  if (best == nullptr) {
    if (!allowed.empty()) {
      std::string list;
      for (const auto& m : allowed) list += (list.empty() ? "" : ", ") + m;
      w.headers.set("Allow", list);
      httpError(w, 405, "Method Not Allowed");
    } else {
      httpError(w, 404, "404 page not found");
    }
    return;
  }
  for (size_t i = 0; i < best->segments.size(); ++i) {
    if (best->segments[i].wildcard) r.params[best->segments[i].text] = std::string(path[i]);
  }
  // Points into the route table, so it holds only while the router lives and no route is added.
  r.labelRule = best->label ? &best->label : nullptr;
  best->handler(w, r);
}

}  // namespace studio

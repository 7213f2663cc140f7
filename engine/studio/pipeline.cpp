#include <array>

#include "core/log.h"
#include "safego/safego.h"
#include "studio/answers.h"
#include "studio/failure.h"
#include "studio/print_files.h"
#include "studio/studio.h"

namespace studio {

namespace {

constexpr int64_t kLabelBodyLimit = 65536;

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }
bool endsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

}  // namespace

HTTPHandler Studio::Handler() {
  auto routes = std::make_shared<Router>();
  // Route groups, in their order of registration. Each group is a method of the service in a
  // source file of its own (addShootRoutes, addAlbumRoutes, …) and is added here with its code.
  addSpreadRoutes(*routes);
  addAlbumRoutes(*routes);
  addPrintRoutes(*this, *routes);
  addAccountRoutes(*routes);
  addSavingRoutes(*routes);
  addSpreadToolRoutes(*routes);
  addDirectRoutes(*routes);
  addHistoryRoutes(*routes);
  routes->add("GET /", serveWebFiles);
  return handlerWith(std::move(routes));
}

HTTPHandler Studio::handlerWith(std::shared_ptr<const Router> routes) {
  return [this, routes = std::move(routes)](Request r) {
    Response w;
    serve(*routes, w, r);
    if (r.method == "HEAD") w.body.clear();
    return w;
  };
}

// The failure guard: an unexpected failure of a handler becomes a tidy 500. Every lock a handler
// takes is scoped, so nothing stays held once the failure has left the handler.
void Studio::serve(const Router& routes, Response& w, Request& r) {
  try {
    labelChanges(routes, w, r);
  } catch (...) {
    core::log(fmt::format("{} {} went wrong: {}\n{}", r.method, r.path, failureText(), safego::FailureStack()));
    w = Response{};
    sendError(w, 500, "Something went wrong. Please try again.");
  }
}

// Works out the words of the coming undo step from the path and the body (at most its first
// 64 KiB) and gives them to the request itself, so the step stored by this request's handler
// carries them. The handler still receives the whole body.
void Studio::labelChanges(const Router& routes, Response& w, Request& r) {
  if (r.method == "POST" && startsWith(r.path, "/api/") &&
      (!r.contentLength || *r.contentLength < kLabelBodyLimit)) {
    std::string_view bytes(r.body);
    bytes = bytes.substr(0, static_cast<size_t>(kLabelBodyLimit));
    std::lock_guard lock(mu);
    r.changeLabel = describe(r.path, bytes);
  }
  accountOnly(routes, w, r);
}

// The sign-in gate; the web files are never gated.
void Studio::accountOnly(const Router& routes, Response& w, Request& r) {
  if (startsWith(r.path, "/api/") && !openBeforeSignIn(r) && !hasAccount.load()) {
    sendError(w, 401, "Log in to continue.");
    return;
  }
  routes.serve(w, r);
}

HandlerFunc Studio::withAlbum(HandlerFunc h) {
  return [this, h = std::move(h)](Response& w, const Request& r) {
    std::lock_guard lock(mu);
    if (!sess.design) {
      sendError(w, 404, "Create an album first.");
      return;
    }
    h(w, r);
  };
}

bool openBeforeSignIn(const Request& r) {
  static constexpr std::array<std::string_view, 5> open = {"/api/app", "/api/account", "/api/window", "/api/fonts",
                                                           "/api/open-site-page"};
  for (auto p : open) {
    if (r.path == p || (startsWith(r.path, p) && r.path.size() > p.size() && r.path[p.size()] == '/')) return true;
  }
  return clientPageCall(r);
}

bool clientPageCall(const Request& r) {
  const std::string& p = r.path;
  if (r.method == "GET") return p == "/api/proof" || startsWith(p, "/api/proof/rounds/");
  if (r.method == "POST") {
    return p == "/api/proof/notes" || p == "/api/proof/changes" || p == "/api/proof/approve" ||
           (startsWith(p, "/api/proof/notes/") && endsWith(p, "/delete"));
  }
  return false;
}

}  // namespace studio

#include <algorithm>
#include <array>

#include "core/log.h"
#include "safego/safego.h"
#include "studio/answers.h"
#include "studio/failure.h"
#include "studio/library.h"
#include "studio/passes.h"
#include "studio/photo_files.h"
#include "studio/plan_build.h"
#include "studio/reports.h"
#include "studio/routes.h"
#include "studio/studio.h"

namespace studio {

namespace {

constexpr int64_t kLabelBodyLimit = 65536;

// The sign-in gate; the web files are never gated.
void accountOnly(Studio& s, const Router& routes, Response& w, Request& r) {
  if (r.path.starts_with("/api/") && !openBeforeSignIn(r) && !s.hasAccount.load()) {
    sendError(w, 401, "Log in to continue.");
    return;
  }
  routes.serve(w, r);
}

// Decides whether the change this request makes gets words: a POST under /api/ whose declared
// body is below 64 KiB. The matched route's label rule reads at most the first 64 KiB of the
// body; the handler still receives the whole body.
void labelChanges(Studio& s, const Router& routes, Response& w, Request& r) {
  if (r.method == "POST" && r.path.starts_with("/api/") &&
      (!r.contentLength || *r.contentLength < kLabelBodyLimit)) {
    r.labelBytes = std::min(r.body.size(), static_cast<size_t>(kLabelBodyLimit));
  }
  accountOnly(s, routes, w, r);
}

// The failure guard: an unexpected failure of a handler becomes a tidy 500. Every lock a handler
// takes is scoped, so nothing stays held once the failure has left the handler.
void survive(Studio& s, const Router& routes, Response& w, Request& r) {
  try {
    labelChanges(s, routes, w, r);
  } catch (...) {
    core::log(fmt::format("{} {} went wrong: {}\n{}", r.method, r.path, failureText(), safego::FailureStack()));
    w = Response{};
    sendError(w, 500, "Something went wrong. Please try again.");
  }
}

}  // namespace

HTTPHandler Studio::Handler() {
  auto routes = std::make_shared<Router>();
  // Route groups, in their order of registration. Each group is a function in a source file of
  // its own (studio/routes.h lists them) and is added here with its code.
  addShootRoutes(*this, *routes);
  addPeopleRoutes(*this, *routes);
  addPlanRoutes(*this, *routes);
  addSpreadRoutes(*this, *routes);
  addSeveralSpreadRoutes(*this, *routes);
  addAlbumRoutes(*this, *routes);
  addPrintRoutes(*this, *routes);
  addTileRoutes(*this, *routes);
  addAccountRoutes(*this, *routes);
  addSavingRoutes(*this, *routes);
  addSpreadToolRoutes(*this, *routes);
  addPhotoEditRoutes(*this, *routes);
  addPageRoutes(*this, *routes);
  addPhotoAddRoutes(*this, *routes);
  addDirectRoutes(*this, *routes);
  addHistoryRoutes(*this, *routes);
  addPhotoAIRoutes(*this, *routes);
  addHouseRoutes(*this, *routes);
  addProofRoutes(*this, *routes);
  addProjectRoutes(*this, *routes);
  addDesignServiceRoutes(*this, *routes);
  addUpdateRoutes(*this, *routes);
  addCloudAlbumRoutes(*this, *routes);
  addSyncRoutes(*this, *routes);
  addNoticeRoutes(*this, *routes);
  routes->add("POST /api/orders", withStudio(*this, handlePlaceOrder));
  addOrderActionRoutes(*this, *routes);
  addOrderTrackingRoutes(*this, *routes);
  addSelectionRoutes(*this, *routes);
  routes->add("GET /", serveWebFiles);
  return handlerWith(std::move(routes));
}

HTTPHandler Studio::handlerWith(std::shared_ptr<const Router> routes) {
  return [this, routes = std::move(routes)](Request r) {
    Response w;
    survive(*this, *routes, w, r);
    if (r.method == "HEAD") w.body.clear();
    return w;
  };
}

HandlerFunc withStudio(Studio& s, StudioHandler h) {
  return [&s, h = std::move(h)](Response& w, const Request& r) { h(s, w, r); };
}

HandlerFunc withAICacheWarm(Studio& s, HandlerFunc h, std::function<bool(const Request&)> when) {
  return [&s, h = std::move(h), when = std::move(when)](Response& w, Request& r) {
    if (!when || when(r)) warmAICache(s);
    h(w, r);
  };
}

HandlerFunc withAlbum(Studio& s, StudioHandler h) {
  return [&s, h = std::move(h)](Response& w, Request& r) {
    std::lock_guard lock(s.mu);
    if (!s.sess.design) {
      sendError(w, 404, "Create an album first.");
      return;
    }
    r.changeLabel = labelFor(s.sess, r);
    h(s, w, r);
  };
}

bool openBeforeSignIn(const Request& r) {
  static constexpr std::array<std::string_view, 5> open = {"/api/app", "/api/account", "/api/window", "/api/fonts",
                                                           "/api/open-site-page"};
  for (auto p : open) {
    if (r.path == p || (r.path.starts_with(p) && r.path.size() > p.size() && r.path[p.size()] == '/')) return true;
  }
  return clientPageCall(r);
}

bool clientPageCall(const Request& r) {
  const std::string& p = r.path;
  if (r.method == "GET") return p == "/api/proof" || p.starts_with("/api/proof/rounds/");
  if (r.method == "POST") {
    return p == "/api/proof/notes" || p == "/api/proof/changes" || p == "/api/proof/approve" ||
           (p.starts_with("/api/proof/notes/") && p.ends_with("/delete"));
  }
  return false;
}

}  // namespace studio

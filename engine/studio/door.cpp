#include <spawn.h>
#include <sys/wait.h>

#include <array>
#include <thread>

#include "safego/safego.h"
#include "studio/answers.h"
#include "studio/routes.h"
#include "studio/studio.h"

extern char** environ;

namespace studio {

namespace {

// The request's host without its port.
std::string_view bareHost(std::string_view host) {
  if (host.starts_with("[")) {
    auto close = host.find(']');
    return close == std::string_view::npos ? host : host.substr(1, close - 1);
  }
  auto colon = host.rfind(':');
  return colon == std::string_view::npos ? host : host.substr(0, colon);
}

// The host part (with its port) of an address such as "http://localhost:7420"; none when the
// text is no address with a host.
std::optional<std::string_view> addressHost(std::string_view address) {
  auto scheme = address.find("://");
  if (scheme == std::string_view::npos || scheme == 0) return std::nullopt;
  std::string_view rest = address.substr(scheme + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  auto at = rest.rfind('@');
  if (at != std::string_view::npos) rest = rest.substr(at + 1);
  return rest;
}

void runOpen(const std::string& what) {
  const char* argv[] = {"xdg-open", what.c_str(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) return;
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
}

std::mutex openerMu;
std::function<void(const std::string&)>& opener() {
  static std::function<void(const std::string&)> open = runOpen;
  return open;
}

void openWith(const std::string& what) {
  std::function<void(const std::string&)> open;
  {
    std::lock_guard lock(openerMu);
    open = opener();
  }
  open(what);
}

// A clean absolute path: no ".", "..", repeated or trailing slashes; none for a relative path.
std::optional<std::string> cleanAbsolute(std::string_view p) {
  if (!p.starts_with("/")) return std::nullopt;
  std::vector<std::string_view> parts;
  while (!p.empty()) {
    auto slash = p.find('/');
    std::string_view part = p.substr(0, slash);
    p = slash == std::string_view::npos ? std::string_view() : p.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string out;
  for (auto part : parts) out += "/" + std::string(part);
  return out.empty() ? "/" : out;
}

struct folderBody {
  std::string folder;
};
core::Status readInto(const core::json::Value& v, folderBody& b) { return core::json::get(v, "folder", b.folder); }

struct pathBody {
  std::string path;
};
core::Status readInto(const core::json::Value& v, pathBody& b) { return core::json::get(v, "path", b.path); }

struct pageBody {
  std::string page;
};
core::Status readInto(const core::json::Value& v, pageBody& b) { return core::json::get(v, "page", b.page); }

}  // namespace

bool fromThisComputer(const Request& r) {
  std::string_view host = bareHost(r.host);
  if (host != "127.0.0.1" && host != "localhost") return false;
  std::string site = r.headers.get("Sec-Fetch-Site");
  if (!site.empty() && site != "same-origin" && site != "none") return false;
  std::string origin = r.headers.get("Origin");
  if (origin.empty()) return true;
  auto originHost = addressHost(origin);
  return originHost && *originHost == r.host;
}

bool forTheClientPage(const Request& r) {
  if (clientPageCall(r)) return true;
  if (r.method != "GET" && r.method != "HEAD") return false;
  static constexpr std::array<std::string_view, 7> files = {
      "/proof", "/proof.html", "/favicon.svg", "/js/dom.js", "/js/parts/icons.js", "/js/parts/icons-solar.js",
      "/js/parts/toast.js"};
  for (auto f : files) {
    if (r.path == f) return true;
  }
  for (std::string_view folder : {"/css/", "/fonts/", "/js/proof/"}) {
    if (r.path.starts_with(folder) && r.path.find("..") == std::string::npos) return true;
  }
  return false;
}

HTTPHandler Studio::BrowserHandler() {
  HTTPHandler full = Handler();
  return [full = std::move(full)](Request r) {
    if (fromThisComputer(r) && forTheClientPage(r)) return full(std::move(r));
    Response w;
    httpError(w, 403, "Not here.");
    return w;
  };
}

void OpenInBrowser(const std::string& address) { openWith(address); }
void showInFiles(const std::string& path) { openWith(path); }

void setOpener(std::function<void(const std::string&)> open) {
  std::lock_guard lock(openerMu);
  opener() = open ? std::move(open) : runOpen;
}

bool isSitePage(std::string_view name) {
  static constexpr std::array<std::string_view, 8> pages = {"home",    "terms", "privacy", "about",
                                                            "contact", "my",    "my#orders", "download"};
  for (auto p : pages) {
    if (p == name) return true;
  }
  return false;
}

namespace {

void handleShowFolder(Studio& s, Response& w, const Request& r) {
  folderBody body;
  if (!readJSON(w, r, body)) return;
  std::string open;
  {
    std::lock_guard lock(s.mu);
    open = s.sess.folder;
  }
  auto base = cleanAbsolute(open);
  auto asked = cleanAbsolute(body.folder);
  std::optional<std::string> rel;
  if (!open.empty() && base && asked) {
    if (*asked == *base) {
      rel = ".";
    } else if (*base == "/") {
      rel = asked->substr(1);
    } else if (asked->starts_with(*base + "/")) {
      rel = asked->substr(base->size() + 1);
    }
  }
  // Only the open folder and folders inside it; a name that begins with ".." is refused too.
  if (!rel || rel->starts_with("..") || rel->starts_with("/")) {
    sendError(w, 400, "This folder can't be opened.");
    return;
  }
  showInFiles(*asked);
  w.status = 204;
}

void handleOpenInBrowser(Studio& s, Response& w, const Request& r) {
  pathBody body;
  if (!readJSON(w, r, body)) return;
  if (!body.path.starts_with("/") || body.path.starts_with("//") || s.browserAddress.empty()) {
    sendError(w, 400, "This page can't be opened.");
    return;
  }
  OpenInBrowser(s.browserAddress + body.path);
  w.status = 204;
}

void handleOpenSitePage(Studio& s, Response& w, const Request& r) {
  pageBody body;
  if (!readJSON(w, r, body)) return;
  if (!isSitePage(body.page)) {
    sendError(w, 400, "This page can't be opened.");
    return;
  }
  OpenInBrowser(body.page == "home" ? s.site + "/" : s.site + "/" + body.page);
  w.status = 204;
}

void handleFullscreen(Studio& s, Response& w, const Request&) {
  if (!s.fullscreenToggle) {
    httpError(w, 404, "404 page not found");
    return;
  }
  core::json::Value v = core::json::Value::object();
  v["fullscreen"] = s.fullscreenToggle();
  sendJSON(w, v);
}

void handleCloseApp(Studio& s, Response& w, const Request&) {
  if (!s.closeApp) {
    httpError(w, 404, "404 page not found");
    return;
  }
  w.status = 204;
  // The answer goes out first; the window closes in a task of its own.
  safego::Go("closing the window", s.closeApp);
}

}  // namespace

void addDirectRoutes(Studio& s, Router& routes) {
  routes.add("POST /api/open-in-browser", withStudio(s, handleOpenInBrowser));
  routes.add("POST /api/open-site-page", withStudio(s, handleOpenSitePage));
  routes.add("POST /api/show-folder", withStudio(s, handleShowFolder));
  routes.add("POST /api/window/fullscreen", withStudio(s, handleFullscreen));
  routes.add("POST /api/window/close", withStudio(s, handleCloseApp));
}

}  // namespace studio

/*
 * Decides which browser requests may reach the studio, and shows folders and pages on the desktop.
 * The handler for browsers wraps the full one: a request is judged by its hosts, its sender, its
 * path and its body length, in that order, and one that gets through is marked and passed on. The
 * desktop routes check the folder or page they are asked for before handing it to an opener or a
 * revealer. Those two are replaceable functions, each behind its own mutex, copied under the lock
 * and called after it is released. The window routes call functions set on the studio and answer
 * 404 while these are unset.
 */
#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <fmt/format.h>

#include <array>

#include "core/child.h"
#include "core/json_fields.h"
#include "core/thread.h"
#include "safego/safego.h"
#include "studio/answers.h"
#include "studio/proofserver.h"
#include "studio/routes.h"
#include "studio/studio.h"


namespace studio {

namespace {

// The request's host without its port.
std::string_view bareHost(std::string_view host) {
  // An IPv6 address has colons of its own, so the brackets mark its end: "[::1]:7420" gives "::1".
  // Without a closing bracket the text comes back whole and matches no accepted host.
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
  // An Origin of "null" has no "://" and so yields none, which the caller takes as a refusal.
  auto scheme = address.find("://");
  if (scheme == std::string_view::npos || scheme == 0) return std::nullopt;
  std::string_view rest = address.substr(scheme + 3);
  // The path is cut off before the search for '@', so that an '@' further along is not taken for
  // the end of a user name.
  rest = rest.substr(0, rest.find_first_of("/?#"));
  auto at = rest.rfind('@');
  if (at != std::string_view::npos) rest = rest.substr(at + 1);
  return rest;
}

void runOpen(const std::string& what) { (void)startProgram({"xdg-open", what}); }

// A percent-encoded file address: nothing in it can be read as quoting by the receiver.
std::string fileAddress(const std::string& path) {
  std::string out = "file://";
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += fmt::format("%{:02X}", c);
    }
  }
  return out;
}

// Asks the file manager to show the file selected in its folder; false when none answered.
bool runReveal(const std::string& file) {
  // gdbus reads the last two arguments as typed text: a list with one quoted address, and an empty
  // string. The timeout limits the wait for an answer to five seconds.
  const std::vector<std::string> argv = {"gdbus", "call", "--session", "--timeout", "5",
                                         "--dest", "org.freedesktop.FileManager1",
                                         "--object-path", "/org/freedesktop/FileManager1",
                                         "--method", "org.freedesktop.FileManager1.ShowItems",
                                         "['" + fileAddress(file) + "']", "''"};
  auto pid = core::startChild(argv);
  if (!pid) return false;
  int status = 0;
  // A signal can interrupt the wait before the child has ended, and then it is simply begun again.
  while (waitpid(*pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Guards the function that revealer() returns by reference. Hold it to read or replace that
// function, but not while calling it.
std::mutex revealerMu;
std::function<bool(const std::string&)>& revealer() {
  static std::function<bool(const std::string&)> reveal = runReveal;
  return reveal;
}

std::mutex openerMu;
std::function<void(const std::string&)>& opener() {
  static std::function<void(const std::string&)> open = runOpen;
  return open;
}

void openWith(const std::string& what) {
  std::function<void(const std::string&)> open;
  {
    // Copies the function under the lock and calls it after, so a slow opener does not hold up
    // others and one that calls setOpener does not wait on itself.
    std::lock_guard lock(openerMu);
    open = opener();
  }
  open(what);
}

// A clean absolute path: no ".", "..", repeated or trailing slashes; none for a relative path.
std::optional<std::string> cleanAbsolute(std::string_view p) {
  // Works on the text alone, without asking the disk. "/photos/shoot/../other/" becomes
  // "/photos/other", and a ".." at the root is dropped. The empty text counts as relative.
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

// The fields are listed once and given to both macros, so the struct and the code that walks it
// cannot drift apart.
#define STUDIO_FOLDER_BODY_FIELDS(F) \
  F(std::string, folder, kept)
struct folderBody {
  TV_DECLARE_FIELDS(STUDIO_FOLDER_BODY_FIELDS)
};
TV_WALK_FIELDS(folderBody, STUDIO_FOLDER_BODY_FIELDS)
#define STUDIO_PATH_BODY_FIELDS(F) \
  F(std::string, path, kept)
struct pathBody {
  TV_DECLARE_FIELDS(STUDIO_PATH_BODY_FIELDS)
};
TV_WALK_FIELDS(pathBody, STUDIO_PATH_BODY_FIELDS)
#define STUDIO_PAGE_BODY_FIELDS(F) \
  F(std::string, page, kept)
struct pageBody {
  TV_DECLARE_FIELDS(STUDIO_PAGE_BODY_FIELDS)
};
TV_WALK_FIELDS(pageBody, STUDIO_PAGE_BODY_FIELDS)
}  // namespace

// A foreign name that resolves to this machine still arrives in Host under that name and is turned
// away. Sec-Fetch-Site and Origin are judged when present, and a request with neither passes on
// its host alone. "none" is what browsers send for an address typed in by the user.
bool fromThisComputer(const Request& r) {
  std::string_view host = bareHost(r.host);
  if (host != "127.0.0.1" && host != "localhost") return false;
  std::string site = r.headers.get("Sec-Fetch-Site");
  if (!site.empty() && site != "same-origin" && site != "none") return false;
  std::string origin = r.headers.get("Origin");
  if (origin.empty()) return true;
  auto originHost = addressHost(origin);
  // Compares with the port included, so a page from port 7421 is refused at port 7420.
  return originHost && *originHost == r.host;
}

// Lets through the calls the client page makes and the files it loads. Paths outside these lists
// are refused, so a new file of that page must be added here or lie in one of the folders.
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
    // The prefix alone would also accept "/css/../index.html".
    if (r.path.starts_with(folder) && r.path.find("..") == std::string::npos) return true;
  }
  return false;
}

std::optional<Response> doorRefusal(const Request& r) {
  Response w;
  // With two hosts there is no telling which one the browser meant.
  if (r.headers.all().count("Host") > 1) {
    httpError(w, 400, "Bad Request");
    return w;
  }
  // Stands before the length checks, so a stranger gets 403 however long the body is.
  if (!fromThisComputer(r) || !forTheClientPage(r)) {
    httpError(w, 403, "Not here.");
    return w;
  }
  // The client page sends its short bodies with a length. A body in chunks would keep a worker of
  // the door reading for as long as the sender dawdles, so it is never taken.
  if (r.headers.has("Transfer-Encoding")) {
    httpError(w, 411, "Length Required");
    return w;
  }
  // The declared length lets a request be refused before its body has arrived, and the size of the
  // body covers one that came without a length. A body of exactly the limit passes.
  if ((r.contentLength && *r.contentLength > kDoorBodyLimit) || r.body.size() > size_t(kDoorBodyLimit)) {
    httpError(w, 413, "Request Entity Too Large");
    return w;
  }
  return std::nullopt;
}

HTTPHandler Studio::BrowserHandler() {
  HTTPHandler full = Handler();
  return [full = std::move(full)](Request r) {
    if (auto refused = doorRefusal(r)) return *refused;
    // Set after the checks have passed and before the full handler runs, so that the code behind
    // can tell where the request came from.
    r.throughDoor = true;
    return full(std::move(r));
  };
}

void OpenInBrowser(const std::string& address) { openWith(address); }
void showInFiles(const std::string& path) {
  // A path that can't be examined goes to the opener as it is, just as a folder does.
  struct stat st{};
  // Opening a file would open it in its program (or run it): a file is shown in its folder.
  if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return openWith(path);
  std::function<bool(const std::string&)> reveal;
  {
    std::lock_guard lock(revealerMu);
    reveal = revealer();
  }
  std::string folder = std::filesystem::path(path).parent_path().string();
  // The revealer may wait seconds for the file manager, so it runs in a task of its own with
  // copies of what it needs. If it fails, the folder is opened without the file selected.
  safego::Go("showing a file", [reveal, path, folder] {
    if (!reveal(path)) openWith(folder);
  });
}

// True means that the program was started, not that it did its work. The detached thread waits for
// the child to end, since otherwise it would stay behind as a zombie.
bool startProgram(const std::vector<std::string>& argv) {
  auto started = core::startChild(argv);
  if (!started) return false;
  core::Thread([pid = *started] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
  return true;
}

// An empty function puts the default back.
void setRevealer(std::function<bool(const std::string&)> reveal) {
  std::lock_guard lock(revealerMu);
  revealer() = reveal ? std::move(reveal) : runReveal;
}

void setOpener(std::function<void(const std::string&)> open) {
  std::lock_guard lock(openerMu);
  opener() = open ? std::move(open) : runOpen;
}

// The names must match exactly, including case and the part after '#'.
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
  // Both paths are cleaned before they are compared, so "/photos/shoot/../other" counts as
  // "/photos/other" and falls outside "/photos/shoot".
  auto base = cleanAbsolute(open);
  auto asked = cleanAbsolute(body.folder);
  std::optional<std::string> rel;
  if (!open.empty() && base && asked) {
    if (*asked == *base) {
      // The root has its own branch because adding a slash to it would give "//", which no clean
      // path starts with.
      rel = ".";
    } else if (*base == "/") {
      rel = asked->substr(1);
    } else if (asked->starts_with(*base + "/")) {
      // The added slash keeps "/photos/shootings" from passing as a folder inside "/photos/shoot".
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
  // The address is empty until the door listens, and there is nothing to open before that.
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
  // The home page is the site's root, so its name does not appear in the address.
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

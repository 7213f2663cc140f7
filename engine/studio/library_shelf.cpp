// Recently deleted, the first page that the shelf shows inside an album, and the client link.
#include <algorithm>
#include <array>
#include <filesystem>

#include "album/json.h"
#include "studio/answers.h"
#include "studio/library.h"
#include "studio/routes.h"
#include "studio/saving.h"
#include "studio/shoot.h"
#include "studio/studio.h"

namespace studio {

namespace fs = std::filesystem;

namespace {

constexpr int64_t kNsPerHour = 3600LL * 1'000'000'000LL;
// Kept in nanoseconds to compare directly with sub_ns. Thirty days come to 2,592,000,000,000,000,
// well within 64 bits.
constexpr int64_t kKeptNs = kDaysKept * 24 * kNsPerHour;

// Design job states in which the designers hold the album.
constexpr std::array<std::string_view, 5> kDesignersHold = {"uploading", "received", "designing", "changes", "review"};

// The folder strictly inside the root and named by one plain segment; none otherwise.
std::optional<fs::path> childOf(const std::string& root, const std::string& name) {
  // An empty name or "." would give the root itself, ".." its parent, and a slash a deeper path.
  // Callers pass the result to remove_all, so none of these may get through.
  if (root.empty() || name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
    return std::nullopt;
  }
  return fs::path(root) / name;
}

// Works on the text alone and does not look at the disk: "/a/./b/../c" becomes "/a/c". Symbolic
// links are not followed.
std::string cleanPath(const std::string& p) { return fs::path(p).lexically_normal().string(); }

// Normalising keeps a trailing slash, so it is taken off here and "/a/b/" equals "/a/b". The size
// check leaves a bare "/" intact.
std::string cleanFolder(const std::string& p) {
  std::string c = cleanPath(p);
  while (c.size() > 1 && c.back() == '/') c.pop_back();
  return c;
}

// One reading of the clock serves both the clearing and the days left, so an album due for removal
// is not listed as still waiting.
core::json::Value deletedViews(Studio& s) {
  const core::Time now = core::Time::now();
  clearOldDeleted(s, now);
  std::vector<projects::Project> deleted;
  for (auto& p : s.library->All()) {
    if (!p.deletedAt.is_zero()) deleted.push_back(std::move(p));
  }
  // Latest deletion first; albums deleted at the same instant keep the library's order.
  std::stable_sort(deleted.begin(), deleted.end(),
                   [](const projects::Project& a, const projects::Project& b) { return a.deletedAt.after(b.deletedAt); });
  core::json::Value out = core::json::Value::array();
  for (const auto& p : deleted) {
    core::json::Value v = viewOf(s, p);
    v["daysLeft"] = daysLeft(p.deletedAt, now);
    out.push_back(std::move(v));
  }
  return out;
}

void handleDeletedProjects(Studio& s, Response& w, const Request&) { sendJSON(w, deletedViews(s)); }

void handleRestoreProject(Studio& s, Response& w, const Request& r) {
  auto id = projectIDOf(w, r);
  if (!id) return;
  (void)s.library->Update(*id, [](projects::Project& p) { p.deletedAt = core::Time{}; });
  sendJSON(w, deletedViews(s));
}

void handleDeleteNow(Studio& s, Response& w, const Request& r) {
  auto id = projectIDOf(w, r);
  // A missing album and a live one both fall through to the unchanged list.
  if (!id) return;
  // A live album is never deleted from here.
  if (auto p = s.library->Get(*id); p && !p->deletedAt.is_zero()) deleteForGood(s, *p);
  sendJSON(w, deletedViews(s));
}

void handleFirstPage(Studio& s, Response& w, const Request& r) {
  auto id = projectIDOf(w, r);
  if (!id) return;
  auto page = firstPage(s, *id);
  if (!page) {
    pageNotFound(w);
    return;
  }
  core::json::Value v = core::json::Value::object();
  v["aspect"] = page->aspect;
  v["paper"] = page->paper;
  core::json::Value boxes = core::json::Value::array();
  for (const auto& b : page->boxes) boxes.push_back(core::json::Value{{"x", b.x}, {"y", b.y}, {"w", b.w}, {"h", b.h}});
  v["boxes"] = std::move(boxes);
  sendJSON(w, v);
}

void handleFirstPagePhoto(Studio& s, Response& w, const Request& r) {
  auto id = projectIDOf(w, r);
  if (!id) return;
  auto record = s.library->Get(*id);
  // The number counts from zero into the boxes that handleFirstPage sent. Text that is not a whole
  // number gives no value and ends in the 404 below.
  auto n = parseWhole(r.params.count("n") ? r.params.at("n") : "");
  auto page = record && n ? firstPage(s, *id) : std::nullopt;
  if (!page || *n < 0 || *n >= static_cast<int64_t>(page->from.size()) || s.cacheRoot.empty()) {
    pageNotFound(w);
    return;
  }
  // Read again because firstPage returns the boxes but not the album's photo list, which is needed
  // to turn a photo id into a path.
  auto text = readWhole(autosavePath(s.data, *id));
  auto a = text ? album::ReadAlbum(*text) : core::Result<album::Album>(core::fail(core::Error("no album")));
  if (!a) {
    pageNotFound(w);
    return;
  }
  const int64_t photoID = page->from[static_cast<size_t>(*n)].photoId;
  // A box can name a photo that the list lacks, and a listed photo may have no thumbnail yet; both
  // end in the 404 after the loop.
  for (const auto& p : a->photos) {
    if (p.ID != photoID) continue;
    thumbCache cache{s.cacheRoot};
    if (serveCopy(w, cache.path(record->folder, p.Path, kTraySize), "no-cache")) return;
    break;
  }
  pageNotFound(w);
}

}  // namespace

// Marks the album as deleted and leaves its files in place, so that it can be restored.
// deleteForGood removes them later, either on request or when the days have run out.
void handleDeleteProject(Studio& s, Response& w, const Request& r) {
  auto id = projectIDOf(w, r);
  if (!id) return;
  {
    std::lock_guard lock(s.mu);
    if (s.sess.projectID == *id) {
      sendError(w, 409, "Close this album before deleting it.");
      return;
    }
  }
  if (auto p = s.library->Get(*id)) {
    // Both conditions are needed: a job must exist and be in a holding state. Once the state is
    // "opened", for instance, the album can be deleted although its job id remains.
    if (!p->designJob.empty() &&
        std::find(kDesignersHold.begin(), kDesignersHold.end(), p->designStatus) != kDesignersHold.end()) {
      sendError(w, 409, p->designStatus == "review"
                            ? "Our designers have finished this album. Open their design first; then you can delete it."
                            : "Our designers are working on this album. You can delete it once their design has "
                              "come back to you.");
      return;
    }
    // Takes s.mu itself, so it is called after the block above has released that lock.
    takeLinkOffline(s, *id);
    (void)s.library->Update(*id, [](projects::Project& rec) { rec.deletedAt = core::Time::now(); });
  }
  handleProjects(s, w, r);
}

// Part days count as a day and the result is at least 1. One second after deletion 29.99 days
// remain, which cuts to 29 and gives 30. With one hour left it is 0 plus 1. Ten days overdue gives
// -9, raised to 1.
int64_t daysLeft(const core::Time& deletedAt, const core::Time& now) {
  const double hours = static_cast<double>(deletedAt.add_ns(kKeptNs).sub_ns(now)) / static_cast<double>(kNsPerHour);
  const int64_t days = static_cast<int64_t>(hours / 24) + 1;
  return std::max<int64_t>(days, 1);
}

void clearOldDeleted(Studio& s, const core::Time& now) {
  for (const auto& p : s.library->All()) {
    // An album exactly kDaysKept days old is already due.
    if (!p.deletedAt.is_zero() && now.sub_ns(p.deletedAt) >= kKeptNs) deleteForGood(s, p);
  }
}

// Takes away the record, the saved album, its proofs and, where no other album needs them, the
// preview copies. The photographer's own photo folder is not touched.
void deleteForGood(Studio& s, const projects::Project& p) {
  (void)s.library->Remove(p.id);
  // Only the library's own form of id may name files.
  if (!projects::validID(p.id) || s.data.empty()) return;
  // Passed to the removals so that a file or folder which is already gone does not throw.
  std::error_code ec;
  fs::remove(autosavePath(s.data, p.id), ec);
  if (auto proofs = childOf((fs::path(s.data) / "proofs").string(), p.id)) fs::remove_all(*proofs, ec);
  dropPreviewCopies(s, p);
}

void dropPreviewCopies(Studio& s, const projects::Project& p) {
  if (p.folder.empty() || s.cacheRoot.empty()) return;
  const std::string folder = cleanFolder(p.folder);
  // The copies belong to the folder, not to one album, so any other record on the same folder
  // keeps them, including one in Recently deleted.
  for (const auto& other : s.library->All()) {
    if (other.id != p.id && cleanFolder(other.folder) == folder) return;
  }
  if (auto copies = childOf(s.cacheRoot, shortHash(p.folder))) {
    std::error_code ec;
    fs::remove_all(*copies, ec);
  }
}

void takeLinkOffline(Studio& s, const std::string& albumID) {
  std::string link;
  {
    std::lock_guard lock(s.mu);
    auto p = s.proofs.proofOfAlbum(albumID);
    if (!p) return;
    // The link is copied out so that the lock need not be held while the state is loaded and the
    // call is queued.
    link = p->Link;
  }
  if (link.empty() || s.online.empty()) return;
  const std::string token = s.loadAppState().token;
  // Without a link, a service address or a token there is nothing that could be called, and the
  // deletion goes on regardless.
  if (token.empty()) return;
  // The deletion does not wait for the service, nor look at its answer.
  s.accountWork.go("closing a client link", [caller = s.caller(), token, link] {
    (void)caller.callOnline("POST", "/v1/links/" + online::escapeSegment(link) + "/close", token, nullptr, nullptr);
  });
}

// Reads the saved file, not the open session, and finds the first spread with a photo on its right
// page. Covers and closing spreads are passed over; an opening spread counts if its right page has
// a photo.
std::optional<firstPageView> firstPage(const Studio& s, const std::string& albumID) {
  if (!projects::validID(albumID)) return std::nullopt;
  auto text = readWhole(autosavePath(s.data, albumID));
  if (!text) return std::nullopt;
  auto a = album::ReadAlbum(*text);
  if (!a) return std::nullopt;
  const double pw = a->spec.pageWidth, ph = a->spec.pageHeight;
  // Written as a negated comparison so that NaN is refused along with zero and negative sizes,
  // before either is used as a divisor.
  if (!(pw > 0) || !(ph > 0)) return std::nullopt;
  for (const auto& sp : a->spreads) {
    if (sp.kind == "cover" || sp.kind == "closing") continue;
    firstPageView view;
    for (const auto& b : sp.boxes) {
      // A box whose centre lies exactly on the fold counts as right.
      if (b.area.x + b.area.width / 2 < pw) continue;
      // Spread positions become fractions of the right page. On 12 by 8 pages, a box at x 11, y 2,
      // width 2 has its centre at 12, so it stays, with x = -1/12 and y = 0.25. A negative x means
      // it reaches over the fold.
      view.boxes.push_back({(b.area.x - pw) / pw, b.area.y / ph, b.area.width / pw, b.area.height / ph});
      // Filled in step with view.boxes, so that one index names the same box in both;
      // handleFirstPagePhoto depends on this.
      view.from.push_back(b);
    }
    if (view.boxes.empty()) continue;
    view.aspect = pw / ph;
    view.paper = !sp.rightPaper.empty() ? sp.rightPaper : sp.background;
    return view;
  }
  return std::nullopt;
}

// An empty album name means there is no such record, and handleAlbumLink turns that into a 404. An
// album without a proof keeps its name and returns an empty link.
albumLinkInfo albumLink(Studio& s, const std::string& albumID) {
  albumLinkInfo out;
  auto record = s.library->Get(albumID);
  if (!record) return out;
  out.albumName = record->name;
  std::lock_guard lock(s.mu);
  auto p = s.proofs.proofOfAlbum(albumID);
  if (!p) return out;
  if (const proof::Round* last = p->Latest()) out.version = last->Number;
  out.clientLink = proof::clientPage(s.online, p->Link);
  return out;
}

void handleAlbumLink(Studio& s, Response& w, const Request& r) {
  auto id = projectIDOf(w, r);
  if (!id) return;
  albumLinkInfo link = albumLink(s, *id);
  if (link.albumName.empty()) {
    pageNotFound(w);
    return;
  }
  core::json::Value v = core::json::Value::object();
  v["clientLink"] = link.clientLink;
  v["albumName"] = link.albumName;
  v["version"] = link.version;
  sendJSON(w, v);
}

void addDeletedRoutes(Studio& s, Router& routes) {
  routes.add("GET /api/projects/deleted", withStudio(s, handleDeletedProjects));
  routes.add("POST /api/projects/{id}/restore", withStudio(s, handleRestoreProject));
  routes.add("POST /api/projects/{id}/delete-now", withStudio(s, handleDeleteNow));
}

// The first route gives the layout and the second the picture for each box, so the {n} of the
// second follows the order of the first one's boxes.
void addFirstPageRoutes(Studio& s, Router& routes) {
  routes.add("GET /api/projects/{id}/first-page", withStudio(s, handleFirstPage));
  routes.add("GET /api/projects/{id}/first-page/{n}", withStudio(s, handleFirstPagePhoto));
}

}  // namespace studio

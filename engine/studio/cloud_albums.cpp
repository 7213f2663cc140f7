// Albums kept online, from the library's side: the list of albums waiting online and their
// restore, an album's own sync switch, moving an album whose folder is gone onto its online
// copies, the bring-down job in the scan slot, opening from copies, and the open album's missing
// photos restored from online. The online work is the syncer's.
#include "studio/cloud_albums.h"

#include <filesystem>
#include <set>

#include "cloudsync/cloudsync.h"
#include "core/json_fields.h"
#include "studio/answers.h"
#include "studio/library.h"
#include "studio/photo_files.h"
#include "studio/routes.h"
#include "studio/shoot.h"
#include "studio/studio.h"

namespace studio {

namespace fs = std::filesystem;

namespace {

constexpr const char* kNotInLibrary = "This album isn't in your library, or you've been logged out.";

#define STUDIO_RESTORE_BODY_FIELDS(F) F(std::vector<std::string>, ids, kept)
struct restoreBody {
  TV_DECLARE_FIELDS(STUDIO_RESTORE_BODY_FIELDS)
};
TV_WALK_FIELDS(restoreBody, STUDIO_RESTORE_BODY_FIELDS)

#define STUDIO_ALBUM_SYNC_BODY_FIELDS(F) F(bool, on, kept)
struct albumSyncBody {
  TV_DECLARE_FIELDS(STUDIO_ALBUM_SYNC_BODY_FIELDS)
};
TV_WALK_FIELDS(albumSyncBody, STUDIO_ALBUM_SYNC_BODY_FIELDS)

std::string photoPathOnline(const std::string& id, const std::string& name) { return "albums/" + id + "/photos/" + name; }

// The open album's missing photos that the online space keeps: their file names, once each.
struct missingPhotos {
  std::vector<std::string> names;
  // The open album's project id, which becomes part of the online paths; missingOnline checks it
  // with validID first.
  std::string id;
  std::string folder;
};

// Copies what it needs from the session under the lock and lets go before asking for the online
// listing, so other requests need not wait for it. No open album, an unusable id and an
// unreachable online space all give an empty name list, which the callers treat as nothing to
// restore.
missingPhotos missingOnline(Studio& s) {
  missingPhotos out;
  std::vector<photo::Photo> photos;
  {
    std::lock_guard lock(s.mu);
    if (!s.sess.design) return out;
    out.id = s.sess.projectID;
    out.folder = s.sess.folder;
    photos.assign(s.sess.design->photos.begin(), s.sess.design->photos.end());
  }
  if (out.id.empty() || !projects::validID(out.id)) return {};
  std::string token;
  auto online = s.syncing.reachOnline(&token);
  if (!online) return {};
  std::set<std::string> taken;
  for (const auto& p : photos) {
    if (!p.Missing) continue;
    const std::string name = fs::path(p.Path).filename().string();
    // The name must be plain before it is joined to an online path here and to the album's folder
    // in handleRestoreMissing.
    if (!cloudsync::plainName(name) || !online->contains(photoPathOnline(out.id, name))) continue;
    // Two missing photos from different folders that are both called IMG_1.JPG share one online
    // path, so the name is listed once.
    if (taken.insert(name).second) out.names.push_back(name);
  }
  return out;
}

void handleCloudAlbums(Studio& s, Response& w, const Request&) { sendJSON(w, s.syncing.cloudAlbums()); }

void handleRestoreCloudAlbums(Studio& s, Response& w, const Request& r) {
  std::string token;
  auto online = s.syncing.reachOnline(&token);
  if (!online) return sendError(w, 502, cloudsync::kNotReached);
  restoreBody body;
  // An empty body is accepted and leaves ids empty; a body that is there but cannot be read ends
  // the request, with the answer left to readJSON.
  if (!r.body.empty() && !readJSON(w, r, body)) return;
  core::json::Value v = core::json::Value::object();
  v["total"] = s.syncing.restoreCloudAlbums(*online, body.ids);
  sendJSON(w, v);
}

void handleAlbumSync(Studio& s, Response& w, const Request& r) {
  albumSyncBody body;
  if (!readJSON(w, r, body)) return;
  auto id = r.params.find("id");
  auto p = id == r.params.end() || !projects::validID(id->second) ? std::nullopt : s.library->Get(id->second);
  if (!p || !p->deletedAt.is_zero()) return sendError(w, 404, "This album is no longer in your library.");
  // Switching off leads to the online files being forgotten below, so an album whose photos are
  // only online is refused before anything is saved.
  if (!body.on && p->photosOnline) return sendError(w, 409, "Albums stored only online must stay synced.");
  // The switch is saved before the syncer hears of it; when saving fails, neither wake nor
  // forgetOnlineLater is called.
  if (auto st = s.library->Update(p->id, [&](projects::Project& rec) { rec.sync = body.on ? "on" : "off"; }); !st) {
    return sendError(w, 500, "That couldn't be saved: " + st.error().message());
  }
  if (body.on) {
    s.syncing.wake();
  } else {
    s.syncing.forgetOnlineLater(s.loadAppState().token, p->id);
  }
  sendJSON(w, liveViews(s));
}

// Moves the record onto a folder for the online copies, marks it as online only, and then starts
// the bring-down job. The steps build on each other: the job is handed the record as it stands
// after the changes.
void handleFromCloud(Studio& s, Response& w, const Request& r) {
  auto id = r.params.find("id");
  auto p = id == r.params.end() || !projects::validID(id->second) ? std::nullopt : s.library->Get(id->second);
  const appState st = s.loadAppState();
  if (!p || s.online.empty() || st.token.empty()) return sendError(w, 404, kNotInLibrary);
  auto folder = s.syncing.cloudFolderFor(*p);
  if (!folder) return sendError(w, 500, "A folder for it couldn't be made here: " + folder.error().message());
  usePhotosFrom(s, *folder, *p);
  (void)s.library->Update(p->id, [&](projects::Project& rec) {
    rec.photosOnline = true;
    rec.sync = cloudsync::restoredSwitch(rec.sync, st.sync);
  });
  // Read again because p still holds the old folder and marks, and startFromCloud copies the
  // record it is given into the job.
  auto moved = s.library->Get(p->id);
  if (!moved) return sendError(w, 404, kNotInLibrary);
  // The false leaves the online design out, so the one already on this computer stays in use.
  if (!startFromCloud(s, *moved, st.token, false)) return sendError(w, 409, "Photos are still loading.");
  core::json::Value v = viewOf(s, *moved);
  // The job has only been started at this point, so the album is not yet open when the answer goes
  // out.
  v["ready"] = false;
  sendJSON(w, v);
}

void handleMissingOnline(Studio& s, Response& w, const Request&) {
  core::json::Value v = core::json::Value::object();
  v["online"] = static_cast<int64_t>(missingOnline(s).names.size());
  sendJSON(w, v);
}

void handleRestoreMissing(Studio& s, Response& w, const Request&) {
  missingPhotos m = missingOnline(s);
  if (m.names.empty()) return sendError(w, 404, "These photos aren't stored online.");
  std::map<std::string, std::string> wanted;
  // Each online path is paired with its place on disk: albums/<id>/photos/IMG_1.JPG goes to
  // IMG_1.JPG in the album's folder.
  for (const auto& name : m.names) wanted[photoPathOnline(m.id, name)] = (fs::path(m.folder) / name).string();
  if (!s.syncing.fetchFromCloud(s.loadAppState().token, wanted, nullptr, nullptr)) {
    return sendError(w, 502, "Some photos could not be restored.");
  }
  core::json::Value v = core::json::Value::object();
  v["restored"] = static_cast<int64_t>(m.names.size());
  sendJSON(w, v);
}

}  // namespace

// Checks every file name and photo path before rememberShoot is reached, so a refused download
// leaves the folder's own memory as it was. The path changes made on the way are to the local copy
// only.
core::Status shootFromCloud(Studio& s, const std::string& folder, const std::string& downloaded) {
  shootMemory m = readShootMemoryFile(downloaded);
  if (!m.ok || m.photos.empty()) return core::fail(cloudsync::kPhotoDetailsMessage);
  // Names from another computer only ever name files inside the album's folder.
  for (const auto& [name, stamp] : m.files) {
    if (!cloudsync::plainName(name)) return core::fail(cloudsync::kPhotoDetailsMessage);
  }
  for (auto& p : m.photos) {
    const fs::path from(p.Path);
    // A path such as /a/../IMG_1.JPG ends in a plain name and would pass the check below, so each
    // part is looked at for "..".
    for (const auto& part : from) {
      if (part == "..") return core::fail(cloudsync::kPhotoDetailsMessage);
    }
    const std::string name = from.filename().string();
    if (!cloudsync::plainName(name)) return core::fail(cloudsync::kPhotoDetailsMessage);
    // Only the last part of the other computer's path is kept: /other/place/IMG_1.JPG becomes
    // IMG_1.JPG inside this folder.
    p.Path = (fs::path(folder) / name).string();
  }
  rememberShoot(s, folder, m.files, m.photos);
  return {};
}

bool startFromCloud(Studio& s, const projects::Project& p, const std::string& token, bool fetchDesign) {
  // The record and token are captured by value because the job can outlive the caller's copies;
  // the Studio is captured by reference and must outlive the job.
  return s.scan.start([&s, p, token, fetchDesign](const Report& report) -> core::Result<std::string> {
    s.scan.setStage("cloud");
    if (auto st = s.syncing.bringDown(token, fetchDesign, report, p); !st) return core::fail(st.error());
    // Read only after bringDown has succeeded, since the photos to open come from this memory.
    shootMemory m = readShootMemory(s, p.folder);
    s.scan.setStage("");
    (void)openShoot(s, p.folder, p.id, std::move(m.photos));
    return p.folder;
  });
}

bool openFromCopies(Studio& s, const projects::Project& p) {
  if (rememberedShootFor(s, p.folder)) {
    // The photos are back in the folder: the album opens the ordinary way from now on.
    (void)s.library->Update(p.id, [](projects::Project& rec) { rec.photosOnline = false; });
    return false;
  }
  shootMemory m = readShootMemory(s, p.folder);
  // False here means the album was not opened: either it has no readable shoot memory yet, or the
  // scan slot is in use.
  if (!m.ok || s.scan.running()) return false;
  (void)openShoot(s, p.folder, p.id, std::move(m.photos));
  return true;
}

core::Status fetchOriginals(Studio& s, const std::vector<std::string>& paths, const Report& progress,
                            const projects::Project& p) {
  // An album with its photos at home needs neither a connection nor a login, so this comes before
  // both checks.
  if (!p.photosOnline) return {};
  const std::string token = s.loadAppState().token;
  if (s.online.empty() || token.empty()) return core::fail("An internet connection is required to export this album.");
  shootMemory m = readShootMemory(s, p.folder);
  std::map<std::string, std::string> wanted;
  std::map<std::string, core::Time> times;
  for (const auto& path : paths) {
    // Photos already on disk are left alone, so a second export fetches only what has gone missing
    // since.
    if (isFile(path)) continue;
    const std::string name = fs::path(path).filename().string();
    if (!cloudsync::plainName(name)) continue;
    const std::string online = photoPathOnline(p.id, name);
    wanted[online] = path;
    // The photo keeps the time the shoot memory knows it by, so the memory still matches it.
    if (auto stamp = m.files.find(name); stamp != m.files.end()) times[online] = stamp->second.modified;
  }
  // With every photo in place the export goes ahead without contacting the online space.
  if (wanted.empty()) return {};
  if (!s.syncing.fetchFromCloud(token, wanted, &times, progress)) return core::fail("Some photos could not be downloaded.");
  return {};
}

int64_t photosOnline(Studio& s, const std::string& albumID) {
  if (!projects::validID(albumID)) return 0;
  auto online = s.syncing.reachOnline(nullptr);
  if (!online) return 0;
  const std::string prefix = "albums/" + albumID + "/photos/";
  int64_t n = 0;
  // The listing is ordered by path, so an album's photos lie side by side. With
  // copies/360/IMG_1.JPG.jpg, photos/IMG_1.JPG, photos/IMG_2.JPG and shoot.json under one album,
  // lower_bound skips the copy, the loop counts 2 and shoot.json ends it.
  for (auto it = online->lower_bound(prefix); it != online->end() && it->first.starts_with(prefix); ++it) ++n;
  return n;
}

// The {id} part of a path reaches the handlers as the "id" entry of the request's params, which
// they check with validID before using it.
void addCloudAlbumRoutes(Studio& s, Router& routes) {
  routes.add("GET /api/cloud-albums", withStudio(s, handleCloudAlbums));
  routes.add("POST /api/cloud-albums/restore", withStudio(s, handleRestoreCloudAlbums));
  routes.add("POST /api/projects/{id}/sync", withStudio(s, handleAlbumSync));
  routes.add("POST /api/projects/{id}/from-cloud", withStudio(s, handleFromCloud));
  routes.add("GET /api/album/missing-online", withStudio(s, handleMissingOnline));
  routes.add("POST /api/album/restore-missing", withStudio(s, handleRestoreMissing));
}

}  // namespace studio

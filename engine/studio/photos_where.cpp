// Where a library album's photos are, and pointing an album at the folder that holds them now.
// Thumbnails and the shoot memory move with the album, so it opens at once from the new folder.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>

#include "fonts/font.h"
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

#define STUDIO_FOLDER_BODY_FIELDS(F) \
  F(std::string, folder, kept)
struct folderBody {
  TV_DECLARE_FIELDS(STUDIO_FOLDER_BODY_FIELDS)
};
TV_WALK_FIELDS(folderBody, STUDIO_FOLDER_BODY_FIELDS)
void handlePhotosWhere(Studio& s, Response& w, const Request& r) {
  auto id = projectIDOf(w, r);
  if (!id) return;
  auto record = s.library->Get(*id);
  if (!record) return sendError(w, 404, "This album is no longer in your library.");
  if (r.method == "POST") {
    folderBody body;
    if (!readJSON(w, r, body)) return;
    if (!holdsThePhotos(body.folder, photoNamesOf(s, record->folder)))
      return sendError(w, 400, "This folder does not contain the album's photos.");
    usePhotosFrom(s, body.folder, *record);
    record = s.library->Get(*id);
    if (!record) return sendError(w, 404, "This album is no longer in your library.");
  }
  sendJSON(w, lookForPhotos(s, *record).json());
}

}  // namespace

bool isFolder(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isFile(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

core::json::Value photosWhere::json() const {
  core::json::Value v = core::json::Value::object();
  v["there"] = there;
  if (empty) v["empty"] = true;
  v["folder"] = folder;
  if (!drive.empty()) v["drive"] = drive;
  v["driveHere"] = driveHere;
  if (!foundAt.empty()) v["foundAt"] = foundAt;
  v["online"] = online;
  return v;
}

photosWhere lookForPhotos(Studio& s, const projects::Project& p) {
  photosWhere where;
  where.folder = p.folder;
  if (isFolder(p.folder)) {
    auto stamps = folderStamps(p.folder);
    if (stamps && stamps->empty() && !p.photosOnline) {
      where.empty = true;
      where.driveHere = true;
      where.online = photosOnline(s, p.id);
      return where;
    }
    where.there = true;
    return where;
  }
  // Paths here carry no volume name, so there is no other drive to find the folder on.
  where.driveHere = true;
  where.online = photosOnline(s, p.id);
  return where;
}

std::vector<std::string> photoNamesOf(const Studio& s, const std::string& folder) {
  shootMemory m = readShootMemory(s, folder);
  std::vector<std::string> names;
  for (const auto& [name, stamp] : m.files) names.push_back(name);
  return names;
}

bool holdsThePhotos(const std::string& folder, const std::vector<std::string>& names) {
  auto stamps = folderStamps(folder);
  if (!stamps || stamps->empty()) return false;
  if (names.empty()) return true;
  std::set<std::string> here;
  for (const auto& [name, stamp] : *stamps) here.insert(fonts::lowerCase(name));
  size_t found = std::count_if(names.begin(), names.end(), [&](const std::string& n) { return here.contains(fonts::lowerCase(n)); });
  return 2 * found >= names.size();
}

void usePhotosFrom(Studio& s, const std::string& folder, const projects::Project& p) {
  shootMemory m = readShootMemory(s, p.folder);
  if (m.ok) {
    const thumbCache cache{s.cacheRoot};
    for (auto& photo : m.photos) {
      std::string moved = (fs::path(folder) / lastElement(photo.Path)).string();
      for (int size : {kTraySize, kSpreadSize}) {
        std::error_code ec;
        // A copy that cannot be moved is made again when it is next shown.
        fs::rename(cache.path(p.folder, photo.Path, size), cache.path(folder, moved, size), ec);
      }
      photo.Path = moved;
    }
    rememberShoot(s, folder, m.files, m.photos);
    // The same folder under another spelling keeps one memory file: the one just written.
    std::string old = shootMemoryPath(s, p.folder);
    if (m.version == kShootMemoryVersion && old != shootMemoryPath(s, folder)) {
      std::error_code ec;
      fs::remove(old, ec);
    }
  }
  // The record follows the photos even when nothing else could be moved.
  (void)s.library->Update(p.id, [&](projects::Project& rec) { rec.folder = folder; });
}

void addPhotosWhereRoutes(Studio& s, Router& routes) {
  routes.add("GET /api/projects/{id}/photos-where", withStudio(s, handlePhotosWhere));
  routes.add("POST /api/projects/{id}/photos-where", withStudio(s, handlePhotosWhere));
}

}  // namespace studio

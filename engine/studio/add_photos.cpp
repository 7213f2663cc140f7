// Adding photos to an open album's shoot: the chosen files are copied into the album folder,
// read beside the shoot, and merged while the shoot is still the one they were read for. Every
// photo id can change, so the album and its history are renumbered by file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <map>
#include <unordered_map>

#include "album/photo_refs.h"
#include "atomicfile/atomicfile.h"
#include "photo/add_photos.h"
#include "photo/faces.h"
#include "photo/photo_ai.h"
#include "photo/scan.h"
#include "photo/work_queue.h"
#include "safego/safego.h"
#include "core/json_fields.h"
#include "studio/answers.h"
#include "studio/passes.h"
#include "studio/photo_files.h"
#include "studio/routes.h"
#include "studio/edit/added_photos.h"
#include "studio/edit/saved_album.h"
#include "studio/saving.h"
#include "studio/shoot.h"
#include "studio/studio.h"

namespace studio {

namespace fs = std::filesystem;

namespace {

// Redundant separators and dot elements removed; no trailing separator but the root's.
std::string cleaned(const std::string& path) {
  // Works on the text alone, without touching the disk or following links: "/a/./b//c/../" becomes
  // "/a/b/" and then "/a/b".
  std::string out = fs::path(path).lexically_normal().string();
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

// "/a/b.jpg" gives "/a", "/b.jpg" gives "/", and a bare name gives an empty string.
std::string parentOf(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Compares size and modification time to the nanosecond; the contents are not read.
bool sameStamp(const struct stat& a, const struct stat& b) {
  return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

#define STUDIO_PHOTOS_BODY_FIELDS(F)       \
  F(std::vector<std::string>, paths, kept)
struct photosBody {
  TV_DECLARE_FIELDS(STUDIO_PHOTOS_BODY_FIELDS)
};
TV_WALK_FIELDS(photosBody, STUDIO_PHOTOS_BODY_FIELDS)
void handleChoosePhotos(Studio& s, Response& w, const Request&) {
  if (!s.pickPhotos) return sendError(w, 409, "Adding photos works in the Tessavine app only.");
  std::string folder;
  {
    // Held just long enough to copy the folder, so an open picker does not block others that need
    // the session.
    std::lock_guard lock(s.mu);
    folder = s.sess.folder;
  }
  // The picker starts in the folder that contains the album's folder.
  auto picked = s.pickPhotos(parentOf(folder));
  if (!picked) return sendError(w, 500, "The photo picker wouldn't open: " + picked.error().message());
  core::json::Value answer = core::json::Value::object();
  answer["paths"] = core::json::Value::array();
  for (const auto& p : *picked) answer["paths"].push_back(p);
  sendJSON(w, answer);
}

void handleAddPhotos(Studio& s, Response& w, const Request& r) {
  photosBody body;
  if (!readJSON(w, r, body)) return;
  auto added = addPhotos(s, body.paths);
  if (!added) return sendError(w, 409, added.error().message());
  sendJSON(w, added->json());
}

}  // namespace

core::json::Value addedPhotos::json() const {
  core::json::Value v = core::json::Value::object();
  v["shootKey"] = shootKey;
  v["added"] = added;
  v["already"] = already;
  v["notPhoto"] = notPhoto;
  v["leftOut"] = core::json::Value::array();
  for (const auto& name : leftOut) v["leftOut"].push_back(name);
  return v;
}

// Opens chosen folders one level deep and keeps the first mention of each cleaned path. A folder
// with a.jpg, notes.txt, .hidden and a subfolder gives one photo and a notPhoto of 1: subfolders
// and dot names are passed over uncounted.
chosenFiles photoFilesIn(const std::vector<std::string>& paths) {
  chosenFiles out;
  std::set<std::string> taken;
  auto take = [&](const std::string& path) {
    std::string c = cleaned(path);
    if (taken.insert(c).second) out.photos.push_back(std::move(c));
  };
  for (const auto& path : paths) {
    std::error_code ec;
    auto status = fs::status(path, ec);
    if (ec) continue;
    if (fs::is_directory(status)) {
      fs::directory_iterator it(path, ec);
      if (ec) continue;
      for (; it != fs::directory_iterator(); it.increment(ec)) {
        // A folder that stops being readable midway keeps the photos found so far.
        if (ec) break;
        std::error_code entryErr;
        if (it->is_directory(entryErr)) continue;
        std::string name = it->path().filename().string();
        // Only plain files are read; a device or pipe with a photo's name is no photo.
        if (photo::IsPhotoFile(name) && it->is_regular_file(entryErr)) {
          take((fs::path(path) / name).string());
        } else if (!name.starts_with(".")) {
          ++out.notPhoto;
        }
      }
    } else if (photo::IsPhotoFile(path) && fs::is_regular_file(status)) {
      take(path);
    } else {
      // A file chosen by itself counts here even when its name starts with a dot, unlike one met
      // inside a folder.
      ++out.notPhoto;
    }
  }
  return out;
}

// Device and inode decide, so a link or another spelling of the path still matches. If either path
// can't be examined, the answer is no.
bool sameFolder(const std::string& a, const std::string& b) {
  struct stat sa{}, sb{};
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

core::Result<place> placeFor(const std::string& folder, const std::string& source) {
  std::string name = lastElement(source);
  struct stat src{};
  // A source that can't be examined gets its plain name; the copy that follows is left to report
  // the trouble.
  if (::stat(source.c_str(), &src) != 0) return place{(fs::path(folder) / name).string(), false};
  // Splits at the last dot, so "a.b.jpg" is numbered as "a.b (2).jpg".
  auto dot = name.rfind('.');
  std::string ext = dot == std::string::npos ? "" : name.substr(dot);
  std::string stem = name.substr(0, name.size() - ext.size());
  for (int n = 1; n <= kMostNames; ++n) {
    std::string candidate = n == 1 ? name : fmt::format("{} ({}){}", stem, n, ext);
    std::string path = (fs::path(folder) / candidate).string();
    struct stat there{};
    if (::stat(path.c_str(), &there) != 0) {
      // Only a missing file makes a name free; after another error the name may be in use, so the
      // next one is tried.
      if (errno == ENOENT) return place{path, false};
      continue;
    }
    if (sameStamp(there, src)) return place{path, true};
  }
  return core::fail(core::errorf("{} couldn't be copied into the album's folder: no free name", name));
}

core::Status copyPhotoFile(const std::string& source, const std::string& destination) {
  // The same size and time are what tell a later addition that this copy is its source.
  return atomicfile::Copy(source, destination, true);
}

// Passes false where copyPhotoFile passes true, so don't use it for photos that placeFor must
// recognise later by their time.
core::Status copyFile(const std::string& source, const std::string& destination) {
  return atomicfile::Copy(source, destination, false);
}

// Sorts the chosen files into those to read and those the shoot already has, copying where needed.
// A failure ends the run but leaves earlier copies in the folder; since they keep their source's
// stamp, a second try finds them and reads them without copying again.
core::Result<broughtIn> copyIntoFolder(const std::string& folder, const std::vector<std::string>& files,
                                       const std::set<std::string>& inShoot) {
  broughtIn out;
  std::set<std::string> taken;
  // Two chosen files can end up as one file of the folder (an identical copy found twice): it
  // is read once.
  auto take = [&](const std::string& path) {
    if (taken.insert(path).second)
      out.toRead.push_back(path);
    else
      ++out.already;
  };
  for (const auto& file : files) {
    // A file already in the album's folder is never copied onto itself or under a second name.
    if (sameFolder(parentOf(file), folder)) {
      if (inShoot.contains(lastElement(file)))
        ++out.already;
      else
        take(file);
      continue;
    }
    auto dest = placeFor(folder, file);
    if (!dest) return core::fail(dest.error());
    if (!dest->identical) {
      if (auto st = copyPhotoFile(file, dest->path); !st)
        return core::fail(core::errorf("{} couldn't be copied into the album's folder: {}", lastElement(file),
                                       st.error().message()));
      // The copy is on disk before the next file is placed, so two different sources of the same
      // name get different names.
      take(dest->path);
    } else if (!inShoot.contains(lastElement(dest->path))) {
      take(dest->path);
    } else {
      ++out.already;
    }
  }
  return out;
}

// Takes a snapshot of the session under the lock, copies and reads files without it, then locks
// again to merge if the same shoot is still open. Failures come back as messages for the user,
// which the route sends with a 409.
core::Result<addedPhotos> addPhotos(Studio& s, const std::vector<std::string>& paths) {
  size_t oldLength = 0;
  std::vector<photo::Photo> shoot;
  std::string folder, key;
  bool designing = false, facesPending = false;
  {
    std::lock_guard lock(s.mu);
    oldLength = s.sess.shoot.size();
    shoot = s.sess.shoot;
    folder = s.sess.folder;
    key = s.sess.shootKey;
    designing = s.sess.design != nullptr;
    facesPending = s.sess.facesPending;
  }
  if (!designing || folder.empty()) return core::fail("Open an album first.");
  // Both would change the shoot while this addition reads beside it.
  if (facesPending || s.scan.running()) return core::fail("Photos are still loading.");
  if (!isFolder(folder)) return core::fail("This album's folder could not be found.");

  // Names as the folder holds them: two files whose names differ only in letter case are two
  // photos here.
  std::set<std::string> inShoot;
  for (const auto& p : shoot) inShoot.insert(lastElement(p.Path));
  chosenFiles chosen = photoFilesIn(paths);
  auto brought = copyIntoFolder(folder, chosen.photos, inShoot);
  if (!brought) return core::fail(brought.error());
  addedPhotos answer{key, 0, brought->already, chosen.notPhoto};
  // With nothing new to read, the shoot and its key stay as they are, so no photo is renumbered.
  if (brought->toRead.empty()) return answer;

  // Taken after the copying, so the new files are included, and before the reading. If it fails,
  // empty stamps are used and the addition goes on.
  fileStamps stamps = folderStamps(folder).value_or(fileStamps{});
  const bool fast = photo::FastFaces().has_value();
  // Shared because the later face task may still need the copies after this function has returned.
  auto copies = std::make_shared<faceCopies>();
  const thumbCache cache{s.cacheRoot};
  photo::ScanOptions options;
  options.DecodeWhenNoPreview = true;
  // Half the processors but at least two: 8 give 4 workers, and 2 still give 2.
  options.Workers = std::max(2, photo::processorCount() / 2);
  trayWriters copiesOut(cache, folder, trayWriterCount(options.Workers));
  options.OnLook = [&copiesOut](const photo::Photo& p, photo::Image& look) { copiesOut.put(p, std::move(look)); };
  // Without the fast face finder, the photos join the shoot first and their faces follow in a
  // separate task.
  options.FacesLater = !fast;
  options.OnFaceCopy = [copies](photo::FaceCopy c) { copies->keep(std::move(c)); };
  // A photo file that turns out unreadable is named apart, as a folder's reading names it.
  options.OnLeftOut = [&answer](const std::string& path, const core::Error&) { answer.leftOut.push_back(lastElement(path)); };
  auto grown = photo::AddToShoot(shoot, brought->toRead, options);
  // Finishes the tray pictures before the result is looked at, so this happens on failure too.
  copiesOut.finish();
  if (!grown) return core::fail(core::errorf("The photos couldn't be read: {}", grown.error().message()));

  std::string newKey;
  {
    std::lock_guard lock(s.mu);
    // The key catches a shoot that was reopened or grew meanwhile. The copied files stay in the
    // folder, which is why reopening shows them.
    if (s.sess.shootKey != key || s.sess.folder != folder)
      return core::fail("The album changed while photos were loading. Reopen the album to see them.");
    // The new key is made under the same lock as the merge. It also makes the session's AI cache
    // stale, since that is kept by shoot key.
    useAddedPhotos(s.sess, *grown, newShootKey(s.sess.folder));
    newKey = s.sess.shootKey;
  }
  if (fast) {
    rememberShoot(s, folder, stamps, *grown);
  } else if (s.afterShoot.facesLater) {
    // The task outlives this call, so it holds its own values and only the studio by reference.
    // The photos are copied in, not moved, because the size of grown is still needed below.
    s.passWork.go("faces", [&s, folder, newKey, stamps, photos = *grown, copies]() mutable {
      s.afterShoot.facesLater(s, folder, newKey, stamps, std::move(photos), copies->take());
    });
  }
  if (s.afterShoot.lookCloser) s.afterShoot.lookCloser(s, folder, newKey);
  s.syncing.wake();
  answer.shootKey = newKey;
  // Counts the growth of the shoot, not the files chosen: 100 photos growing to 103 gives 3, and
  // unreadable files are named in leftOut instead.
  answer.added = static_cast<int64_t>(grown->size()) - static_cast<int64_t>(oldLength);
  return answer;
}

// The first route only returns chosen paths; nothing is added until they are sent to the second.
void addPhotoAddRoutes(Studio& s, Router& routes) {
  routes.add("POST /api/album/choose-photos", withStudio(s, handleChoosePhotos));
  routes.add("POST /api/album/add-photos", withStudio(s, handleAddPhotos));
}

}  // namespace studio

#include "studio/saving.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>

#include "album/json.h"
#include "atomicfile/atomicfile.h"
#include "core/format.h"
#include "core/ids.h"
#include "core/json.h"
#include "core/thread.h"
#include "projects/projects.h"
#include "safego/safego.h"
#include "studio/answers.h"
#include "studio/app_state.h"
#include "studio/routes.h"
#include "studio/studio.h"

namespace studio {

namespace fs = std::filesystem;

std::string shortHash(std::string_view text) { return core::hex(core::sha1(text).substr(0, 8)); }

std::string autosavePath(const std::string& data, const std::string& key) {
  return (fs::path(data) / "albums" / (key + ".json")).string();
}

namespace {

// Album files are records the photographer may copy and share (0644); a folder that is missing
// is made 0755 and one that exists keeps its mode.
core::Status writeRecord(const std::string& path, std::string_view bytes) {
  if (auto s = atomicfile::Write(path, bytes, 0644, 0755); !s) return s;
  // Earlier versions wrote through a fixed "<file>.new"; one left by an interrupted write is
  // dropped so that nothing ever reads it. unlink never follows a link.
  ::unlink((path + ".new").c_str());
  return {};
}

}  // namespace

core::Status writeAlbum(const std::string& path, const album::Album& a) {
  return writeRecord(path, album::WriteAlbum(a));
}

core::Result<std::string> saveAlbum(const std::string& folder, const album::Album& a) {
  std::string path = (fs::path(folder) / kFolderCopyName).string();
  if (auto s = writeRecord(path, album::WriteAlbum(a, 2)); !s) return core::fail(s.error());
  return path;
}

autosaveTicker::autosaveTicker(std::function<void()> tick) {
  thread_ = core::Thread([this, tick = std::move(tick)] {
    std::unique_lock lock(mu_);
    while (!cv_.wait_for(lock, std::chrono::seconds(1), [this] { return stop_; })) {
      lock.unlock();
      tick();
      lock.lock();
    }
  });
}

autosaveTicker::~autosaveTicker() {
  {
    std::lock_guard lock(mu_);
    stop_ = true;
  }
  cv_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void Studio::keepSaving(int storedSeconds) {
  autosaveSeconds.store(autosaveInterval(storedSeconds));
  auto noted = std::chrono::steady_clock::now();
  autosaver = std::make_unique<autosaveTicker>([this, noted]() mutable {
    // The interval is read at every tick, so a new choice counts from the last save attempt.
    auto now = std::chrono::steady_clock::now();
    if (now - noted < std::chrono::seconds(autosaveSeconds.load())) return;
    safego::Run("auto-save", [this] { (void)autosaveNow(); });
    noted = std::chrono::steady_clock::now();
  });
}

core::Status Studio::autosaveNow() {
  std::lock_guard lock(mu);
  return writeOpenAlbum();
}

core::Status Studio::writeOpenAlbum() {
  if (!sess.unsaved() || data.empty()) return {};
  std::string key = sess.projectID.empty() ? shortHash(sess.folder) : sess.projectID;
  // The id names a file: only the library's own form of id may.
  if (!projects::validID(key)) return core::fail(core::errorf("the album id {} is not valid", core::quote(key)));
  // The data folder holds the photographer's sign-in and library: private, whoever makes it first.
  if (auto s = atomicfile::MakeFolders(data, 0700); !s) return s;
  if (auto s = writeAlbum(autosavePath(data, key), *sess.design); !s) return s;
  sess.savedEdits = sess.edits;
  progress.noteProgress();
  return {};
}

std::string Studio::latestSavedAlbum(const std::string& key, const std::string& folder, bool hasRecord) const {
  if (folder.empty()) return {};
  std::vector<std::string> candidates;
  // The key names a file: one that is not an album id has no auto-save file.
  if (projects::validID(key)) candidates.push_back(autosavePath(data, key));
  if (!hasRecord) {
    candidates.push_back((fs::path(folder) / kFolderCopyName).string());
    candidates.push_back((fs::path(folder) / kOldFolderCopyName).string());
  }
  std::string best;
  struct timespec bestAt {};
  for (const auto& c : candidates) {
    struct stat st {};
    if (::stat(c.c_str(), &st) != 0) continue;
    const auto& at = st.st_mtim;
    if (best.empty() || at.tv_sec > bestAt.tv_sec || (at.tv_sec == bestAt.tv_sec && at.tv_nsec > bestAt.tv_nsec)) {
      best = c;
      bestAt = at;
    }
  }
  return best;
}

std::string Studio::savedAlbumFile() const {
  bool hasRecord = !sess.projectID.empty();
  return latestSavedAlbum(hasRecord ? sess.projectID : shortHash(sess.folder), sess.folder, hasRecord);
}

namespace {

void handleSaveNow(Studio& s, Response& w, const Request&) {
  if (auto st = s.autosaveNow(); !st) {
    sendError(w, 500, "The album couldn't be saved: " + st.error().message());
    return;
  }
  sendJSON(w, core::json::Value::object());
}

void handleSaved(Studio& s, Response& w, const Request&) {
  bool saved;
  {
    std::lock_guard lock(s.mu);
    saved = !s.sess.unsaved();
  }
  core::json::Value v = core::json::Value::object();
  v["saved"] = saved;
  sendJSON(w, v);
}

}  // namespace

void addSavingRoutes(Studio& s, Router& routes) { routes.add("POST /api/album/save-now", withStudio(s, handleSaveNow)); }

void addSavedMarkRoutes(Studio& s, Router& routes) { routes.add("GET /api/album/saved", withStudio(s, handleSaved)); }

}  // namespace studio

#include "studio/saving.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>

#include "album/json.h"
#include "core/format.h"
#include "core/ids.h"
#include "core/json.h"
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

core::Status replaceFile(const std::string& path, std::string_view bytes) {
  std::error_code ec;
  fs::path folder = fs::path(path).parent_path();
  if (!folder.empty()) {
    fs::create_directories(folder, ec);
    if (ec) return core::fail(core::os_error("mkdir", folder.string(), ec.value()));
    ::chmod(folder.c_str(), 0755);
  }
  std::string tmp = path + ".new";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return core::fail(core::os_error("open", tmp, errno));
  auto failed = [&](const char* op) {
    int err = errno;
    ::close(fd);
    ::unlink(tmp.c_str());
    return core::fail(core::os_error(op, tmp, err));
  };
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return failed("write");
    }
    done += static_cast<size_t>(n);
  }
  if (::fdatasync(fd) != 0) return failed("sync");
  if (::close(fd) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    return core::fail(core::os_error("close", tmp, err));
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    return core::fail(core::os_error("rename", tmp, err));
  }
  return {};
}

core::Status writeAlbum(const std::string& path, const album::Album& a) {
  return replaceFile(path, core::json::dump(album::ToJSON(a)));
}

core::Result<std::string> saveAlbum(const std::string& folder, const album::Album& a) {
  std::string path = (fs::path(folder) / kFolderCopyName).string();
  if (auto s = replaceFile(path, core::json::dump(album::ToJSON(a), 2)); !s) return core::fail(s.error());
  return path;
}

autosaveTicker::autosaveTicker(std::function<void()> tick) {
  thread_ = std::thread([this, tick = std::move(tick)] {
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
  if (!core::is_hex(key, 16)) return core::fail(core::errorf("the album id {} is not valid", core::quote(key)));
  if (auto s = writeAlbum(autosavePath(data, key), *sess.design); !s) return s;
  sess.savedEdits = sess.edits;
  return {};
}

std::string Studio::latestSavedAlbum(const std::string& key, const std::string& folder, bool hasRecord) const {
  if (folder.empty()) return {};
  std::vector<std::string> candidates = {autosavePath(data, key)};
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

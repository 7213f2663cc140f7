// Failing files with their back-off, the stuck message, and each album's online state.
#include <algorithm>
#include <filesystem>

#include "cloudsync/cloudsync.h"
#include "core/format.h"

namespace cloudsync {

namespace fs = std::filesystem;

// Waits double from one minute up to an hour: the first failure gives 1, the fourth 8, and the
// seventh would give 64 but is cut to 60. The clamp keeps the shift between 0 and 6 for any count.
// The least wait is applied last, so it can go beyond the hour.
std::chrono::minutes backOff(int tries, std::chrono::minutes least) {
  const int doublings = std::clamp(tries - 1, 0, 6);
  auto wait = std::min(std::chrono::minutes(1) * (1 << doublings), std::chrono::minutes(60));
  return std::max(wait, least);
}

// The names may be just a sample while count is the full number. Three names with a count of 5 end
// in "and 2 more. It will try again."
std::string stuckMessage(const std::vector<std::string>& names, int64_t count) {
  if (count == 0) return "";
  std::string out = "Couldn't send ";
  for (size_t i = 0; i < names.size(); ++i) out += (i ? ", " : "") + names[i];
  if (count > static_cast<int64_t>(names.size())) out += fmt::format(" and {} more", count - static_cast<int64_t>(names.size()));
  return out + ". It will try again.";
}

// Each further failure of the same path raises its tries and so lengthens its wait, until clearBad
// drops the entry and the next failure starts again at one try. A file without a local path, such
// as the album record, is named after its online path.
void syncer::markBad(const std::string& why, std::chrono::minutes least, const syncFile& f, Clock::time_point at) {
  std::string name = fs::path(f.local).filename().string();
  if (name.empty() || name == ".") name = fs::path(f.path).filename().string();
  std::lock_guard lock(mu_);
  badFile& b = bad_[f.path];
  b.Tries += 1;
  b.Until = at + backOff(b.Tries, least);
  b.Why = why;
  b.Name = name;
}

// Once the wait has passed the file may be tried again, but its entry stays, so another failure
// continues the count.
bool syncer::isBad(const std::string& path, Clock::time_point at) const {
  std::lock_guard lock(mu_);
  auto it = bad_.find(path);
  return it != bad_.end() && at < it->second.Until;
}

void syncer::clearBad(const std::string& path) {
  std::lock_guard lock(mu_);
  bad_.erase(path);
}

// Counts the files still waiting out their back-off. The names are the first three in path order,
// sorted by name afterwards.
std::pair<std::vector<std::string>, int64_t> syncer::stuck(Clock::time_point at) const {
  std::vector<std::string> names;
  int64_t count = 0;
  std::lock_guard lock(mu_);
  for (const auto& [path, b] : bad_) {
    if (!(b.Until > at)) continue;
    ++count;
    if (names.size() < 3) names.push_back(b.Name);
  }
  std::sort(names.begin(), names.end());
  return {names, count};
}

// Replaces the whole map, so an album absent from the new one has no online state any more.
void syncer::setAlbums(std::map<std::string, albumOnline> albums) {
  std::lock_guard lock(mu_);
  albums_.swap(albums);
}

// Moves the progress on between two full counts. An unknown album is ignored, and the result stops
// at zero: 100 left and 150 sent gives 0, not -50.
void syncer::sentBytes(const std::string& id, int64_t bytes) {
  std::lock_guard lock(mu_);
  auto it = albums_.find(id);
  if (it != albums_.end()) it->second.Left = std::max<int64_t>(0, it->second.Left - bytes);
}

std::optional<albumOnline> syncer::albumNow(const std::string& id) const {
  std::lock_guard lock(mu_);
  auto it = albums_.find(id);
  if (it == albums_.end()) return std::nullopt;
  return it->second;
}

// Byte counts come from the file list and photo counts from the library and the online list. isBad
// and shootForSync take mu_ themselves, so it must be called without that lock held.
std::map<std::string, albumOnline> syncer::albumHealth(const std::vector<syncFile>& files,
                                                       const std::map<std::string, bool>& pending,
                                                       const cloudList& online, bool full) {
  std::map<std::string, albumOnline> out;
  const auto at = Clock::now();
  for (const auto& f : files) {
    albumOnline& a = out[f.id];
    a.Total += f.size;
    if (pending.contains(f.path)) {
      a.Left += f.size;
      if (isBad(f.path, at)) a.Stuck = true;
    }
  }
  const std::string mode = ties_.app().mode;
  if (auto lib = ties_.library ? ties_.library() : nullptr) {
    for (const auto& p : lib->All()) {
      if (!syncs(p, mode)) continue;
      albumOnline& a = out[p.id];
      a.Photos = static_cast<int64_t>(shootForSync(p.folder).size());
      const std::string prefix = "albums/" + p.id + "/photos/";
      a.PhotosOnline = 0;
      // The online list is sorted by path, so one album's photos stand together and the scan can
      // stop at the first other path.
      for (auto it = online.lower_bound(prefix); it != online.end() && it->first.starts_with(prefix); ++it) {
        ++a.PhotosOnline;
      }
      // An album with nothing left to send isn't marked full, even when the space is.
      a.Full = full && a.Left > 0;
    }
  }
  return out;
}

// Lists the online space anew to count what really arrived. If that call fails, the earlier state
// stays. An entry that can't be read is skipped here, where pass would stop on it.
void syncer::refreshHealth(const std::string& token, const std::vector<syncFile>& files, bool full) {
  core::json::Value reply;
  if (!call("GET", "/v1/cloud", token, nullptr, &reply)) return;
  cloudList online;
  if (const auto* list = reply.is_object() ? core::json::find(reply, "files") : nullptr; list && list->is_array()) {
    for (const auto& v : *list) {
      if (auto f = cloudFileFrom(v)) online[f->path] = *f;
    }
  }
  const auto sent = readSyncSent();
  std::map<std::string, bool> pending;
  for (const auto& f : files) {
    auto there = online.find(f.path);
    bool up = there != online.end() && there->second.size == f.size;
    // Records, which have step 0, are judged by size alone here; copies and photos must also match
    // the stamp noted in the sent record.
    if (up && f.step != 0) {
      auto s = sent.find(f.path);
      up = s != sent.end() && s->second == f.stamp;
    }
    if (!up) pending[f.path] = true;
  }
  setAlbums(albumHealth(files, pending, online, full));
}

std::optional<core::json::Value> onlineView(const projects::Project& p, const std::string& mode,
                                            const std::optional<albumOnline>& counts) {
  if (!counts) return std::nullopt;
  // The album's own "on" or "off" outranks the mode, so an album set to "on" keeps its view while
  // the mode is off.
  if (p.sync == "off" || (p.sync != "on" && mode == ModeOff)) return std::nullopt;
  const albumOnline& a = *counts;
  core::json::Value v = core::json::Value::object();
  std::string state = "sending";
  int64_t percent = 0;
  // Both tests are needed: a photo missing from disk isn't in the file list and adds no bytes to
  // Left, yet it still counts in Photos.
  if (a.Left == 0 && a.PhotosOnline >= a.Photos) {
    state = "safe";
  } else {
    if (a.Full) {
      state = "full";
    } else if (a.Stuck) {
      state = "stuck";
    }
    // Held at 99 so that an unfinished album doesn't show as complete, for instance with no bytes
    // left but a photo still absent online.
    if (a.Total > 0) percent = std::min<int64_t>(99, (a.Total - a.Left) * 100 / a.Total);
  }
  v["state"] = state;
  if (percent != 0) v["percent"] = percent;
  if (a.Photos != 0) v["photos"] = a.Photos;
  if (a.PhotosOnline != 0) v["online"] = a.PhotosOnline;
  return v;
}

std::optional<core::json::Value> syncer::onlineOf(const projects::Project& p, const std::string& mode) const {
  return onlineView(p, mode, albumNow(p.id));
}

}  // namespace cloudsync

// One pass of the sync loop: list the online space, drop what was removed or switched off, prune
// photos that left their shoot, work out what must go and send it in batches.
#include <sys/stat.h>

#include <filesystem>
#include <set>

#include "cloudsync/cloudsync.h"
#include "core/format.h"

namespace cloudsync {

namespace fs = std::filesystem;

namespace {

// Paths per prune request: 250 candidates go as 100, 100 and 50.
constexpr size_t kPruneSlice = 100;
// Each size is also part of the online path of its copies, so changing one changes where they are
// kept.
constexpr int kCopySizes[] = {360, 1600};

// The closing slash keeps album "1" from matching the files of album "12".
std::string prefixOf(const std::string& id) { return "albums/" + id + "/"; }

// In a sorted list the first path not below the prefix is the one place where a match can begin,
// so a single look is enough.
bool hasPrefix(const cloudList& online, const std::string& prefix) {
  auto it = online.lower_bound(prefix);
  return it != online.end() && it->first.starts_with(prefix);
}

bool isFolder(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_directory(path, ec);
}

// Gives -1 when the file can't be looked up; callers use that to tell a missing file from an old
// one.
int64_t modifiedNs(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return -1;
  return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

std::string baseName(const std::string& path) { return fs::path(path).filename().string(); }

}  // namespace

// Turns a failed call into the status shown. Its result travels through pass and syncRound to
// turn, where true picks wellPause and false badPause. Being signed out or not yet available
// therefore counts as well, while offline and other failures don't.
bool syncer::syncStopped(const online::onlineError& e) {
  std::string state, message;
  bool well = false;
  if (e.status == 401) {
    state = "signedOut", message = kSignInAgainMessage, well = true;
  } else if (e.status == 404 || e.status == 503) {
    state = "notYet", message = kNotYetMessage, well = true;
  } else if (e.status == 0 && e.err.is(online::ErrNoInternet)) {
    // Status 0 alone isn't enough for offline: an unreadable list also has it, and ends as
    // "failed" with its own message.
    state = "offline", message = kOfflineMessage;
  } else {
    state = "failed", message = e.message();
  }
  set([&](syncStatus& s) {
    s.state = state;
    s.message = message;
  });
  return well;
}

// Keeps the photos read for each folder and reads them again when the shoot file's modification
// time differs. An empty result can mean no shoot or one that couldn't be read, so callers mustn't
// take it as proof that the photos are gone.
std::vector<keptPhoto> syncer::shootForSync(const std::string& folder) {
  if (folder.empty() || !ties_.shootFile) return {};
  const std::string file = ties_.shootFile(folder);
  // Taken before the file is read. If the file changes in between, the older time won't match at
  // the next call and the shoot is read again. The lock is let go during the reading.
  const int64_t at = modifiedNs(file);
  if (at < 0) return {};
  {
    std::lock_guard lock(mu_);
    if (auto it = shoots_.find(folder); it != shoots_.end() && it->second.modifiedNs == at) return it->second.photos;
  }
  auto photos = ties_.readShoot ? ties_.readShoot(folder) : std::nullopt;
  if (!photos) return {};
  std::lock_guard lock(mu_);
  shoots_[folder] = keptShoot{at, *photos};
  return *photos;
}

// Reuses a copy at least as new as its photo and otherwise has one made. With the photo gone its
// time is -1, so an existing copy still passes the first test. An empty result means there is no
// copy to send.
std::string syncer::smallCopy(const std::string& folder, const keptPhoto& p, int size) {
  if (!ties_.copyPlace) return "";
  const std::string place = ties_.copyPlace(folder, p.path, size);
  const int64_t copyAt = modifiedNs(place);
  const int64_t photoAt = modifiedNs(p.path);
  if (copyAt >= 0 && copyAt >= photoAt) return place;
  if (photoAt < 0) return copyAt >= 0 ? place : "";
  if (!ties_.makeCopy) return "";
  auto made = ties_.makeCopy(folder, p, size);
  return made ? *made : "";
}

// Lists what the album should have online. The step sets the sending order: 0 for records, 1 for
// small copies, 2 for the photos themselves.
std::vector<syncFile> syncer::albumFiles(const projects::Project& p) {
  std::vector<syncFile> out;
  const std::string prefix = prefixOf(p.id);
  // This record is built in memory and has no local path. Its stamp leaves out openedAt, while the
  // text sent still holds it.
  syncFile record{.path = prefix + "album.json", .data = core::json::to_text(p),
                  .stamp = detailsStamp(p), .album = p.name, .step = 0, .id = p.id};
  record.size = static_cast<int64_t>(record.data.size());
  out.push_back(std::move(record));
  // Adds nothing when the local file is missing or isn't a regular file, so the list holds just
  // what could be read at this moment.
  auto onDisk = [&](std::string path, std::string local, int step) {
    if (auto facts = factsOf(local)) {
      out.push_back(syncFile{.path = std::move(path), .local = std::move(local), .size = facts->size,
                             .stamp = facts->stamp, .album = p.name, .step = step, .id = p.id});
    }
  };
  if (!p.folder.empty()) {
    onDisk(prefix + "design.json", (fs::path(ties_.data) / "albums" / (p.id + ".json")).string(), 0);
    if (ties_.shootFile) onDisk(prefix + "shoot.json", ties_.shootFile(p.folder), 0);
  }
  for (const auto& photo : shootForSync(p.folder)) {
    const std::string name = baseName(photo.path);
    if (name.empty()) continue;
    for (int size : kCopySizes) {
      const std::string copy = smallCopy(p.folder, photo, size);
      // The photo's own extension stays in the name: a.png becomes "copies/360/a.png.jpg".
      // pruneRemovedPhotos depends on this form when it takes the last four characters off again.
      if (!copy.empty()) onDisk(fmt::format("{}copies/{}/{}.jpg", prefix, size, name), copy, 1);
    }
    onDisk(prefix + "photos/" + name, photo.path, 2);
  }
  return out;
}

// Sorts by step across the albums, so the records of every album go before any copy, and the
// copies before any photo. Within a step the library's order is kept.
std::vector<syncFile> syncer::syncFiles(const std::string& mode) {
  std::vector<syncFile> steps[3];
  auto lib = ties_.library ? ties_.library() : nullptr;
  if (!lib) return {};
  for (const auto& p : lib->All()) {
    if (!syncs(p, mode)) continue;
    for (auto& f : albumFiles(p)) steps[f.step].push_back(std::move(f));
  }
  std::vector<syncFile> out;
  for (auto& step : steps) {
    for (auto& f : step) out.push_back(std::move(f));
  }
  return out;
}

// Asks the library again before a batch goes, since an album can be switched off or removed while
// a long pass runs. The answer is kept per album, so a batch from one album needs a single lookup.
std::vector<syncFile> syncer::stillKept(const std::vector<syncFile>& files, const std::string& mode) {
  std::vector<syncFile> out;
  auto lib = ties_.library();
  std::map<std::string, bool> keeps;
  for (const auto& f : files) {
    auto it = keeps.find(f.id);
    if (it == keeps.end()) {
      auto p = lib->Get(f.id);
      it = keeps.emplace(f.id, p && (p->sync == "on" || (mode != ModeOff && p->sync != "off"))).first;
    }
    if (it->second) out.push_back(f);
  }
  return out;
}

// The sent entries are dropped before the call, so if the album is switched on again its files
// count as unsent. Without a token or a service address neither step is done.
void syncer::forgetOnline(const std::string& token, const std::string& id) {
  if (token.empty() || ties_.online().base.empty()) return;
  const std::string prefix = prefixOf(id);
  changeSyncSent([&](std::map<std::string, std::string>& sent) {
    std::erase_if(sent, [&](const auto& e) { return e.first.starts_with(prefix); });
  });
  core::json::Value body = {{"album", id}};
  (void)call("POST", "/v1/cloud/forget", token, &body, nullptr);  // the service's answer changes nothing here
}

void syncer::forgetSwitchedOff(const std::string& token, const cloudList& online) {
  for (const auto& p : ties_.library()->All()) {
    // The look at the online list keeps the request from being repeated in each pass once nothing
    // of the album is left there. Albums with photosOnline set are left alone.
    if (p.sync == "off" && !p.photosOnline && hasPrefix(online, prefixOf(p.id))) forgetOnline(token, p.id);
  }
}

// Albums reported as removed online are switched off here as well. This has to come before the
// file list is built, or the same pass would send them up again.
void syncer::switchOffRemoved(const std::vector<std::string>& removed) {
  auto lib = ties_.library();
  for (const auto& id : removed) {
    auto p = lib->Get(id);
    if (!p || p->sync == "off" || p->photosOnline) continue;
    (void)lib->Update(id, [](projects::Project& rec) { rec.sync = "off"; });  // tried again next pass
    const std::string prefix = prefixOf(id);
    changeSyncSent([&](std::map<std::string, std::string>& sent) {
      std::erase_if(sent, [&](const auto& e) { return e.first.starts_with(prefix); });
    });
  }
}

// Several guards keep photos from being dropped by mistake: the album's folder must be there,
// which it isn't when its drive is unplugged, the shoot must list at least one photo, and not too
// many of the online photos may be missing from it.
void syncer::pruneRemovedPhotos(const std::string& token, cloudList& online, const std::string& mode) {
  std::vector<std::string> candidates;
  for (const auto& p : ties_.library()->All()) {
    if (!syncs(p, mode) || p.photosOnline || !isFolder(p.folder)) continue;
    const auto photos = shootForSync(p.folder);
    if (photos.empty()) continue;
    std::set<std::string> names;
    for (const auto& ph : photos) names.insert(baseName(ph.path));
    const std::string prefix = prefixOf(p.id);
    std::vector<std::string> mine;
    int64_t onlinePhotos = 0, photoCandidates = 0;
    for (auto it = online.lower_bound(prefix); it != online.end() && it->first.starts_with(prefix); ++it) {
      const std::string rest = it->first.substr(prefix.size());
      std::string name;
      if (rest.starts_with("photos/")) {
        name = rest.substr(7);
        ++onlinePhotos;
      } else if (rest.starts_with("copies/")) {
        // Undoes the naming used for sending: "copies/360/a.png.jpg" gives "a.png", which can be
        // compared with the photo names.
        name = baseName(rest);
        if (name.ends_with(".jpg")) name.resize(name.size() - 4);
      } else {
        // Records aren't photos or copies and are left out of pruning.
        continue;
      }
      if (names.contains(name)) continue;
      mine.push_back(it->first);
      if (it->first.find("/photos/") != std::string::npos) ++photoCandidates;
    }
    // Prunes when at most half of the online photos would go. With 10 online, 5 missing ones are
    // pruned, but with 6 the test is 10 against 12 and the whole album is left as it is. Copies
    // don't count in this sum, and an album with just copies online is pruned freely.
    if (onlinePhotos == 0 || onlinePhotos >= 2 * photoCandidates) candidates.insert(candidates.end(), mine.begin(), mine.end());
  }
  std::vector<std::string> pruned;
  bool failed = false;
  for (size_t from = 0; from < candidates.size(); from += kPruneSlice) {
    std::vector<std::string> slice(candidates.begin() + static_cast<std::ptrdiff_t>(from),
                                   candidates.begin() + static_cast<std::ptrdiff_t>(std::min(candidates.size(), from + kPruneSlice)));
    core::json::Value body = {{"paths", slice}};
    if (!call("POST", "/v1/cloud/prune", token, &body, nullptr)) {
      failed = true;
      break;
    }
    for (const auto& path : slice) {
      // The caller's list is kept in step, so the rest of the pass doesn't count these files as
      // online.
      online.erase(path);
      pruned.push_back(path);
    }
  }
  // After a failed slice the sent entries stay, even for slices that went through. An entry alone
  // doesn't make a file count as sent, because pass also wants it in the online list.
  if (!pruned.empty() && !failed) {
    changeSyncSent([&](std::map<std::string, std::string>& sent) {
      for (const auto& path : pruned) sent.erase(path);
    });
  }
}

// The count rises after each pass, however it ended, and not until its status has been set.
bool syncer::syncRound() {
  const bool well = pass();
  std::lock_guard lock(mu_);
  ++passes_;
  return well;
}

// The order matters: removals and switched-off albums are dealt with first, then the file list is
// built from what remains, then the differences are sent. The result tells turn how long to pause.
bool syncer::pass() {
  const appView app = ties_.app();
  if (app.token.empty()) {
    set([](syncStatus& s) {
      s.state = "signedOut";
      s.message = kSignInMessage;
    });
    return true;
  }
  const std::string& token = app.token;
  core::json::Value listing;
  if (auto st = call("GET", "/v1/cloud", token, nullptr, &listing); !st) return syncStopped(st.error());
  if (!listing.is_object()) return syncStopped(online::onlineError{0, core::Error("the online file list couldn't be read")});
  cloudList online;
  if (const auto* files = core::json::find(listing, "files"); files && files->is_array()) {
    for (const auto& v : *files) {
      auto f = cloudFileFrom(v);
      // One unreadable entry stops the pass, because skipping it would make that file look absent
      // online and have it sent again.
      if (!f) return syncStopped(online::onlineError{0, core::Error("the online file list couldn't be read: " + f.error().message())});
      online[f->path] = *f;
    }
  }
  std::vector<std::string> removed;
  if (const auto* r = core::json::find(listing, "removed"); r && r->is_array()) {
    for (const auto& id : *r) {
      if (id.is_string()) removed.push_back(id.get<std::string>());
    }
  }
  const int64_t used = listing.value("used", int64_t{0}), limit = listing.value("limit", int64_t{0});

  forgetSwitchedOff(token, online);
  switchOffRemoved(removed);
  pruneRemovedPhotos(token, online, app.mode);

  const std::vector<syncFile> files = syncFiles(app.mode);
  // The record files are judged first: a judgment may note a copy as sent, which the sent record
  // read after it shows.
  std::set<std::string> givesWay;
  for (const auto& f : files) {
    // A record for which ourSideGoes says no is neither sent nor counted as pending. Without that
    // callback our side goes.
    if (f.step == 0 && ties_.ourSideGoes && !ties_.ourSideGoes(token, online, f)) givesWay.insert(f.path);
  }
  auto sent = readSyncSent();
  std::vector<syncFile> sendList;
  std::map<std::string, bool> pending;
  int64_t total = 0;
  const auto at = Clock::now();
  for (const auto& f : files) {
    if (givesWay.contains(f.path)) continue;
    auto there = online.find(f.path);
    auto stamp = sent.find(f.path);
    // A file is skipped when it is online, has the same size there and still carries the stamp
    // noted when it was sent. If one of these fails, it goes again.
    if (there != online.end() && there->second.size == f.size && stamp != sent.end() && stamp->second == f.stamp) continue;
    // Marked before the back-off check, so a file that is waiting still counts as left and can
    // show its album as stuck, though it isn't in this pass's list or total.
    pending[f.path] = true;
    if (isBad(f.path, at)) continue;
    sendList.push_back(f);
    total += f.size;
  }
  // Sets the byte counts before sending starts, so sentBytes has something to count down from.
  // Whether the space is full isn't known yet.
  setAlbums(albumHealth(files, pending, online, false));

  sent = readSyncSent();
  set([&](syncStatus& s) {
    s.state = "syncing";
    s.done = 0;
    s.total = total;
    s.used = used;
    s.limit = limit;
    s.message.clear();
  });

  bool full = false;
  for (size_t from = 0; from < sendList.size(); from += kBatch) {
    // The mode is read again for each batch, so switching off in the middle of a pass takes effect
    // at the next batch.
    const std::string mode = ties_.app().mode;
    if (mode == ModeOff && ownOnline() == 0) return true;
    std::vector<syncFile> slice(sendList.begin() + static_cast<std::ptrdiff_t>(from),
                                sendList.begin() + static_cast<std::ptrdiff_t>(std::min(sendList.size(), from + kBatch)));
    slice = stillKept(slice, mode);
    if (slice.empty()) continue;
    auto end = syncBatch(token, slice, sent);
    // Once set it stays set. A full space doesn't end the loop, so later batches are still tried,
    // while a failed batch ends the pass.
    full = full || end.full;
    if (end.failed) return syncStopped(*end.failed);
  }

  // Taken after the batches, so failures of this pass are in the message. The lambda below takes
  // copies because structured bindings can't portably be captured by reference before C++20.
  auto [names, count] = stuck(Clock::now());
  refreshHealth(token, files, full);
  set([&, names = names, count = count](syncStatus& s) {
    s.album.clear();
    s.stuck = count;
    // A full space leaves syncedAt at its earlier time. Files that are merely stuck don't: the
    // pass counts as done, and the message names them.
    if (full) {
      s.state = "full";
      s.message = kFullMessage;
    } else {
      s.state = "done";
      s.syncedAt = core::Time::now();
      s.message = stuckMessage(names, count);
    }
  });
  return true;
}

}  // namespace cloudsync

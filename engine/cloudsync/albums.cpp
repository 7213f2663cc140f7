// Albums kept online and missing here: listing them, taking them back into the library as albums
// whose photos stay online, and bringing down what each needs to be opened (its design, its shoot
// memory and the small copies of its photos).
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "atomicfile/atomicfile.h"
#include "cloudsync/cloudsync.h"
#include "core/format.h"
#include "safego/safego.h"

namespace cloudsync {

namespace fs = std::filesystem;

namespace {

constexpr int kCopySizes[] = {360, 1600};
constexpr const char* kNotStoredOnline = "This album isn't stored online.";
constexpr const char* kDetailsUnloaded = "This album's details couldn't be loaded.";
constexpr const char* kNoPicturesFolder = "this computer has no Pictures folder to keep the album in";

// The closing slash keeps album "ab" from also matching the files of album "abc".
std::string prefixOf(const std::string& id) { return "albums/" + id + "/"; }

// A path that can't be looked up counts as missing instead of throwing.
bool exists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::exists(path, ec);
}

// Gives -1 for a file that can't be looked up, which cloudDetails takes as a reason to fetch.
// Otherwise 5 s and 20 ns become 5000000020, the same scale as nsOf, so the two can be compared.
int64_t modifiedNs(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return -1;
  return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

int64_t nsOf(const core::Time& t) { return t.unix_sec * 1000000000 + t.nsec; }

std::string baseName(const std::string& path) { return fs::path(path).filename().string(); }

}  // namespace

// An album with a switch of its own, even "off", comes back as "on". Any other value is kept,
// unless the general mode is ModeOff, which also gives "on".
std::string restoredSwitch(const std::string& sync, const std::string& mode) {
  if (sync == "off" || sync == "on") return "on";
  return mode == ModeOff ? "on" : sync;
}

// Accepts a single path component only: "a/b" and ".." are refused, and so is a name with a NUL,
// at which system calls would cut the path short.
bool plainName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

core::Error albumCloudOpenError(std::string_view action, const online::onlineError& e) {
  if (e.status == 401) return core::Error("Your session has expired. Log in again.");
  if (e.status == 403) return core::Error("This album belongs to another account.");
  // A status of 0 with some other error falls through to the general message below.
  if (e.status == 0 && e.err.is(online::ErrNoInternet)) return online::ErrNoInternet;
  return core::Error(fmt::format("Tessavine couldn't {}: {}", action, e.message()));
}

// bringMu_ guards only the map. The caller locks the returned mutex after bringMu_ is released, so
// a long download of one album doesn't hold up the others or the progress report.
std::shared_ptr<std::mutex> syncer::albumLock(const std::string& id) {
  std::lock_guard lock(bringMu_);
  auto& m = albumLocks_[id];
  if (!m) m = std::make_shared<std::mutex>();
  return m;
}

// Groups the listing by album and returns the ids the library doesn't have, the most recently
// changed first.
std::vector<std::string> syncer::cloudOnly(const cloudList& online) {
  std::map<std::string, core::Time> latest;
  for (const auto& [path, f] : online) {
    std::string_view rest = path;
    // "albums/a1/copies/360/x.jpg" leaves "a1/copies/360/x.jpg", so the id is "a1". An entry with
    // nothing after its first slash names no file and is skipped.
    if (rest.starts_with("albums/")) rest.remove_prefix(7);
    const size_t slash = rest.find('/');
    if (slash == std::string_view::npos || slash + 1 == rest.size()) continue;
    const std::string id(rest.substr(0, slash));
    // The album's time is that of its newest file, whichever file that is.
    auto [it, fresh] = latest.emplace(id, f.at);
    if (!fresh && f.at.after(it->second)) it->second = f.at;
  }
  auto lib = ties_.library();
  std::vector<std::pair<core::Time, std::string>> kept;
  for (const auto& [id, at] : latest) {
    // An id that could name somewhere else on this computer is passed over.
    if (!projects::validID(id)) continue;
    // Without both files the album couldn't be taken back: one holds its record, the other its
    // photo list.
    if (!online.contains(prefixOf(id) + "album.json") || !online.contains(prefixOf(id) + "shoot.json")) continue;
    if (lib->Get(id)) continue;
    kept.emplace_back(at, id);
  }
  // The map hands out ids in order and the sort is stable, so albums with equal times stay sorted
  // by id.
  std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first.after(b.first); });
  std::vector<std::string> out;
  for (auto& [at, id] : kept) out.push_back(std::move(id));
  return out;
}

std::vector<std::string> syncer::waitingIDs(const cloudList& online) {
  auto ids = cloudOnly(online);
  std::lock_guard lock(bringMu_);
  std::erase_if(ids, [&](const std::string& id) { return restoreSkipped_.contains(id); });
  return ids;
}

// Asks the service for names and sizes of the given albums, in the order it answers. Nothing comes
// back if the call fails or the reply has no list, and cloudAlbums then reports the count alone.
std::optional<core::json::Value> syncer::waitingAlbums(const std::string& token, const std::vector<std::string>& ids) {
  online::Caller c = ties_.online();
  online::Client quick = c.ordinary;
  // The shorter limit is set on a copy, so other calls through the ordinary client keep theirs.
  quick.limit = std::chrono::seconds(4);
  core::json::Value reply;
  if (!c.callOnlineVia(quick, "GET", "/v1/cloud/albums", token, nullptr, &reply)) return std::nullopt;
  const core::json::Value* albums = reply.is_object() ? core::json::find(reply, "albums") : nullptr;
  if (albums == nullptr || !albums->is_array()) return std::nullopt;
  core::json::Value out = core::json::Value::array();
  for (const auto& a : *albums) {
    if (!a.is_object() || !a.contains("id") || !a["id"].is_string()) continue;
    if (std::find(ids.begin(), ids.end(), a["id"].get<std::string>()) == ids.end()) continue;
    core::json::Value v = core::json::Value::object();
    v["id"] = a["id"];
    v["name"] = a.value("name", "");
    if (std::string client = a.value("client", ""); !client.empty()) v["client"] = client;
    v["photos"] = a.value("photos", int64_t{0});
    v["size"] = a.value("size", int64_t{0});
    out.push_back(std::move(v));
  }
  return out;
}

// An album with online photos counts as unfinished until its shoot file exists. If no shootFile
// function is tied in, every such album that isn't deleted counts.
std::vector<projects::Project> syncer::unfinished() {
  std::vector<projects::Project> out;
  auto lib = ties_.library ? ties_.library() : nullptr;
  if (!lib) return out;
  for (auto& p : lib->All()) {
    if (!p.deletedAt.is_zero() || !p.photosOnline) continue;
    if (ties_.shootFile && exists(ties_.shootFile(p.folder))) continue;
    out.push_back(std::move(p));
  }
  return out;
}

// The token is handed out even on failure. No login, no service address and a failed listing all
// give the same kNotReached.
core::Result<cloudList> syncer::reachOnline(std::string* token) {
  const appView app = ties_.app();
  if (token != nullptr) *token = app.token;
  if (app.token.empty() || ties_.online().base.empty()) return core::fail(kNotReached);
  auto online = cloudFiles(app.token);
  if (!online) return core::fail(kNotReached);
  return online;
}

// Reports how the restore stands, and also keeps it going: finding unfinished albums starts a
// pass. An album is counted as coming or as waiting, not both.
core::json::Value syncer::cloudAlbums() {
  std::set<std::string> coming;
  {
    std::lock_guard lock(bringMu_);
    coming = arriving_;
  }
  int64_t waiting = 0;
  bool reached = false;
  // Stays null when no details were loaded. `reached` tells a true count of 0 waiting from one
  // that couldn't be found out.
  core::json::Value albums = nullptr;
  std::string token;
  if (auto online = reachOnline(&token)) {
    reached = true;
    const auto open = unfinished();
    for (const auto& p : open) coming.insert(p.id);
    std::vector<std::string> ids;
    for (auto& id : waitingIDs(*online)) {
      if (!coming.contains(id)) ids.push_back(std::move(id));
    }
    waiting = static_cast<int64_t>(ids.size());
    if (!open.empty()) startBringing(false);
    // The details cost another request, so they are asked for only while nothing is on its way.
    if (waiting > 0 && coming.empty()) {
      if (auto details = waitingAlbums(token, ids)) albums = std::move(*details);
    }
  }
  if (coming.empty() && waiting == 0) restoreTotal_ = 0;
  core::json::Value v = core::json::Value::object();
  v["coming"] = static_cast<int64_t>(coming.size());
  v["waiting"] = waiting;
  v["total"] = restoreTotal_.load();
  v["albums"] = std::move(albums);
  v["reached"] = reached;
  std::shared_ptr<restoreStep> step;
  {
    std::lock_guard lock(bringMu_);
    // The pointer is copied under the lock. The step then stays alive for the reads below even if
    // bringRound moves on to the next album.
    step = step_;
  }
  if (step && !coming.empty()) {
    v["album"] = step->name;
    v["done"] = step->done.load();
    v["files"] = step->files.load();
  }
  return v;
}

// Takes the chosen albums, or all waiting ones when `ids` is empty, and remembers the others as
// skipped. With a, b and c waiting, `ids` holding b and one album unfinished, a and c are skipped
// and the count is 2.
int64_t syncer::restoreCloudAlbums(const cloudList& online, const std::vector<std::string>& ids) {
  int64_t count = static_cast<int64_t>(unfinished().size());
  // waitingIDs locks bringMu_ itself, so it has to run before the block that holds it.
  const auto waiting = waitingIDs(online);
  {
    std::lock_guard lock(bringMu_);
    for (const auto& id : waiting) {
      if (ids.empty() || std::find(ids.begin(), ids.end(), id) != ids.end()) {
        arriving_.insert(id);
        ++count;
      } else {
        restoreSkipped_.insert(id);
      }
    }
  }
  restoreTotal_ = count;
  startBringing(true);
  return count;
}

// Runs work in the background and counts it in the gate. The count rises before the start, so
// waitForBringing can't miss a task that hasn't begun yet.
void syncer::go(std::string name, std::function<void()> work) {
  {
    std::lock_guard lock(gate_->mu);
    if (gate_->closing) return;
    ++gate_->tasks;
  }
  safego::Go(std::move(name), [g = gate_, work = std::move(work)] {
    // The destructor lowers the count however the work ends. The task shares ownership of the
    // gate, so the gate still exists at that moment.
    struct leave {
      std::shared_ptr<gate> g;
      ~leave() {
        std::lock_guard lock(g->mu);
        --g->tasks;
        g->cv.notify_all();
      }
    } left{g};
    work();
  });
}

void syncer::startBringing(bool asked) {
  go("cloud albums", [this, asked] { bringCloudAlbums(asked); });
}

// The local record of sent files is cleared before this returns; only the call to the service
// happens later.
void syncer::forgetOnlineLater(const std::string& token, const std::string& id) {
  if (token.empty() || ties_.online().base.empty()) return;
  const std::string prefix = prefixOf(id);
  changeSyncSent([&](std::map<std::string, std::string>& sent) {
    std::erase_if(sent, [&](const auto& e) { return e.first.starts_with(prefix); });
  });
  go("forget online", [this, token, id] {
    core::json::Value body = {{"album", id}};
    (void)call("POST", "/v1/cloud/forget", token, &body, nullptr);  // the service's answer changes nothing here
  });
}

// New tasks can still enter after this returns unless gate_->closing was set first.
void syncer::waitForBringing() {
  std::unique_lock lock(gate_->mu);
  gate_->cv.wait(lock, [&] { return gate_->tasks == 0; });
}

// One pass runs at a time. A caller that finds one running leaves its request in restoreAsked_ and
// returns at once.
void syncer::bringCloudAlbums(bool asked) {
  if (asked) restoreAsked_ = true;
  if (bringing_.exchange(true)) return;  // the running pass takes the request
  ++bringPasses_;
  for (;;) {
    bringRound();
    // The flag is released before the request is looked at. A request arriving during the round is
    // seen on the next line, and one arriving later finds the flag free and runs itself. If both
    // happen, the exchange lets just one go on.
    bringing_ = false;
    if (!restoreAsked_.load() || bringing_.exchange(true)) return;
  }
}

// After a restore that couldn't reach the service, albums not yet in the library stop counting as
// coming, so they can be offered again.
void syncer::forgetArriving() {
  auto lib = ties_.library();
  std::lock_guard lock(bringMu_);
  std::erase_if(arriving_, [&](const std::string& id) { return !lib->Get(id); });
}

void syncer::bringRound() {
  ++bringRounds_;
  // Cleared at the start, so a request made during this round stays set and leads to another one.
  const bool asked = restoreAsked_.exchange(false);
  std::string token;
  auto online = reachOnline(&token);
  if (!online) {
    if (asked) forgetArriving();
    return;
  }
  // Only a requested round adds albums to the library. It does so before unfinished() is read, so
  // the new ones are brought down in this same round.
  if (asked) shelveCloudAlbums(token, *online, ties_.app().mode);
  for (const auto& p : unfinished()) {
    // Each album gets a new step, filled in before it is shared, so its progress never shows under
    // another album's name.
    auto step = std::make_shared<restoreStep>();
    step->name = p.name;
    {
      std::lock_guard lock(bringMu_);
      arriving_.insert(p.id);
      step_ = step;
    }
    // A design already on this computer is kept and not replaced by the online one.
    const bool design = !exists((fs::path(ties_.data) / "albums" / (p.id + ".json")).string());
    // A failed bring-down leaves the album unfinished: a later round takes it again.
    (void)bringDown(token, design, [step](int64_t done, int64_t files) {
      step->done = done;
      step->files = files;
    }, p);
    std::lock_guard lock(bringMu_);
    arriving_.erase(p.id);
  }
  std::lock_guard lock(bringMu_);
  step_.reset();
}

// Adds each waiting album to the library, with its photos marked as online. An album that fails on
// the way loses its arriving mark and the loop goes on with the next.
void syncer::shelveCloudAlbums(const std::string& token, const cloudList& online, const std::string& mode) {
  auto lib = ties_.library();
  auto drop = [&](const std::string& id) {
    std::lock_guard lock(bringMu_);
    arriving_.erase(id);
  };
  for (const auto& id : waitingIDs(online)) {
    auto rec = cloudDetails(token, online, id);
    if (!rec || !rec->deletedAt.is_zero()) {
      drop(id);
      continue;
    }
    auto folder = cloudFolderFor(*rec);
    if (!folder) {
      drop(id);
      continue;
    }
    rec->folder = *folder;
    // This mark is what makes unfinished() pick the album up for the bring-down.
    rec->photosOnline = true;
    // The stored path may point into another computer's folder, so only the file name is kept and
    // placed in the new folder.
    if (!rec->coverPath.empty()) rec->coverPath = (fs::path(*folder) / baseName(rec->coverPath)).string();
    rec->sync = restoredSwitch(rec->sync, mode);
    {
      std::lock_guard lock(bringMu_);
      arriving_.insert(id);
    }
    if (!lib->Add(*rec)) {
      drop(id);
      continue;
    }
    // Fetched ahead of the rest, so the album can show its cover while earlier ones are still
    // being brought down.
    fetchCover(token, online, *rec);
  }
}

// Reads the album's record from a local copy and downloads it only if that copy is missing or
// older than the online file. A copy from second 100 is replaced by one from second 120; equal
// times keep it.
core::Result<projects::Project> syncer::cloudDetails(const std::string& token, const cloudList& online,
                                                     const std::string& id) {
  // Checked first, because the id becomes part of a local file name below.
  if (!projects::validID(id)) return core::fail(kDetailsUnloaded);
  const std::string path = prefixOf(id) + "album.json";
  auto there = online.find(path);
  if (there == online.end()) return core::fail(kNotStoredOnline);
  const std::string local = (fs::path(ties_.data) / "cloud" / (id + ".json")).string();
  const int64_t at = modifiedNs(local);
  if (at < 0 || at < nsOf(there->second.at)) {
    if (auto st = fetchFromCloud(token, {{path, local}}, nullptr, nullptr); !st) return core::fail(st.error());
  }
  auto text = atomicfile::ReadWhole(local);
  if (!text) return core::fail(core::errorf("{} couldn't be read", baseName(local)));
  auto v = core::json::parse(*text);
  if (!v) return core::fail(v.error());
  auto rec = projects::projectFromJSON(*v);
  if (!rec) return core::fail(rec.error());
  // The record must carry the id it was asked for, or one album's file could bring in another
  // album's record.
  if (rec->id != id) return core::fail(kDetailsUnloaded);
  return rec;
}

core::Result<std::string> syncer::cloudFolderFor(const projects::Project& p) {
  const std::string home = ties_.cloudHome ? ties_.cloudHome() : std::string();
  if (home.empty()) return core::fail(kNoPicturesFolder);
  const std::string name = ties_.safeName ? ties_.safeName(p.name) : p.name;
  // Six characters of the id tell albums of the same name apart: "Summer" with id 3f9a1c77 becomes
  // "Summer 3f9a1c". A name like "a/b" would give a folder whose parent isn't `home`, which the
  // check below refuses.
  const std::string folder = (fs::path(home) / (name + " " + p.id.substr(0, 6))).string();
  // A name that would lead out of the albums' folder is never used.
  if (!plainName(baseName(folder)) || fs::path(folder).parent_path() != fs::path(home)) {
    return core::fail(core::errorf("{} can't name a folder", name));
  }
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return core::fail(core::errorf("{}: {}", folder, ec.message()));
  fs::permissions(folder, fs::perms(0755), ec);
  return folder;
}

// The copy's name keeps the photo's own ending, so IMG_1.png is looked for as IMG_1.png.jpg.
void syncer::fetchCover(const std::string& token, const cloudList& online, const projects::Project& p) {
  if (p.coverPath.empty() || !ties_.copyPlace) return;
  const std::string name = baseName(p.coverPath);
  if (!plainName(name)) return;
  const std::string path = fmt::format("{}copies/360/{}.jpg", prefixOf(p.id), name);
  if (!online.contains(path)) return;
  const std::string place = ties_.copyPlace(p.folder, p.coverPath, 360);
  if (exists(place)) return;
  (void)fetchFromCloud(token, {{path, place}}, nullptr, nullptr);  // the cover waits for the bring-down
}

// Works in three steps: the design and shoot files, taking the shoot into the album's folder, then
// the small copies of the photos it lists. What is already here isn't fetched again, so a repeated
// call resumes the work.
core::Status syncer::bringDown(const std::string& token, bool fetchDesign,
                               const std::function<void(int64_t, int64_t)>& progress, const projects::Project& p) {
  if (!projects::validID(p.id)) return core::fail(kDetailsUnloaded);
  // Held to the end, so two bring-downs of one album can't write the same files at once. `held`
  // comes before the guard because the mutex must outlive it.
  auto held = albumLock(p.id);
  std::lock_guard lock(*held);
  online::onlineError failed;
  auto online = cloudFiles(token, &failed);
  if (!online) return core::fail(albumCloudOpenError("list your album files", failed));
  const std::string prefix = prefixOf(p.id);
  std::map<std::string, std::string> wanted;
  if (fetchDesign && online->contains(prefix + "design.json")) {
    wanted[prefix + "design.json"] = (fs::path(ties_.data) / "albums" / (p.id + ".json")).string();
  }
  const bool needShoot = !(ties_.readShoot && ties_.readShoot(p.folder));
  const std::string downloaded = (fs::path(ties_.data) / "cloud" / (p.id + "-shoot.json")).string();
  // Wanted without a look at the listing, since the album can't be opened without it. The design
  // is optional and is asked for only if listed.
  if (needShoot) wanted[prefix + "shoot.json"] = downloaded;
  if (!wanted.empty()) {
    if (auto st = fetchFromCloud(token, wanted, nullptr, nullptr, &failed); !st) {
      return core::fail(albumCloudOpenError("download your album design", failed));
    }
  }
  if (needShoot) {
    if (!exists(downloaded) || !ties_.takeShoot) return core::fail(kPhotoDetailsMessage);
    auto taken = ties_.takeShoot(p.folder, downloaded);
    std::error_code ec;
    // Removed whether or not it was taken, so a later try can't pick up an old download.
    fs::remove(downloaded, ec);
    if (!taken) return taken;
  }
  wanted.clear();
  // Read again, since the photo list may have arrived only with the shoot just taken.
  auto photos = ties_.readShoot ? ties_.readShoot(p.folder) : std::nullopt;
  if (photos && ties_.copyPlace) {
    for (const auto& photo : *photos) {
      const std::string name = baseName(photo.path);
      if (!plainName(name)) continue;
      // Three photos in two sizes make up to 6 files; if one is already here, 5 are fetched.
      for (int size : kCopySizes) {
        const std::string path = fmt::format("{}copies/{}/{}.jpg", prefix, size, name);
        if (!online->contains(path)) continue;
        const std::string place = ties_.copyPlace(p.folder, photo.path, size);
        if (!exists(place)) wanted[path] = place;
      }
    }
  }
  if (!wanted.empty()) {
    // Only this fetch reports progress, so the numbers shown count the photo copies and not the
    // design or shoot.
    if (auto st = fetchFromCloud(token, wanted, nullptr, progress, &failed); !st) {
      return core::fail(albumCloudOpenError("download the album's photo previews", failed));
    }
  }
  return {};
}

}  // namespace cloudsync

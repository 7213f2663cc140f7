// Two computers on one album: what each online record file looked like when this computer last
// saw it (sync-seen.json), and who gives way when the other computer wrote it since.
#include <ctime>
#include <filesystem>

#include "atomicfile/atomicfile.h"
#include "cloudsync/cloudsync.h"
#include "core/format.h"
#include "core/ids.h"

namespace cloudsync {

namespace fs = std::filesystem;

namespace {

constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// "7 Mar": the day without a leading zero and the month's English abbreviation, in local time.
std::string dayAndMonth(const core::Time& t) {
  std::time_t secs = static_cast<std::time_t>(t.unix_sec);
  std::tm local{};
  ::localtime_r(&secs, &local);
  return std::to_string(local.tm_mday) + " " + kMonths[local.tm_mon];
}

std::string designPath(const std::string& data, const std::string& id) {
  return (fs::path(data) / "albums" / (id + ".json")).string();
}

std::string putRecordPath(const std::string& data) { return (fs::path(data) / "sync-put.json").string(); }

}  // namespace

bool twoSided(const std::string& path) { return path.ends_with("/design.json") || path.ends_with("/album.json"); }

std::map<std::string, std::string> syncer::readSyncSeen() {
  std::map<std::string, std::string> out;
  auto text = atomicfile::ReadWhole((fs::path(ties_.data) / "sync-seen.json").string());
  if (!text) return out;
  auto v = core::json::parse(*text);
  if (!v || !v->is_object()) return out;
  for (const auto& [path, at] : v->items()) {
    if (at.is_string()) out[path] = at.get<std::string>();
  }
  return out;
}

void syncer::noteSeen(const std::vector<cloudFile>& files) {
  if (files.empty()) return;
  std::lock_guard lock(seenMu_);
  auto seen = readSyncSeen();
  for (const auto& f : files) seen[f.path] = core::format_rfc3339(f.at);
  core::json::Value v = core::json::Value::object();
  for (const auto& [path, at] : seen) v[path] = at;
  // A record not written only costs a question answered again.
  (void)atomicfile::Write((fs::path(ties_.data) / "sync-seen.json").string(), core::json::dump(v), 0600, 0700);
}

void syncer::noteSeenOnline(const std::string& token, const std::vector<std::string>& paths) {
  if (paths.empty()) return;
  auto online = cloudFiles(token);
  if (!online) return;
  std::vector<cloudFile> seen;
  for (const auto& p : paths) {
    if (auto f = online->find(p); f != online->end()) seen.push_back(f->second);
  }
  noteSeen(seen);
}

std::map<std::string, syncer::putNote> syncer::readSyncPut() {
  std::map<std::string, putNote> out;
  auto text = atomicfile::ReadWhole(putRecordPath(ties_.data));
  if (!text) return out;
  auto v = core::json::parse(*text);
  if (!v || !v->is_object()) return out;
  for (const auto& [path, note] : v->items()) {
    if (!note.is_object()) continue;
    out[path] = putNote{note.value("size", int64_t{-1}), note.value("digest", ""), note.value("stamp", "")};
  }
  return out;
}

void syncer::changeSyncPut(const std::function<void(std::map<std::string, putNote>&)>& change) {
  std::lock_guard lock(recordMu_);
  const auto before = readSyncPut();
  auto notes = before;
  change(notes);
  if (notes == before) return;
  core::json::Value v = core::json::Value::object();
  for (const auto& [path, note] : notes) v[path] = {{"size", note.size}, {"digest", note.digest}, {"stamp", note.stamp}};
  // A note not written costs what a lost confirmation cost without one: their copy kept aside.
  (void)atomicfile::Write(putRecordPath(ties_.data), core::json::dump(v), 0600, 0700);
}

syncer::upload syncer::whoseUpload(const std::string& token, const cloudFile& there) {
  const auto notes = readSyncPut();
  auto note = notes.find(there.path);
  if (note == notes.end()) return upload::theirs;
  const putNote mine = note->second;
  std::optional<std::string> bytes;
  if (mine.size == there.size) {
    core::json::Value body = core::json::Value::object();
    body["paths"] = std::vector<std::string>{there.path};
    core::json::Value reply;
    if (!call("POST", "/v1/cloud/fetch", token, &body, &reply)) return upload::unknown;
    std::string url;
    if (const auto* list = reply.is_object() ? core::json::find(reply, "addresses") : nullptr; list && list->is_array()) {
      for (const auto& a : *list) {
        if (a.is_object() && a.value("path", "") == there.path) url = a.value("url", "");
      }
    }
    if (url.empty()) return upload::unknown;
    // Fetched beside the records under a name of its own, read and removed.
    const std::string check = putRecordPath(ties_.data) + "." + core::random_hex(8);
    if (download(url, check)) bytes = atomicfile::ReadWhole(check);
    std::error_code ec;
    fs::remove(check, ec);
    if (!bytes) return upload::unknown;
  }
  // The note has answered its question, unless an upload since put a new one or one of this
  // path is under way: its confirmation may still be lost.
  changeSyncPut([&](std::map<std::string, putNote>& now) {
    if (putting_.contains(there.path)) return;
    if (auto n = now.find(there.path); n != now.end() && n->second == mine) now.erase(n);
  });
  if (!bytes || core::hex(core::sha256(*bytes)) != mine.digest) return upload::theirs;
  if (ties_.noteSeen) ties_.noteSeen({there});
  changeSyncSent([&](std::map<std::string, std::string>& sent) { sent[there.path] = mine.stamp; });
  return upload::ours;
}

bool syncer::ourSideGoes(const std::string& token, const cloudList& online, const syncFile& f) {
  if (!twoSided(f.path)) return true;
  const bool design = f.path.ends_with("/design.json");
  auto there = online.find(f.path);
  if (there == online.end()) return true;
  const auto seen = readSyncSeen();
  auto at = seen.find(f.path);
  if (at == seen.end()) return true;
  if (auto t = core::parse_rfc3339(at->second); t && t->same_instant(there->second.at)) return true;
  // A copy newer than the one last seen may still be this computer's own: an upload whose
  // confirmation was lost on the way back.
  switch (whoseUpload(token, there->second)) {
    case upload::ours: return true;
    case upload::unknown: return false;  // ours waits until the copy there can be told
    case upload::theirs: break;
  }
  // The other computer wrote it since this one last saw it.
  const auto sent = readSyncSent();
  auto stamp = sent.find(f.path);
  const bool oursChanged = stamp == sent.end() || stamp->second != f.stamp;
  if (!design) {
    if (oursChanged) return true;
    takeTheirDetails(token, f);
    return false;
  }
  if (!oursChanged) {
    // An album being designed here is not swapped under the photographer: the next pass asks again.
    if (ties_.albumOpen && ties_.albumOpen(f.id)) return false;
    takeTheirDesign(token, f);
    return false;
  }
  // Both changed: theirs survives as an album of its own. When that could not be kept, ours
  // waits, so that their only copy is not overwritten.
  return keepTheirDesign(token, f, core::Time::now());
}

void syncer::takeTheirDesign(const std::string& token, const syncFile& f) {
  if (!projects::validID(f.id)) return;
  const std::string mine = designPath(ties_.data, f.id);
  // The design before theirs is kept beside it; a copy that fails only loses that spare.
  if (!f.local.empty()) (void)atomicfile::Copy(f.local, mine + ".before-cloud", true, 0600);
  (void)fetchFromCloud(token, {{f.path, mine}}, nullptr, nullptr);
}

void syncer::takeTheirDetails(const std::string& token, const syncFile& f) {
  if (!projects::validID(f.id)) return;
  const std::string local = (fs::path(ties_.data) / "cloud" / (f.id + ".json")).string();
  if (!fetchFromCloud(token, {{f.path, local}}, nullptr, nullptr)) return;
  auto text = atomicfile::ReadWhole(local);
  if (!text) return;
  auto v = core::json::parse(*text);
  if (!v) return;
  auto theirs = projects::projectFromJSON(*v);
  if (!theirs || theirs->id != f.id) return;
  // The sent record now holds the fetched file's stamp, so the next pass sends ours (with their
  // name, client and status) once.
  (void)ties_.library()->Update(f.id, [&](projects::Project& p) {
    p.name = theirs->name;
    p.client = theirs->client;
    p.status = theirs->status;
  });
}

bool syncer::keepTheirDesign(const std::string& token, const syncFile& f, const core::Time& today) {
  auto lib = ties_.library();
  auto old = lib->Get(f.id);
  if (!old) return false;
  const std::string name = fmt::format("{} (other computer, {})", old->name, dayAndMonth(today));
  auto [made, created] = lib->Create(name, old->client, old->folder, old->sizeName);
  if (!created || !projects::validID(made.id)) return false;
  (void)lib->Update(made.id, [&](projects::Project& p) {
    p.kind = old->kind;
    p.borders = old->borders;
    p.frames = old->frames;
    p.perSpread = old->perSpread;
    p.use = old->use;
    p.choosing = old->choosing;
    p.story = old->story;
    p.status = old->status;
    p.spreads = old->spreads;
    p.photos = old->photos;
    p.coverPath = old->coverPath;
    p.coverId = old->coverId;
    p.photosOnline = old->photosOnline;
  });
  if (!fetchFromCloud(token, {{f.path, designPath(ties_.data, made.id)}}, nullptr, nullptr)) {
    (void)lib->Remove(made.id);
    return false;
  }
  set([&](syncStatus& s) { s.kept.push_back(name); });
  return true;
}

void syncer::takeNewerDesign(const projects::Project& p) {
  const appView app = ties_.app();
  if (app.token.empty() || ties_.online().base.empty()) return;
  if (!(p.sync == "on" || (p.sync != "off" && app.mode != ModeOff))) return;
  if (!projects::validID(p.id)) return;
  auto online = cloudFiles(app.token);
  if (!online) return;
  const std::string local = designPath(ties_.data, p.id);
  auto facts = factsOf(local);
  if (!facts) return;
  syncFile f{.path = "albums/" + p.id + "/design.json", .local = local, .size = facts->size,
             .stamp = facts->stamp, .album = p.name, .step = 0, .id = p.id};
  (void)ourSideGoes(app.token, *online, f);
}

}  // namespace cloudsync

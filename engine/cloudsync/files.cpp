// The online file list, fetching online files into local ones, the single download, file stamps
// and the record of sent files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "atomicfile/atomicfile.h"
#include "cloudsync/cloudsync.h"
#include "core/ids.h"

namespace cloudsync {

namespace fs = std::filesystem;

namespace {

// How many paths one fetch request asks for: 23 wanted files go out as three requests of 10, 10
// and 3.
constexpr size_t kFetchBatch = 10;

// Tells whether asking again could help. The listed refusals would come back the same, while every
// other status is worth another try, including 0, which stands for a failure that carries no
// answer from the service.
bool retried(const online::onlineError& e) {
  switch (e.status) {
    case 400:
    case 401:
    case 403:
    case 404:
    case 409: return false;
    default: return true;
  }
}

// Only an https address with a host is ever contacted.
bool secureAddress(const std::string& address) {
  // An address that originOf can't take apart gives no value and so counts as not secure.
  auto o = online::originOf(address);
  return o && o->scheme == "https" && !o->host.empty();
}

// The answer's own reason wins over the standard text for the status. With neither, the message
// ends at the number, without a trailing space.
std::string storageAnswered(const online::Answer& a) {
  std::string reason = a.reason.empty() ? std::string(online::statusText(a.status)) : a.reason;
  return "the online storage answered " + std::to_string(a.status) + (reason.empty() ? "" : " " + reason);
}

}  // namespace

// The first field that can't be read fails the whole record, so a caller doesn't get a half-filled
// one. An empty "at" is allowed and leaves the time at its default, but a time that doesn't parse
// is an error.
core::Result<cloudFile> cloudFileFrom(const core::json::Value& v) {
  if (!v.is_object()) return core::fail(core::json::wrong_kind("object", v));
  cloudFile f;
  if (auto st = core::json::get(v, "path", f.path); !st) return core::fail(st.error());
  if (auto st = core::json::get(v, "size", f.size); !st) return core::fail(st.error());
  std::string at;
  if (auto st = core::json::get(v, "at", at); !st) return core::fail(st.error());
  if (!at.empty()) {
    auto t = core::parse_rfc3339(at);
    if (!t) return core::fail(core::json::in_field("at", t.error()));
    f.at = *t;
  }
  return f;
}

// Stamps are compared for equality, so a change in either size or modification time makes a file
// count as changed. A size of 5 modified at 2 seconds gives "5 2000000000".
std::string stampOf(int64_t size, int64_t modifiedNs) { return std::to_string(size) + " " + std::to_string(modifiedNs); }

// Gives nothing for an empty path, a missing file or anything that isn't a regular file, such as a
// folder. stat follows links, so a link to a file yields the facts of the file it points to.
std::optional<fileFacts> factsOf(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  const int64_t ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return fileFacts{static_cast<int64_t>(st.st_size), stampOf(static_cast<int64_t>(st.st_size), ns)};
}

// The stamp is made from a copy with openedAt cleared, so opening an album doesn't change it. It
// joins the length of the text with a shortened SHA-1.
std::string detailsStamp(const projects::Project& p) {
  projects::Project without = p;
  without.openedAt = core::Time{};
  const std::string text = core::json::to_text(without);
  return std::to_string(text.size()) + core::hex(core::sha1(text).substr(0, 8));
}

// A missing, unreadable or malformed record reads as empty, which makes files look unsent rather
// than stopping the sync. It takes no lock, so a read that leads to a write belongs inside
// changeSyncSent.
std::map<std::string, std::string> syncer::readSyncSent() {
  std::map<std::string, std::string> out;
  auto text = atomicfile::ReadWhole((fs::path(ties_.data) / "sync-sent.json").string());
  if (!text) return out;
  auto v = core::json::parse(*text);
  if (!v || !v->is_object()) return out;
  for (const auto& [path, stamp] : v->items()) {
    if (stamp.is_string()) out[path] = stamp.get<std::string>();
  }
  return out;
}

// Replaces the whole record with the given map, so the caller must pass the entries to keep as
// well as the new ones.
void syncer::writeSyncSent(const std::map<std::string, std::string>& sent) {
  core::json::Value v = core::json::Value::object();
  for (const auto& [path, stamp] : sent) v[path] = stamp;
  // A record not written costs only files sent again.
  (void)atomicfile::Write((fs::path(ties_.data) / "sync-sent.json").string(), core::json::dump(v), 0600, 0700);
}

// The lock spans reading, changing and writing. Without it two threads could start from the same
// record, and the later write would drop the earlier one's entries.
void syncer::changeSyncSent(const std::function<void(std::map<std::string, std::string>&)>& change) {
  std::lock_guard lock(recordMu_);
  auto sent = readSyncSent();
  change(sent);
  writeSyncSent(sent);
}

online::OnlineStatus syncer::call(std::string_view method, std::string_view path, const std::string& token,
                                  const core::json::Value* body, core::json::Value* reply) {
  return ties_.online().callOnlineJSON(method, path, token, body, reply);
}

// Makes at most two attempts, with listRetry between them, and none after a refusal such as 401.
// The failed argument is filled when the call itself fails; a list that arrives but can't be read
// comes back as an error with failed untouched.
core::Result<cloudList> syncer::cloudFiles(const std::string& token, online::onlineError* failed) {
  online::Caller c = ties_.online();
  online::Client quick = c.ordinary;
  // The short limit is set on a copy of the client, so other requests keep their own.
  quick.limit = std::chrono::seconds(4);
  core::json::Value reply;
  online::OnlineStatus got;
  for (int attempt = 0; attempt < 2; ++attempt) {
    got = c.callOnlineVia(quick, "GET", "/v1/cloud", token, nullptr, &reply);
    // Leaving on the second attempt avoids a sleep with no further try after it.
    if (got || attempt == 1 || !retried(got.error())) break;
    std::this_thread::sleep_for(listRetry);
  }
  if (!got) {
    if (failed != nullptr) *failed = got.error();
    return core::fail(got.error().err);
  }
  cloudList out;
  // An answer without a "files" array counts as an empty list, not as an error.
  const core::json::Value* files = reply.is_object() ? core::json::find(reply, "files") : nullptr;
  if (files != nullptr && files->is_array()) {
    for (const auto& f : *files) {
      auto file = cloudFileFrom(f);
      if (!file) return core::fail(core::wrapf(file.error(), "the online file list couldn't be read: {}", file.error().message()));
      // The move is just a cast until the assignment runs, so the path is still whole when it is
      // read as the key.
      out[file->path] = std::move(*file);
    }
  }
  return out;
}

// The wanted map leads from online path to local path. Files that arrived before a failure stay in
// place and are recorded below, so the result tells of the first failure and not that nothing
// came.
core::Status syncer::fetchFromCloud(const std::string& token, const std::map<std::string, std::string>& wanted,
                                    const std::map<std::string, core::Time>* times,
                                    const std::function<void(int64_t, int64_t)>& progress,
                                    online::onlineError* failed) {
  std::vector<std::string> paths;
  for (const auto& [path, local] : wanted) paths.push_back(path);  // the map keeps byte order
  std::map<std::string, std::string> stamps;
  std::vector<std::string> fetched;
  core::Status result;
  // The test of result ends the outer loop after a failed download, since the break further down
  // leaves just the inner one.
  for (size_t from = 0; from < paths.size() && result; from += kFetchBatch) {
    core::json::Value body = core::json::Value::object();
    body["paths"] = core::json::Value::array();
    for (size_t i = from; i < std::min(paths.size(), from + kFetchBatch); ++i) body["paths"].push_back(paths[i]);
    core::json::Value reply;
    if (auto st = call("POST", "/v1/cloud/fetch", token, &body, &reply); !st) {
      if (failed != nullptr) *failed = st.error();
      result = core::fail(st.error().err);
      break;
    }
    const core::json::Value* addresses = reply.is_object() ? core::json::find(reply, "addresses") : nullptr;
    // An answer without addresses adds nothing and isn't a failure, so success alone doesn't prove
    // that each wanted file arrived.
    if (addresses == nullptr || !addresses->is_array()) continue;
    for (const auto& a : *addresses) {
      if (!a.is_object()) continue;
      std::string path = a.value("path", ""), url = a.value("url", "");
      auto local = wanted.find(path);
      if (local == wanted.end()) continue;  // only what was asked for lands anywhere
      if (auto st = download(url, local->second); !st) {
        // Status 0 marks a failure that came from the download and not from an answer of the
        // online service.
        if (failed != nullptr) *failed = online::onlineError{0, st.error()};
        result = st;
        break;
      }
      if (times != nullptr) {
        if (auto t = times->find(path); t != times->end()) {
          // The first entry is the access time and the second the modification time; both get the
          // time given for the online file.
          timespec both[2];
          both[0].tv_sec = both[1].tv_sec = static_cast<time_t>(t->second.unix_sec);
          both[0].tv_nsec = both[1].tv_nsec = t->second.nsec;
          (void)::utimensat(AT_FDCWD, local->second.c_str(), both, 0);  // a time not set only costs a send
        }
      }
      // This must follow the setting of the time. The stamp includes the modification time, so one
      // taken earlier wouldn't match the file and would have it sent again.
      if (auto facts = factsOf(local->second)) stamps[path] = facts->stamp;
      fetched.push_back(path);
      if (progress) progress(static_cast<int64_t>(fetched.size()), static_cast<int64_t>(paths.size()));
    }
  }
  if (!fetched.empty() && ties_.noteSeenOnline) ties_.noteSeenOnline(token, fetched);
  // Runs after a failure too, so the files that did arrive aren't sent straight back. Entries for
  // other paths are kept.
  changeSyncSent([&](std::map<std::string, std::string>& sent) {
    for (const auto& [path, stamp] : stamps) sent[path] = stamp;
  });
  return result;
}

// The body goes to a ".part" file beside the target and takes the real name once it is complete,
// so a broken transfer leaves an existing local file as it was. The head callback opens the part
// file, the take callback fills it, and the stop token lets the destructor end a running transfer.
core::Status syncer::download(const std::string& address, const std::string& local) {
  if (!secureAddress(address)) return core::fail(kInsecureStorage);
  const std::string part = local + ".part";
  // Stays at -1 until the head callback has opened the part file; the cleanup and the check after
  // sending depend on that.
  int fd = -1;
  // Kept outside the callback so that a refusal is reported in the storage's own words and not as
  // missing internet.
  std::optional<std::string> refusal;
  online::Request r{.method = "GET", .url = address, .stop = stop_.get_token()};
  r.head = [&](const online::Answer& a) -> core::Status {
    if (a.status > 299) {
      refusal = storageAnswered(a);
      return core::fail(*refusal);
    }
    std::error_code ec;
    // The error isn't looked at here because a missing folder makes the open below fail, and that
    // is reported.
    fs::create_directories(fs::path(local).parent_path(), ec);
    // The folder may be a photo folder: whatever stands at the ".part" name (a link among them)
    // goes, and the file is made new there, so nothing is ever written through a link.
    ::unlink(part.c_str());
    fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return core::fail(core::os_error("create", fs::path(part).filename().string(), errno));
    return {};
  };
  r.take = [&](std::string_view piece) -> core::Status {
    // One write may take just part of the piece, so the rest is offered again. An interrupted call
    // is repeated, and a write of nothing counts as a failure, which keeps the loop from spinning.
    while (!piece.empty()) {
      ssize_t n = ::write(fd, piece.data(), piece.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return core::fail(core::os_error("write", fs::path(part).filename().string(), errno));
      piece.remove_prefix(static_cast<size_t>(n));
    }
    return {};
  };
  auto got = online::send(ties_.storage(), r);
  if (!got) {
    if (fd >= 0) {
      ::close(fd);
      ::unlink(part.c_str());
    }
    if (refusal) return core::fail(*refusal);
    return core::fail(online::ErrNoInternet);
  }
  if (fd < 0) return core::fail(online::ErrNoInternet);  // an answer without a body's head
  // A design or photo replaced by rename before its bytes reached the disk can be left empty or
  // short by a power cut; the rename also replaces a link at the name rather than writing through it.
  if (auto put = atomicfile::SyncAndRename(fd, part, local); !put) {
    ::unlink(part.c_str());
    return core::fail(core::wrapf(put.error(), "{} couldn't be put in place", fs::path(local).filename().string()));
  }
  return {};
}

}  // namespace cloudsync

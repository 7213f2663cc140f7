// Sending one batch of files: where each may be stored, up to four uploads at once straight to
// the online storage, and confirming what arrived.
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

#include "atomicfile/atomicfile.h"
#include "cloudsync/cloudsync.h"
#include "core/cleanup.h"
#include "core/ids.h"
#include "core/thread.h"

namespace cloudsync {

namespace fs = std::filesystem;

namespace {

struct address {
  std::string path, url;
  bool full = false, refused = false;
};

// A queue without room: a hand-over waits for a worker that is free, and only then asks
// whether to go on, so that a failure a worker met just before coming back is seen first.
class handOver {
 public:
  bool put(size_t i, const std::function<bool()>& goOn) {
    std::unique_lock lock(mu_);
    cv_.wait(lock, [&] { return free_ > 0 && !has_; });
    if (!goOn()) return false;
    item_ = i;
    has_ = true;
    cv_.notify_all();
    cv_.wait(lock, [&] { return !has_; });
    return true;
  }
  void close() {
    std::lock_guard lock(mu_);
    closed_ = true;
    cv_.notify_all();
  }
  std::optional<size_t> take() {
    std::unique_lock lock(mu_);
    ++free_;
    cv_.notify_all();
    cv_.wait(lock, [&] { return has_ || closed_; });
    --free_;
    if (!has_) return std::nullopt;
    has_ = false;
    cv_.notify_all();
    return item_;
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  size_t item_ = 0;
  int free_ = 0;
  bool has_ = false, closed_ = false;
};

}  // namespace

core::Status syncer::putFile(const std::string& url, const syncFile& f) {
  auto o = online::originOf(url);
  if (!o || o->scheme != "https" || o->host.empty()) return core::fail(kInsecureStorage);
  std::unique_ptr<std::istream> body;
  if (f.local.empty()) {
    body = std::make_unique<std::istringstream>(f.data);
  } else {
    auto in = std::make_unique<std::ifstream>(f.local, std::ios::binary);
    if (!*in) {
      return core::fail(core::errorf("{} couldn't be read: {}", fs::path(f.local).filename().string(),
                                     std::error_code(errno, std::generic_category()).message()));
    }
    body = std::move(in);
  }
  online::Request r{.method = "PUT", .url = url, .body = body.get(), .stop = stop_.get_token()};
  auto got = online::send(ties_.storage(), r);
  if (!got) return core::fail(online::ErrNoInternet);
  if (got->status < 300) return {};
  std::string reason = got->reason.empty() ? std::string(online::statusText(got->status)) : got->reason;
  return core::fail("the online storage answered " + std::to_string(got->status) + (reason.empty() ? "" : " " + reason));
}

core::Status syncer::putRecord(const std::string& url, const syncFile& f) {
  syncFile whole = f;
  if (!f.local.empty()) {
    auto bytes = atomicfile::ReadWhole(f.local);
    if (!bytes) return putFile(url, f);  // which says why it cannot be read
    whole.local.clear();
    whole.data = std::move(*bytes);
    whole.size = static_cast<int64_t>(whole.data.size());
  }
  // Noted before the bytes leave, so that a confirmation lost on the way back, or a program
  // stopped before it, still leaves this computer knowing its own copy online.
  const putNote note{whole.size, core::hex(core::sha256(whole.data)), f.stamp};
  changeSyncPut([&](std::map<std::string, putNote>& notes) { notes[f.path] = note; });
  return putFile(url, whole);
}

syncer::batchEnd syncer::syncBatch(const std::string& token, const std::vector<syncFile>& files,
                                   std::map<std::string, std::string>& sent) {
  batchEnd end;
  core::json::Value ask = core::json::Value::object();
  ask["files"] = core::json::Value::array();
  for (const auto& f : files) ask["files"].push_back({{"path", f.path}, {"size", f.size}});
  core::json::Value reply;
  if (auto st = call("POST", "/v1/cloud/send", token, &ask, &reply); !st) {
    end.failed = st.error();
    return end;
  }
  std::vector<address> addresses;
  if (const auto* list = reply.is_object() ? core::json::find(reply, "addresses") : nullptr; list && list->is_array()) {
    for (const auto& a : *list) {
      if (!a.is_object()) continue;
      addresses.push_back({a.value("path", ""), a.value("url", ""), a.value("full", false), a.value("refused", false)});
    }
  }
  if (addresses.size() > files.size()) {
    end.failed = online::onlineError{0, core::Error(kOtherFiles)};
    return end;
  }
  for (size_t i = 0; i < addresses.size(); ++i) {
    if (addresses[i].path != files[i].path) {
      end.failed = online::onlineError{0, core::Error(kOtherFiles)};
      return end;
    }
  }
  std::vector<size_t> uploads;
  for (size_t i = 0; i < addresses.size(); ++i) {
    if (addresses[i].refused) {
      markBad(kRefusedFile, std::chrono::hours(6), files[i], Clock::now());
    } else if (addresses[i].full) {
      end.full = true;
    } else {
      uploads.push_back(i);
    }
  }

  // The record files' uploads are under way until their confirmation was asked for, however
  // the batch ends.
  std::vector<std::string> records;
  for (size_t i : uploads) {
    if (twoSided(files[i].path)) records.push_back(files[i].path);
  }
  {
    std::lock_guard lock(recordMu_);
    for (const auto& path : records) ++putting_[path];
  }
  core::Cleanup settled{[&] {
    std::lock_guard lock(recordMu_);
    for (const auto& path : records) {
      if (auto n = putting_.find(path); n != putting_.end() && --n->second == 0) putting_.erase(n);
    }
  }};

  std::mutex batchMu;
  std::vector<std::string> stored;
  std::optional<core::Error> lost;
  handOver queue;
  std::vector<core::JThread> crew;
  const size_t n = std::min(uploads.size(), static_cast<size_t>(std::max(1, workers)));
  for (size_t w = 0; w < n; ++w) {
    crew.emplace_back([&] {
      while (auto i = queue.take()) {
        const syncFile& f = files[*i];
        set([&](syncStatus& s) { s.album = f.album; });
        auto st = twoSided(f.path) ? putRecord(addresses[*i].url, f) : putFile(addresses[*i].url, f);
        {
          std::lock_guard lock(batchMu);
          if (!st && st.error().is(online::ErrNoInternet)) {
            if (!lost) lost = st.error();
          } else if (!st) {
            markBad(st.error().message(), std::chrono::minutes(0), f, Clock::now());
          } else {
            stored.push_back(f.path);
            sent[f.path] = f.stamp;
          }
        }
        if (st) {
          clearBad(f.path);
          sentBytes(f.id, f.size);
          set([&](syncStatus& s) { s.done += f.size; });
        }
      }
    });
  }
  for (size_t i : uploads) {
    const bool handed = queue.put(i, [&] {
      std::lock_guard lock(batchMu);
      return !lost.has_value();
    });
    if (!handed) break;
  }
  queue.close();
  crew.clear();

  if (!stored.empty()) {
    core::json::Value done = core::json::Value::object();
    done["paths"] = stored;
    core::json::Value answer;
    if (auto st = call("POST", "/v1/cloud/sent", token, &done, &answer); !st) {
      end.failed = st.error();
      return end;
    }
    if (answer.is_object()) {
      set([&](syncStatus& s) {
        s.used = answer.value("used", int64_t{0});
        s.limit = answer.value("limit", int64_t{0});
      });
    }
    // Only this batch's entries go into the record, so that a fetch that wrote it meanwhile
    // keeps its stamps.
    changeSyncSent([&](std::map<std::string, std::string>& record) {
      for (const auto& path : stored) record[path] = sent[path];
    });
    std::vector<cloudFile> confirmed;
    if (const auto* list = answer.is_object() ? core::json::find(answer, "files") : nullptr; list && list->is_array()) {
      for (const auto& v : *list) {
        if (auto f = cloudFileFrom(v)) confirmed.push_back(*f);
      }
    }
    if (!confirmed.empty() && ties_.noteSeen) ties_.noteSeen(confirmed);
    // A copy seen as confirmed needs no note of what was put.
    changeSyncPut([&](std::map<std::string, putNote>& notes) {
      for (const auto& f : confirmed) notes.erase(f.path);
    });
  }
  if (lost) end.failed = online::onlineError{0, *lost};
  return end;
}

}  // namespace cloudsync

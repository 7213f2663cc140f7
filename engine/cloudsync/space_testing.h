#pragma once
// The online space played by the test service: the file list, send and sent, fetch, prune and
// forget, and the storage behind the addresses it hands out (PUT and GET under /store/ on the
// same server). Tests choose what goes wrong: a full space, refused files, addresses for other
// files, storage answers, slow or dead storage.
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "accounts/testing.h"
#include "core/json.h"
#include "core/timeval.h"

namespace cloudsync::testing {

class cloudDesk {
 public:
  explicit cloudDesk(accounts::testing::FakeService& fake) : base_(fake.base()) {
    fake.answer([this, door = door_](const httplib::Request& r, httplib::Response& w) {
      {
        std::lock_guard lock(door->mu);
        if (door->closed) {
          w.status = 503;
          return;
        }
        ++door->inside;
      }
      serve(r, w);
      std::lock_guard lock(door->mu);
      if (--door->inside == 0) door->left.notify_all();
    });
  }
  // The service's server thread outlives the desk (it is declared first), and a stalled upload is
  // still inside its answer when the test ends: the desk waits for every answer under way, cutting
  // short the ones it keeps waiting, so that none writes into it once it is gone.
  ~cloudDesk() {
    {
      std::lock_guard lock(mu);
      closing_ = true;
    }
    wake_.notify_all();
    std::unique_lock lock(door_->mu);
    door_->closed = true;
    door_->left.wait(lock, [&] { return door_->inside == 0; });
  }
  cloudDesk(const cloudDesk&) = delete;
  cloudDesk& operator=(const cloudDesk&) = delete;

  struct stored {
    std::string bytes;
    core::Time at;
    int64_t size = 0;
  };

  // ---- what the test sets (under lock()) ----
  std::mutex mu;
  std::map<std::string, stored> files;
  std::vector<std::string> removed;
  int64_t used = 0, limit = int64_t{1} << 40;
  bool full = false;             // every address "full"
  std::set<std::string> refuse;  // addresses "refused"
  bool otherFiles = false;       // the second address names the third file
  std::map<std::string, int> storageStatus;  // a storage answer other than 200, by online path
  std::set<std::string> dead;    // handed an address where nothing listens
  std::set<std::string> slow;    // the storage answers these after `slowFor`
  std::chrono::milliseconds slowFor{400};
  std::chrono::milliseconds answerDelay{0};  // added to every storage answer
  std::set<std::string> insecure;  // handed a plain http address
  std::vector<std::string> missing;  // left out of fetch answers
  bool keepBytes = true;             // false: the storage keeps only sizes
  // /v1/cloud/sent is taken in but its answer is lost: this status is answered in its place, or,
  // when -1, the line is cut halfway through the answer.
  int sentLost = 0;
  // Runs as a request reaches the desk, before the desk takes it in, with its method and what it
  // asks for: "PUT albums/<id>/design.json" for the storage, "POST /v1/cloud/sent" for the
  // service. Called outside the desk's lock, so it may call the desk and the service itself.
  std::function<void(const std::string& request)> arriving;
  // Runs as /v1/cloud/sent arrives, before the service takes it in: the uploads have landed and
  // their confirmation is on its way. Called outside the desk's lock, so it may call the desk.
  std::function<void()> confirming;
  core::json::Value albums = core::json::Value::array();  // what GET /v1/cloud/albums describes

  // A file the online space holds already.
  void hold(const std::string& path, std::string bytes, core::Time at = core::Time::now()) {
    std::lock_guard lock(mu);
    const auto size = static_cast<int64_t>(bytes.size());
    files[path] = stored{std::move(bytes), at, size};
  }

  // ---- what the test reads ----
  struct call {
    std::string method, path, body;
  };
  std::vector<call> calls() {
    std::lock_guard lock(mu);
    return calls_;
  }
  // The calls of one method and path, in order.
  std::vector<core::json::Value> bodies(const std::string& method, const std::string& path) {
    std::vector<core::json::Value> out;
    for (const auto& c : calls()) {
      if (c.method == method && c.path == path) out.push_back(*core::json::parse(c.body));
    }
    return out;
  }
  // Online paths in the order their PUT reached the storage.
  std::vector<std::string> puts() {
    std::lock_guard lock(mu);
    return puts_;
  }
  int mostAtOnce() {
    std::lock_guard lock(mu);
    return mostAtOnce_;
  }
  std::string url(const std::string& path) const { return base_ + "/store/" + path; }

 private:
  void serve(const httplib::Request& r, httplib::Response& w) {
    std::function<void(const std::string&)> step;
    {
      std::lock_guard lock(mu);
      step = arriving;
    }
    if (step) step(r.method + " " + (r.path.starts_with("/store/") ? r.path.substr(7) : r.path));
    if (r.path.starts_with("/store/")) return storage(r, w);
    if (r.path == "/v1/cloud/sent") {
      std::function<void()> step;
      {
        std::lock_guard lock(mu);
        step = confirming;
      }
      if (step) step();
    }
    std::lock_guard lock(mu);
    calls_.push_back({r.method, r.path, r.body});
    auto body = core::json::parse(r.body.empty() ? "null" : r.body);
    core::json::Value out = core::json::Value::object();
    if (r.method == "GET" && r.path == "/v1/cloud/albums") {
      out["albums"] = albums;
    } else if (r.method == "GET" && r.path == "/v1/cloud") {
      out["used"] = used;
      out["limit"] = limit;
      out["files"] = listing();
      out["removed"] = removed;
    } else if (r.path == "/v1/cloud/send") {
      out["used"] = used;
      out["limit"] = limit;
      out["addresses"] = core::json::Value::array();
      const auto& asked = (*body)["files"];
      for (size_t i = 0; i < asked.size(); ++i) {
        std::string path = asked[i]["path"];
        if (otherFiles && i == 1 && asked.size() > 2) path = asked[2]["path"];
        std::string address = url(path);
        if (dead.contains(path)) address = "https://127.0.0.1:1/store/" + path;
        if (insecure.contains(path)) address = "http://127.0.0.1:1/store/" + path;
        out["addresses"].push_back(
            {{"path", path}, {"url", address}, {"full", full}, {"refused", refuse.contains(path)}});
      }
    } else if (r.path == "/v1/cloud/sent") {
      out["used"] = used;
      out["limit"] = limit;
      out["files"] = core::json::Value::array();
      for (const auto& p : (*body)["paths"]) {
        if (auto f = files.find(p); f != files.end()) out["files"].push_back(entry(f->first, f->second));
      }
      if (sentLost > 0) {
        w.status = sentLost;
        return;
      }
      if (sentLost < 0) {
        const std::string whole = core::json::dump(out);
        w.set_content_provider(whole.size(), "application/json",
                               [half = whole.substr(0, whole.size() / 2)](size_t, size_t, httplib::DataSink& sink) {
                                 sink.write(half.data(), half.size());
                                 return false;
                               });
        return;
      }
    } else if (r.path == "/v1/cloud/fetch") {
      out["addresses"] = core::json::Value::array();
      for (const auto& p : (*body)["paths"]) {
        if (std::find(missing.begin(), missing.end(), p.get<std::string>()) != missing.end()) continue;
        out["addresses"].push_back({{"path", p}, {"url", url(p)}});
      }
    } else if (r.path == "/v1/cloud/prune") {
      for (const auto& p : (*body)["paths"]) files.erase(p.get<std::string>());
    } else if (r.path == "/v1/cloud/forget") {
      const std::string prefix = "albums/" + (*body)["album"].get<std::string>() + "/";
      std::erase_if(files, [&](const auto& e) { return e.first.starts_with(prefix); });
    } else {
      w.status = 404;
      return;
    }
    w.set_content(core::json::dump(out), "application/json");
  }

  void storage(const httplib::Request& r, httplib::Response& w) {
    const std::string path = r.path.substr(7);
    int status = 200;
    std::chrono::milliseconds wait{0};
    {
      std::lock_guard lock(mu);
      if (auto s = storageStatus.find(path); s != storageStatus.end()) status = s->second;
      wait = answerDelay + (slow.contains(path) ? slowFor : std::chrono::milliseconds(0));
      if (r.method == "PUT") mostAtOnce_ = std::max(mostAtOnce_, ++atOnce_);
    }
    std::unique_lock lock(mu);
    wake_.wait_for(lock, wait, [&] { return closing_; });
    if (r.method == "PUT") --atOnce_;
    if (closing_) {
      w.status = 503;
      return;
    }
    if (status != 200) {
      w.status = status;
      return;
    }
    if (r.method == "PUT") {
      puts_.push_back(path);
      files[path] = stored{keepBytes ? r.body : std::string(), core::Time::now(), static_cast<int64_t>(r.body.size())};
      return;
    }
    auto f = files.find(path);
    if (f == files.end()) {
      w.status = 404;
      return;
    }
    w.set_content(f->second.bytes, "application/octet-stream");
  }

  static core::json::Value entry(const std::string& path, const stored& s) {
    return {{"path", path}, {"size", s.size}, {"at", core::format_rfc3339(s.at)}};
  }
  core::json::Value listing() {
    core::json::Value out = core::json::Value::array();
    for (const auto& [path, s] : files) out.push_back(entry(path, s));
    return out;
  }

  // Shared with the answer the service holds, which may be called after the desk is gone.
  struct door {
    std::mutex mu;
    std::condition_variable left;
    bool closed = false;
    int inside = 0;
  };
  std::shared_ptr<door> door_ = std::make_shared<door>();
  std::condition_variable wake_;  // under mu: a slow answer stops waiting when the desk closes
  bool closing_ = false;

  std::string base_;
  std::vector<call> calls_;
  std::vector<std::string> puts_;
  int atOnce_ = 0, mostAtOnce_ = 0;
};

}  // namespace cloudsync::testing

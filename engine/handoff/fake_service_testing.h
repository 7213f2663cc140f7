/*
 * Runs two local servers inside the test process, one for the service's calls and one for the
 * photo bytes. A test sets the selection, the statuses and the pause, then points its connection
 * at client() and downloads(); the originals call hands out addresses that lead back to the second
 * server. Handlers run on server threads and share the settings and the records of requests with
 * the test under one mutex, apart from two atomic counters. Changes therefore apply to requests
 * that come after them.
 */
#pragma once
// A stand-in of the outside selection service for tests and the test server: its four calls on
// plain HTTP at 127.0.0.1, and the photos' originals on HTTPS (a self-made chain whose root the
// download client is given), since only https addresses are downloaded.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "certpin/testcert.h"
#include "core/json.h"
#include "handoff/client.h"
#include "online/online.h"

namespace handoff::testing {

struct FakePhoto {
  std::string name;
  std::string bytes;
  // A value that differs from the real length makes both lists claim a wrong size, while the file
  // route still sends the bytes as they are.
  int64_t listedSize = -1;  // below 0: the size of the bytes
  // Needs bytes that are not empty: the offset that ends the sending moves on only by what was
  // sent.
  bool endless = false;     // the bytes are sent again and again (up to 256 MiB in all)
};

class FakeGalvoren {
 public:
  // Routes are registered first, then both ports are bound, and only then do the threads listen.
  // The constructor returns once both servers run, so base() and filesBase() hold usable ports
  // from then on.
  FakeGalvoren() {
    chain_ = certpin::testing::MakeChain(dir_.path());
    // Made here rather than as a plain member because the server needs the certificate files that
    // MakeChain has just written.
    files_ = std::make_unique<httplib::SSLServer>(chain_.chainFile.c_str(), chain_.keyFile.c_str());
    api_.Post("/api/integrations/tessavine/token", [this](const httplib::Request& r, httplib::Response& w) {
      std::lock_guard lock(mu_);
      // Recorded before the status is looked at, so refused exchanges show up in exchanges() too.
      exchanges_.push_back(r.body);
      if (tokenStatus_ != 200) return answer(w, tokenStatus_, "{}");
      auto v = core::json::parse(r.body);
      // The token is derived from the code, so a test can tell which exchange it came from: "abc"
      // gives "tok-abc", and a body without a code gives "tok-".
      std::string code = v && v->is_object() && v->contains("code") ? (*v)["code"].get<std::string>() : "";
      answer(w, 200, core::json::dump(core::json::Value{{"token", "tok-" + code}, {"account", account_}}));
    });
    api_.Get(R"(/api/integrations/tessavine/selections/([^/]+))", [this](const httplib::Request& r, httplib::Response& w) {
      std::lock_guard lock(mu_);
      lists_.push_back(r.matches[1].str());
      tokens_.push_back(r.get_header_value("Authorization"));
      if (listStatus_ != 200) return answer(w, listStatus_, "{}");
      core::json::Value photos = core::json::Value::array();
      for (const auto& p : photos_) photos.push_back({{"name", p.name}, {"size", p.listedSize >= 0 ? p.listedSize : int64_t(p.bytes.size())}});
      answer(w, 200, core::json::dump(core::json::Value{{"name", name_}, {"gallery", gallery_}, {"photos", photos}}));
    });
    api_.Get(R"(/api/integrations/tessavine/selections/([^/]+)/originals)", [this](const httplib::Request&, httplib::Response& w) {
      std::lock_guard lock(mu_);
      if (originalsStatus_ != 200) return answer(w, originalsStatus_, "{}");
      core::json::Value photos = core::json::Value::array();
      for (size_t i = 0; i < photos_.size(); i++) {
        const auto& p = photos_[i];
        photos.push_back({{"name", p.name},
                          {"size", p.listedSize >= 0 ? p.listedSize : int64_t(p.bytes.size())},
                          {"url", filesBase() + "/files/" + std::to_string(i)}});
      }
      answer(w, 200, core::json::dump(core::json::Value{{"photos", photos}}));
    });
    api_.Post("/api/integrations/tessavine/disconnect", [this](const httplib::Request& r, httplib::Response& w) {
      std::lock_guard lock(mu_);
      disconnects_.push_back(r.get_header_value("Authorization"));
      answer(w, 200, "{}");
    });
    files_->Get(R"(/files/(\d+))", [this](const httplib::Request& r, httplib::Response& w) {
      // Counts requests, not finished files: an unknown index and a transfer broken off by the
      // client are included.
      fetched_++;
      std::chrono::milliseconds pause;
      std::string bytes;
      bool endless = false;
      {
        // The photo is copied under the lock, and the pause and the sending happen without it, so
        // other requests and the setters are not held up by a slow file.
        std::lock_guard lock(mu_);
        size_t i = std::stoul(r.matches[1].str());
        if (i >= photos_.size()) return answer(w, 404, "");
        bytes = photos_[i].bytes;
        endless = photos_[i].endless;
        pause = filePause_;
      }
      if (pause.count() > 0) std::this_thread::sleep_for(pause);
      if (!endless) return w.set_content(bytes, "application/octet-stream");
      // Chunked sending announces no length in advance, so the client can notice an overlong body
      // only by counting what arrives.
      w.set_chunked_content_provider("application/octet-stream", [this, bytes](size_t offset, httplib::DataSink& sink) {
        // Checked before each piece, so the total may pass the bound by less than one piece.
        if (offset >= kEndlessBound) {
          sink.done();
          return true;
        }
        // Added before the write, so a piece whose write fails is counted as well.
        endlessSent_ += bytes.size();
        return sink.write(bytes.data(), bytes.size());
      });
    });
    apiPort_ = api_.bind_to_any_port("127.0.0.1");
    filesPort_ = files_->bind_to_any_port("127.0.0.1");
    threads_.emplace_back([this] { api_.listen_after_bind(); });
    threads_.emplace_back([this] { files_->listen_after_bind(); });
    while (!api_.is_running() || !files_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Stopping makes the listen calls return. The threads must be joined before the members they use
  // are destroyed.
  ~FakeGalvoren() {
    api_.stop();
    files_->stop();
    for (auto& t : threads_) t.join();
  }
  FakeGalvoren(const FakeGalvoren&) = delete;
  FakeGalvoren& operator=(const FakeGalvoren&) = delete;

  std::string base() const { return "http://127.0.0.1:" + std::to_string(apiPort_); }
  std::string filesBase() const { return "https://127.0.0.1:" + std::to_string(filesPort_); }
  Client client() const { return Client{base(), std::nullopt}; }
  // The download client: trusts the stand-in's root, no redirects followed.
  online::Client downloads() const {
    online::Client c = plainClient(std::chrono::minutes(30));
    c.transport.caFile = chain_.rootFile;
    return c;
  }

  void setSelection(std::string name, std::string gallery, std::vector<FakePhoto> photos) {
    std::lock_guard lock(mu_);
    name_ = std::move(name);
    gallery_ = std::move(gallery);
    photos_ = std::move(photos);
  }
  void setAccount(std::string a) {
    std::lock_guard lock(mu_);
    account_ = std::move(a);
  }
  // Any status but 200 is answered with an empty JSON object in place of the data. The disconnect
  // call is not affected and keeps answering 200.
  void setStatuses(int token, int list, int originals) {
    std::lock_guard lock(mu_);
    tokenStatus_ = token;
    listStatus_ = list;
    originalsStatus_ = originals;
  }
  void setFilePause(std::chrono::milliseconds p) {
    std::lock_guard lock(mu_);
    filePause_ = p;
  }
  std::vector<std::string> exchanges() {
    std::lock_guard lock(mu_);
    return exchanges_;
  }
  std::vector<std::string> lists() {
    std::lock_guard lock(mu_);
    return lists_;
  }
  std::vector<std::string> disconnects() {
    std::lock_guard lock(mu_);
    return disconnects_;
  }
  int fetched() const { return fetched_.load(); }
  // The bytes of endless photos sent so far.
  size_t endlessSent() const { return endlessSent_.load(); }
  static constexpr size_t kEndlessBound = size_t{256} << 20;

 private:
  static void answer(httplib::Response& w, int status, const std::string& body) {
    w.status = status;
    w.set_content(body, "application/json");
  }

  // Declared before the servers and so destroyed after them: the certificate files outlast the
  // server that was given them.
  certpin::testing::TempDir dir_;
  certpin::testing::Chain chain_;
  httplib::Server api_;
  std::unique_ptr<httplib::SSLServer> files_;
  std::vector<std::thread> threads_;
  int apiPort_ = 0, filesPort_ = 0;
  std::mutex mu_;
  std::string name_ = "Anna's picks", gallery_ = "Anna & Tom", account_ = "Lind Photography";
  std::vector<FakePhoto> photos_;
  int tokenStatus_ = 200, listStatus_ = 200, originalsStatus_ = 200;
  std::chrono::milliseconds filePause_{0};
  std::vector<std::string> exchanges_, lists_, tokens_, disconnects_;
  std::atomic<int> fetched_{0};
  std::atomic<size_t> endlessSent_{0};
};

}  // namespace handoff::testing

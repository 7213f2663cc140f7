#pragma once
// A stand-in for the online service in tests: an HTTPS server on 127.0.0.1 with a self-made
// chain, answering every path through one function of the test's, keeping every request, and
// failing a chosen call on the test's word.
#include <httplib.h>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "certpin/certpin.h"
#include "certpin/testcert.h"

namespace accounts::testing {

struct Seen {
  std::string method, path, body;
  httplib::Headers headers;
  std::string target;  // the path as sent, with its query
  bool has(const std::string& name) const { return headers.find(name) != headers.end(); }
  std::string header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
  }
};

class FakeService {
 public:
  using Reply = std::function<void(const httplib::Request&, httplib::Response&)>;

  FakeService() : chain_(certpin::testing::MakeChain(dir_.path())) {
    server_ = std::make_unique<httplib::SSLServer>(chain_.chainFile.c_str(), chain_.keyFile.c_str());
    auto any = [this](const httplib::Request& r, httplib::Response& w) {
      Reply reply;
      std::optional<Failure> failing;
      {
        std::lock_guard lock(mu_);
        last_ = Seen{r.method, r.path, r.body, r.headers, r.target};
        calls_.push_back(last_);
        ++count_;
        reply = reply_;
        for (const auto& f : failures_) {
          if (f.method == r.method && f.path == r.path) failing = f;
        }
      }
      if (failing) {
        w.status = failing->status;
        w.set_content(failing->body, "application/json");
        return;
      }
      if (reply) reply(r, w);
    };
    server_->Get(".*", any);
    server_->Post(".*", any);
    server_->Put(".*", any);
    server_->Delete(".*", any);
    // Answers leave at once: with the small packets held back for an acknowledgement, a call
    // would wait on this stand-in rather than on the program.
    server_->set_tcp_nodelay(true);
    port_ = server_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // A server stopped before it runs would never stop.
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~FakeService() {
    server_->stop();
    thread_.join();
  }

  std::string base() const { return "https://127.0.0.1:" + std::to_string(port_); }
  // The chain's own root as the trusted one.
  certpin::HTTPTransport trust() const {
    certpin::HTTPTransport t;
    t.caFile = chain_.rootFile;
    return t;
  }
  std::string pin() const { return certpin::spkiHash(chain_.root.get()); }

  void answer(Reply r) {
    std::lock_guard lock(mu_);
    reply_ = std::move(r);
  }
  // Every request answered with this status and body.
  void answer(int status, std::string body) {
    answer([status, body](const httplib::Request&, httplib::Response& w) {
      w.status = status;
      w.set_content(body, "application/json");
    });
  }
  // The call of this method and path (without its query) is answered with the status and
  // {"error": message} from now on, whatever the reply function says.
  void fail(std::string method, std::string path, int status, const std::string& message) {
    std::lock_guard lock(mu_);
    failures_.push_back(Failure{std::move(method), std::move(path), status, "{\"error\": \"" + message + "\"}"});
  }
  // Every request so far, oldest first.
  std::vector<Seen> calls() const {
    std::lock_guard lock(mu_);
    return calls_;
  }
  Seen last() const {
    std::lock_guard lock(mu_);
    return last_;
  }
  int count() const {
    std::lock_guard lock(mu_);
    return count_;
  }

 private:
  certpin::testing::TempDir dir_;
  certpin::testing::Chain chain_;
  std::unique_ptr<httplib::SSLServer> server_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mu_;
  struct Failure {
    std::string method, path;
    int status = 0;
    std::string body;
  };
  Reply reply_;
  std::vector<Failure> failures_;
  std::vector<Seen> calls_;
  Seen last_;
  int count_ = 0;
};

}  // namespace accounts::testing

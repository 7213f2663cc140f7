#pragma once
// Helpers for the client proof tests and benchmark: the online service's client links played by
// the test service, a signed-in service with a real shoot open, and waiting for a round to be
// sent.
#include <httplib.h>

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "accounts/testing.h"
#include "proof/links.h"
#include "secrets/keychain.h"
#include "studio/spread_pictures_testing.h"

namespace studio::prooftest {

// The client links of the online service: GET and POST /v1/links, a link's pictures, rounds and
// close. Links are made with the ids in `newIDs`, in turn.
class linkDesk {
 public:
  explicit linkDesk(accounts::testing::FakeService& fake) {
    fake.answer([this](const httplib::Request& r, httplib::Response& w) { serve(r, w); });
  }
  // A link the service holds already.
  void add(proof::onlineLink link) {
    std::lock_guard lock(mu_);
    links_[link.ID] = std::move(link);
  }
  proof::onlineLink get(const std::string& id) {
    std::lock_guard lock(mu_);
    return links_[id];
  }
  std::vector<std::string> newIDs = {"abcdef0123456789", "bcdef0123456789a", "cdef0123456789ab"};
  // The last client address handed to a link.
  std::string clientEmail;
  // Runs as each request arrives, before it is answered: what the photographer does while the
  // service is on its way. Set before the first request.
  std::function<void(const httplib::Request&)> meanwhile;

 private:
  static void answerLink(httplib::Response& w, const proof::onlineLink& link) {
    w.set_content(core::json::to_text(link), "application/json");
  }
  void serve(const httplib::Request& r, httplib::Response& w) {
    if (meanwhile) meanwhile(r);
    std::lock_guard lock(mu_);
    std::vector<std::string> parts;
    for (size_t at = 1; at <= r.path.size();) {
      size_t end = r.path.find('/', at);
      if (end == std::string::npos) end = r.path.size();
      parts.push_back(r.path.substr(at, end - at));
      at = end + 1;
    }
    if (parts.size() < 2 || parts[0] != "v1" || parts[1] != "links") {
      w.status = 404;
      return;
    }
    if (parts.size() == 2 && r.method == "POST") {
      proof::onlineLink link;
      link.ID = newIDs.at(made_++);
      link.Album = core::json::parse(r.body)->value("album", "");
      links_[link.ID] = link;
      return answerLink(w, link);
    }
    auto found = parts.size() >= 3 ? links_.find(parts[2]) : links_.end();
    if (found == links_.end()) {
      w.status = 404;
      w.set_content(R"({"error": "There is no such link."})", "application/json");
      return;
    }
    proof::onlineLink& link = found->second;
    if (parts.size() == 3 && r.method == "GET") return answerLink(w, link);
    if (parts.size() == 4 && parts[3] == "close" && r.method == "POST") {
      link.Archived = true;
      w.status = 204;
      return;
    }
    if (parts.size() == 4 && parts[3] == "rounds" && r.method == "POST") {
      auto body = *core::json::parse(r.body);
      link.Proof.Start(body.value("spreads", int64_t{0}), body.value("aspect", 0.0),
                       body.value("labels", std::vector<std::string>{}), body.value("keys", std::vector<std::string>{}),
                       body.value("fingerprint", ""), core::Time::now());
      return answerLink(w, link);
    }
    if (parts.size() == 4 && parts[3] == "client-email" && r.method == "POST") {
      clientEmail = core::json::parse(r.body)->value("email", "");
      return answerLink(w, link);
    }
    if (parts.size() == 6 && parts[3] == "notes" && parts[5] == "done" && r.method == "POST") {
      (void)link.Proof.MarkDone(std::stoll(parts[4]), core::json::parse(r.body)->value("done", false));
      return answerLink(w, link);
    }
    if (parts.size() == 7 && parts[3] == "rounds" && parts[5] == "spreads" && r.method == "PUT") {
      w.status = 204;
      return;
    }
    w.status = 404;
  }

  std::mutex mu_;
  std::map<std::string, proof::onlineLink> links_;
  size_t made_ = 0;
};

// The service's view of the proof, read through the handler.
inline core::json::Value proofNow(albumtest::Service& svc) { return albumtest::bodyOf(svc.get("/api/proof")); }

// Waits until the proofs job has ended; gives the proof view then.
inline core::json::Value sent(albumtest::Service& svc) {
  for (int i = 0; i < 12000 && svc.s->proofing.running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return proofNow(svc);
}

// A signed-in service with a real shoot open, talking to the test service when `online` is given.
struct Sending : picturetest::Shoot {
  explicit Sending(const std::vector<int>& photosPerSpread, accounts::testing::FakeService* online = nullptr,
                   int width = 480, int height = 320)
      : picturetest::Shoot(photosPerSpread, width, height) {
    secrets::useKeychain(std::make_shared<secrets::FakeKeychain>());
    if (online == nullptr) return;
    s->online = online->base();
    certpin::HTTPTransport trust = online->trust();
    s->ordinaryClient = ::online::Client{certpin::TransportWithPins("127.0.0.1", &trust, {online->pin()})};
    s->uploadClient =
        ::online::Client{certpin::TransportWithPins("127.0.0.1", &trust, {online->pin()}), ::online::kUploadLimit};
    (void)s->changeAppState([](appState& st) { st.token = "t-1"; });
  }
  ~Sending() {
    (void)sent(*this);
    secrets::useKeychain(nullptr);
  }
};

}  // namespace studio::prooftest

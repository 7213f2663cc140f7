// Serves the whole service on the loopback address for the browser tests of the web interface.
// Test-only: it is never installed, and it serves the full handler (which the shipped program
// only reaches through the desktop window), so it must never be pointed at a real data folder;
// it keeps everything under a fresh temporary folder and removes it on exit.
// Usage: web_serve   (prints the address, serves until SIGINT or SIGTERM)
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <httplib.h>
#include <strings.h>
#include <unistd.h>

#include "accounts/testing.h"
#include "album/json.h"
#include "core/json.h"
#include "core/thread.h"
#include "crashreport/crashreport.h"
#include "handoff/fake_service_testing.h"
#include "ornament/ornament.h"
#include "selection/selection.h"
#include "studio/http.h"
#include "studio/proofserver.h"
#include "studio/studio.h"

namespace {

studio::Request fromServer(const httplib::Request& in) {
  studio::Request r = studio::NewRequest(in.method, in.target);
  r.body = in.body;
  for (const auto& [name, value] : in.headers) {
    if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT") continue;
    r.headers.add(name, value);
  }
  r.contentLength = int64_t(in.body.size());
  r.host = r.headers.get("Host");
  return r;
}

// The online studio's orders as the walks need them: opening an order, its files, sending it, the
// list, prices and the actions on an order. Pages it names are never opened: the test reads them
// from GET /test/opened.
struct orderDesk {
  std::mutex mu;
  core::json::Value orders = core::json::Value::array();
  std::vector<std::string> opened;

  core::json::Value* find(const std::string& id) {
    for (auto& o : orders) {
      if (o["id"] == id) return &o;
    }
    return nullptr;
  }
  void serve(const httplib::Request& r, httplib::Response& w) {
    std::lock_guard lock(mu);
    auto reply = [&](const core::json::Value& v) { w.set_content(core::json::dump(v), "application/json"); };
    std::vector<std::string> parts;
    for (size_t at = 1; at <= r.path.size();) {
      size_t end = r.path.find('/', at);
      if (end == std::string::npos) end = r.path.size();
      parts.push_back(r.path.substr(at, end - at));
      at = end + 1;
    }
    if (parts.size() < 2 || parts[0] != "v1" || parts[1] != "designs") {
      w.status = 404;
      return reply({{"error", "There is no such thing here."}});
    }
    if (parts.size() == 2 && r.method == "GET") return reply(orders);
    if (parts.size() == 3 && parts[2] == "prices") return reply({{"open", true}, {"designPerSpread", 12}, {"designMinimum", 150}});
    if (parts.size() == 2 && r.method == "POST") {
      const auto body = core::json::parse(r.body).value_or(core::json::Value::object());
      const std::string n = std::to_string(orders.size() + 1);
      orders.push_back({{"id", "d-" + n}, {"code", "TV-48" + n}, {"name", body.value("name", "")}, {"status", "uploading"}, {"files", 0}});
      return reply({{"id", "d-" + n}, {"code", "TV-48" + n}});
    }
    core::json::Value* o = parts.size() >= 3 ? find(parts[2]) : nullptr;
    if (o == nullptr) {
      w.status = 404;
      return reply({{"error", "There is no such order."}});
    }
    const std::string action = parts.size() >= 4 ? parts[3] : "";
    if (action == "photos" && r.method == "PUT") {
      (*o)["files"] = (*o)["files"].get<int64_t>() + 1;
      w.status = 204;
      return;
    }
    if (action == "send") {
      // The studio's designers are quick here: the list shows the design for review at once.
      (*o)["status"] = "review";
      (*o)["proofLink"] = "https://studio.example/review/" + parts[2];
      return reply({{"id", parts[2]}, {"status", "received"}});
    }
    if (action == "pay") return reply({{"link", "https://studio.example/pay/" + parts[2]}});
    if (action == "files-link") return reply({{"link", "/v1/files/" + parts[2] + ".zip"}});
    if (action == "approve" || action == "changes") {
      (*o)["status"] = action == "approve" ? "approved" : "changes";
      (*o)["note"] = core::json::parse(r.body).value_or(core::json::Value::object()).value("note", "");
      return reply({{"status", (*o)["status"]}});
    }
    w.status = 404;
    reply({{"error", "There is no such thing here."}});
  }
};

}  // namespace

int main(int argc, char** argv) {
  auto tmp = std::filesystem::temp_directory_path() / ("web-serve-" + std::to_string(getpid()));
  std::filesystem::create_directories(tmp / "home");
  // Nothing the service reads or writes may land in the tester's own folders.
  setenv("HOME", (tmp / "home").c_str(), 1);
  setenv("XDG_DATA_HOME", (tmp / "home/.local/share").c_str(), 1);
  setenv("XDG_CACHE_HOME", (tmp / "home/.cache").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (tmp / "home/.config").c_str(), 1);
  auto s = studio::New((tmp / "cache").string(), (tmp / "data").string());
  // The crash-report setting lives beside the data folder, as the program keeps it.
  std::filesystem::create_directories(tmp / "crashes");
  crashreport::useFolder((tmp / "crashes").string());
  auto handler = s->Handler();
  // Test-only: the picture picker chooses a lab's cover template, a small PNG of the program's art.
  const std::string guide = (tmp / "guide.png").string();
  if (auto art = ornament::File("dove")) std::ofstream(guide, std::ios::binary) << *art;
  s->pickPicture = [guide] { return guide; };

  // Test-only: the selection service on this computer (its calls on plain HTTP, the photos on
  // HTTPS that the download client trusts); the browser the connection page opens is the
  // opener below. The links among the arguments go to the service as the program's start hands
  // them, and POST /test/link {"link": ...} hands one as a second launch does.
  handoff::testing::FakeGalvoren galvoren;
  s->galvoren.replace(galvoren.client(), galvoren.base() + "/optimizations/integrations", nullptr, galvoren.downloads());
  s->galvoren.SetConnectConfirm([] { return true; });
  for (int i = 1; i < argc; i++) {
    std::string arg = argv[i];
    std::string head = arg.substr(0, 12);
    for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (head == "tessavine://") s->selectionWait.ReceiveLink(arg);
  }

  // Test-only: an online studio on this computer for the orders. POST /test/online {"on": true}
  // points the service at it as the handler tests do (its address and clients pinned to its
  // certificate; sign-in stays with the local accounts); {"on": false} takes it away again.
  orderDesk desk;
  accounts::testing::FakeService studioOnline;
  studioOnline.answer([&desk](const httplib::Request& r, httplib::Response& w) { desk.serve(r, w); });
  studio::setOpener([&desk](const std::string& what) {
    std::lock_guard lock(desk.mu);
    desk.opened.push_back(what);
  });

  httplib::Server server;
  server.set_payload_max_length(64 << 20);
  auto serve = [&](const httplib::Request& in, httplib::Response& out) {
    studio::Response w = handler(fromServer(in));
    out.status = w.status;
    for (const auto& [name, value] : w.headers.all()) {
      if (strcasecmp(name.c_str(), "Content-Length") == 0) continue;
      out.set_header(name.c_str(), value);
    }
    out.body = std::move(w.body);
  };
  // Test-only: a spread of the open album replaced by the one given, so that the walk can lay
  // on a spread what designs bring and the tools have no control for (drawings, torn and taped
  // panels, styled words). Answers 204, or 400 with the reason.
  server.Put(R"(/test/spreads/(\d+))", [&](const httplib::Request& in, httplib::Response& out) {
    auto value = core::json::parse(in.body);
    album::Spread spread;
    auto read = value ? album::Decode(*value, spread) : core::Status(core::fail(value.error()));
    std::lock_guard lock(s->mu);
    const size_t index = std::stoul(in.matches[1].str());
    if (!read || !s->sess.design || index >= s->sess.design->spreads.size()) {
      out.status = 400;
      out.set_content(read ? "no such spread" : read.error().message(), "text/plain");
      return;
    }
    s->sess.design->spreads[index] = std::move(spread);
    out.status = 204;
  });
  // Test-only: the browser door on a free port of its own, as the user's browser reaches the client
  // page; its address answers GET /test/door.
  auto door = studio::ProofServer::Start(*s, 0);
  if (!door) {
    std::fprintf(stderr, "the browser door did not start: %s\n", door.error().message().c_str());
    return 1;
  }
  server.Get("/test/door", [&](const httplib::Request&, httplib::Response& out) { out.set_content((*door)->address(), "text/plain"); });
  server.Post("/test/online", [&](const httplib::Request& in, httplib::Response& out) {
    const bool on = core::json::parse(in.body).value_or(core::json::Value::object()).value("on", false);
    certpin::HTTPTransport trust = studioOnline.trust();
    s->online = on ? studioOnline.base() : std::string();
    s->ordinaryClient = online::Client{certpin::TransportWithPins("127.0.0.1", &trust, {studioOnline.pin()})};
    s->uploadClient = online::Client{certpin::TransportWithPins("127.0.0.1", &trust, {studioOnline.pin()}), online::kUploadLimit};
    out.status = 204;
  });
  // Test-only: the update loop as the program starts it, but at once rather than after its first
  // wait and without the sign-in token, as a copy whose stored token no longer opens sees it:
  // POST /test/updates {"version": "0.5.21"}. Once per run; the online studio goes on first.
  server.Post("/test/updates", [&](const httplib::Request& in, httplib::Response& out) {
    const std::string version = core::json::parse(in.body).value_or(core::json::Value::object()).value("version", "");
    studio::Studio* st = s.get();
    st->updates.tie(updates::Ties{
        .data = st->data,
        .online = [st] { return st->caller(); },
        .releaseClient = [st] { return st->releaseClient; },
        .app = [st] { return updates::appView{"", st->loadAppState().updates}; },
    });
    st->updates.firstWait = std::chrono::milliseconds(0);
    st->EnableUpdates(version, [] {});
    out.status = 204;
  });
  server.Post("/test/link", [&](const httplib::Request& in, httplib::Response& out) {
    auto v = core::json::parse(in.body);
    std::string link = v && v->is_object() ? v->value("link", std::string()) : std::string();
    s->selectionWait.ReceiveLink(link);
    out.status = 204;
  });
  // Test-only: the selection the stand-in service lists, as {"name", "gallery", "photos":
  // [{"name", "bytes", "size"}]} (a size given is listed in place of the bytes' own).
  server.Put("/test/galvoren", [&](const httplib::Request& in, httplib::Response& out) {
    auto v = core::json::parse(in.body).value_or(core::json::Value::object());
    std::vector<handoff::testing::FakePhoto> photos;
    for (const auto& p : v.value("photos", core::json::Value::array())) {
      photos.push_back({p.value("name", std::string()), p.value("bytes", std::string()), p.value("size", int64_t{-1})});
    }
    galvoren.setSelection(v.value("name", std::string()), v.value("gallery", std::string()), std::move(photos));
    out.status = 204;
  });
  // Test-only: hard links refused, as on a volume without them: POST /test/links {"refuse": true}.
  server.Post("/test/links", [&](const httplib::Request& in, httplib::Response& out) {
    const bool refuse = core::json::parse(in.body).value_or(core::json::Value::object()).value("refuse", false);
    selection::setLinker(refuse ? selection::Linker([](const std::string&, const std::string&) { return EXDEV; }) : nullptr);
    out.status = 204;
  });
  server.Get("/test/opened", [&](const httplib::Request&, httplib::Response& out) {
    std::lock_guard lock(desk.mu);
    out.set_content(core::json::dump(core::json::Value(desk.opened)), "application/json");
  });
  server.Get(".*", serve);
  server.Post(".*", serve);
  server.Put(".*", serve);
  server.Delete(".*", serve);
  server.Patch(".*", serve);
  int port = server.bind_to_any_port("127.0.0.1");
  if (port <= 0) {
    std::fprintf(stderr, "no free port on 127.0.0.1\n");
    return 1;
  }
  std::printf("http://127.0.0.1:%d\n", port);
  std::fflush(stdout);

  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  core::Thread listening([&] { server.listen_after_bind(); });
  int sig = 0;
  sigwait(&set, &sig);
  server.stop();
  listening.join();
  (*door)->stop();
  door->reset();
  s.reset();
  std::filesystem::remove_all(tmp);
  return 0;
}

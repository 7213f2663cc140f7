#include "studio/proofserver.h"

#include <httplib.h>

#include "studio/answers.h"
#include "studio/studio.h"

namespace studio {

namespace {

constexpr size_t kDoorWorkers = 32;

Request fromServer(const httplib::Request& in) {
  Request r = NewRequest(in.method, in.target);
  r.body = in.body;
  r.contentLength.reset();
  for (const auto& [name, value] : in.headers) {
    // The server adds the peer's address as headers of its own; they are no part of the request.
    if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT") continue;
    r.headers.add(name, value);
  }
  if (auto length = r.headers.get("Content-Length"); !length.empty()) r.contentLength = parseWhole(length);
  r.host = r.headers.get("Host");
  r.remoteAddr = in.remote_addr;
  return r;
}

void toServer(const Response& w, httplib::Response& out) {
  out.status = w.status;
  for (const auto& [name, value] : w.headers.all()) {
    if (strcasecmp(name.c_str(), "Content-Length") == 0) continue;
    out.set_header(name.c_str(), value);
  }
  out.body = w.body;
}

}  // namespace

core::Result<std::unique_ptr<ProofServer>> ProofServer::Start(Studio& studio, int port) {
  HTTPHandler handler = studio.BrowserHandler();
  std::unique_ptr<ProofServer> s(new ProofServer());
  s->server_ = std::make_unique<httplib::Server>();
  httplib::Server& srv = *s->server_;
  srv.set_tcp_nodelay(true);
  // The server library's default also shares the port (SO_REUSEPORT), which would let a second
  // copy of the program bind the door's port beside the first and take some of its browsers.
  // Only address reuse, so that a taken port is seen as taken.
  srv.set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
  });
  srv.set_keep_alive_max_count(100);
  // The server gives each open connection a worker for as long as it stays open; a browser keeps
  // up to six per host, so a handful of pages open at once must not wait on each other.
  srv.new_task_queue = [] { return new httplib::ThreadPool(kDoorWorkers); };
  auto serve = [handler = std::move(handler)](const httplib::Request& in, httplib::Response& out) {
    toServer(handler(fromServer(in)), out);
  };
  srv.Get(".*", serve);
  srv.Post(".*", serve);
  srv.Put(".*", serve);
  srv.Patch(".*", serve);
  srv.Delete(".*", serve);
  srv.Options(".*", serve);
  int bound = -1;
  if (port > 0 && srv.bind_to_port("127.0.0.1", port)) bound = port;
  if (bound < 0) bound = srv.bind_to_any_port("127.0.0.1");
  if (bound < 0) return core::fail("the browser door could not listen on 127.0.0.1");
  s->port_ = bound;
  s->thread_ = std::thread([&srv] { srv.listen_after_bind(); });
  // A stop that came before the loop runs would be lost; the door is ready once it runs.
  for (int i = 0; i < 5000 && !srv.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return s;
}

ProofServer::~ProofServer() { stop(); }

std::string ProofServer::address() const { return "http://127.0.0.1:" + std::to_string(port_); }

void ProofServer::stop() {
  if (server_) server_->stop();
  if (thread_.joinable()) thread_.join();
}

}  // namespace studio

#include "studio/proofserver.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <strings.h>
#include <list>
#include <mutex>

#include "core/thread.h"
#include "studio/answers.h"
#include "studio/studio.h"

namespace studio {

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kDoorWorkers = 32;
// A connection has this long to send its next request (the head, and a body the door takes),
// whether it is new or kept open after an answer; a browser sends a request at once.
constexpr auto kHeadTime = std::chrono::seconds(5);
// At most this many connections wait for a head; the one that has waited longest makes room for a
// newcomer. A browser keeps a few per host, so only a flood ever reaches the limit.
constexpr size_t kMaxWaiting = 64;
// A head larger than this is no browser's.
constexpr size_t kMaxHead = 64 << 10;
// Time for the rest of a request once its head is in, and for each read or write on the way.
constexpr auto kRequestTime = std::chrono::seconds(10);
constexpr auto kReadWriteTime = std::chrono::seconds(5);
constexpr size_t kKeepAliveMax = 100;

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


// One client connection of the door, and what it sent that is not yet handled.
struct connection {
  int fd = -1;
  std::string pending;
  size_t used = 0;  // bytes of `pending` already handed to the server
  Clock::time_point deadline;
  size_t answered = 0;

  ~connection() {
    if (fd >= 0) {
      ::shutdown(fd, SHUT_RDWR);
      ::close(fd);
    }
  }
  std::string_view unread() const { return std::string_view(pending).substr(used); }
  bool headIn() const { return unread().find("\r\n\r\n") != std::string_view::npos; }
  // Whether the next request is in whole: its head, and the body it declares when the door would
  // take one that long. Anything else (a body too long, or one sent in chunks, whatever length it
  // also declares) goes to a worker on its head alone, to be refused.
  bool requestIn() const {
    std::string_view next = unread();
    size_t end = next.find("\r\n\r\n");
    if (end == std::string_view::npos) return false;
    std::string_view head = next.substr(0, end + 2);
    auto named = [](std::string_view line, std::string_view name) {
      return line.size() >= name.size() && strncasecmp(line.data(), name.data(), name.size()) == 0;
    };
    int64_t length = 0;
    bool lengthSeen = false;
    for (size_t at = head.find("\r\n"); at != std::string_view::npos; at = head.find("\r\n", at + 2)) {
      std::string_view line = head.substr(at + 2);
      if (named(line, "transfer-encoding:")) return true;
      constexpr std::string_view name = "content-length:";
      if (lengthSeen || !named(line, name)) continue;
      lengthSeen = true;
      std::string_view text = line.substr(name.size(), line.find("\r\n") - name.size());
      while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
      while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
      auto value = parseWhole(text);
      length = value && *value > 0 && *value <= kDoorBodyLimit ? *value : 0;
    }
    return next.size() >= end + 4 + size_t(length);
  }
};

// Waits until the socket is ready or the time is up.
bool ready(int fd, short events, Clock::time_point until) {
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd, events, 0};
    int n = ::poll(&p, 1, int(std::min<long long>(left, 1000 * 60)));
    if (n > 0) return true;
    if (n < 0 && errno != EINTR) return false;
  }
}

// The server's view of one request on a connection: the head already gathered, then the socket,
// never more than the request may take in bytes or time.
class requestStream : public httplib::Stream {
 public:
  requestStream(connection& c, size_t budget) : c_(c), budget_(budget), until_(Clock::now() + kRequestTime) {}

  bool is_readable() const override { return !c_.unread().empty() || ready(c_.fd, POLLIN, until(kReadWriteTime)); }
  bool is_writable() const override { return ready(c_.fd, POLLOUT, Clock::now() + kReadWriteTime); }

  ssize_t read(char* ptr, size_t size) override {
    size = std::min(size, budget_);
    if (size == 0) return -1;
    ssize_t n;
    if (auto held = c_.unread(); !held.empty()) {
      n = ssize_t(std::min(size, held.size()));
      std::memcpy(ptr, held.data(), size_t(n));
      c_.used += size_t(n);
    } else {
      if (!ready(c_.fd, POLLIN, until(kReadWriteTime))) return -1;
      n = ::recv(c_.fd, ptr, size, 0);
      if (n <= 0) return -1;
    }
    budget_ -= size_t(n);
    return n;
  }
  ssize_t write(const char* ptr, size_t size) override {
    if (!ready(c_.fd, POLLOUT, Clock::now() + kReadWriteTime)) return -1;
    return ::send(c_.fd, ptr, size, MSG_NOSIGNAL);
  }
  void get_remote_ip_and_port(std::string& ip, int& port) const override { name(::getpeername, ip, port); }
  void get_local_ip_and_port(std::string& ip, int& port) const override { name(::getsockname, ip, port); }
  socket_t socket() const override { return c_.fd; }

 private:
  Clock::time_point until(Clock::duration step) const { return std::min(until_, Clock::now() + step); }
  void name(int (*get)(int, sockaddr*, socklen_t*), std::string& ip, int& port) const {
    sockaddr_storage a{};
    socklen_t len = sizeof a;
    if (get(c_.fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) return;
    char text[INET6_ADDRSTRLEN] = {};
    if (a.ss_family == AF_INET) {
      auto* in = reinterpret_cast<sockaddr_in*>(&a);
      ::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
      port = ntohs(in->sin_port);
    } else if (a.ss_family == AF_INET6) {
      auto* in = reinterpret_cast<sockaddr_in6*>(&a);
      ::inet_ntop(AF_INET6, &in->sin6_addr, text, sizeof text);
      port = ntohs(in->sin6_port);
    }
    ip = text;
  }

  connection& c_;
  size_t budget_;
  Clock::time_point until_;
};

// The accepting loop hands each new connection straight to the waiting room.
struct handOver : httplib::TaskQueue {
  void enqueue(std::function<void()> fn) override { fn(); }
  void shutdown() override {}
};

// Set while a worker serves a request: the door refused it on its head, so the rest of it was
// never read and the connection cannot carry another.
thread_local bool refusedOnHead = false;

}  // namespace

// The door's server. A connection takes a worker only once a request is in: until then it waits
// in one shared room (one thread polling them all), for a limited time and in limited number, so
// that connections that send nothing, or send a byte now and then, cannot keep the page's own
// requests waiting.
class DoorServer : public httplib::Server {
 public:
  DoorServer() : wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), workers_(kDoorWorkers) {
    room_ = core::Thread([this] { waitingRoom(); });
  }
  ~DoorServer() override { close(); }

  // Ends the waiting room and the workers; the listening loop must have ended first.
  void close() {
    if (!closing_.exchange(true)) {
      wakeRoom();
      if (room_.joinable()) room_.join();
      workers_.shutdown();
      ::close(wake_);
    }
  }

 private:
  bool process_and_close_socket(socket_t sock) override {
    auto c = std::make_unique<connection>();
    c->fd = sock;
    c->deadline = Clock::now() + kHeadTime;
    admit(std::move(c));
    return true;
  }

  void admit(std::unique_ptr<connection> c) {
    if (closing_) return;
    {
      std::lock_guard lock(mu_);
      arrivals_.push_back(std::move(c));
    }
    wakeRoom();
  }

  void wakeRoom() {
    uint64_t one = 1;
    (void)!::write(wake_, &one, sizeof one);
  }

  void waitingRoom() {
    std::list<std::unique_ptr<connection>> waiting;  // oldest first
    std::vector<pollfd> polled;
    while (!closing_) {
      polled.assign(1, pollfd{wake_, POLLIN, 0});
      auto soonest = Clock::now() + std::chrono::seconds(1);
      for (const auto& c : waiting) {
        polled.push_back(pollfd{c->fd, POLLIN, 0});
        soonest = std::min(soonest, c->deadline);
      }
      auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(soonest - Clock::now()).count();
      int n = ::poll(polled.data(), polled.size(), int(std::max<long long>(wait, 0) + 1));
      if (n < 0 && errno != EINTR) break;
      auto now = Clock::now();
      // Walk the connections that were polled (arrivals join afterwards, unpolled).
      size_t i = 1;
      for (auto it = waiting.begin(); it != waiting.end(); ++i) {
        connection& c = **it;
        bool done = false, drop = now >= c.deadline;
        if (n > 0 && polled[i].revents != 0) {
          char buf[16 << 10];
          ssize_t got = ::recv(c.fd, buf, sizeof buf, MSG_DONTWAIT);
          if (got > 0) {
            c.pending.append(buf, size_t(got));
            done = c.requestIn();
            drop = !done && !c.headIn() && c.unread().size() > kMaxHead;
          } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
            drop = true;
          }
        }
        if (done) {
          serveLater(std::move(*it));
          it = waiting.erase(it);
        } else if (drop) {
          it = waiting.erase(it);
        } else {
          ++it;
        }
      }
      if (polled[0].revents != 0) {
        uint64_t count;
        (void)!::read(wake_, &count, sizeof count);
      }
      std::list<std::unique_ptr<connection>> arrived;
      {
        std::lock_guard lock(mu_);
        arrived.swap(arrivals_);
      }
      for (auto& c : arrived) {
        if (c->requestIn()) {
          serveLater(std::move(c));
          continue;
        }
        waiting.push_back(std::move(c));
        if (waiting.size() > kMaxWaiting) waiting.pop_front();
      }
    }
    std::lock_guard lock(mu_);
    arrivals_.clear();
  }

  void serveLater(std::unique_ptr<connection> c) {
    auto held = std::make_shared<std::unique_ptr<connection>>(std::move(c));
    workers_.enqueue([this, held] {
      // The pool's threads are the server library's own: each takes its signal stack here.
      (void)core::SignalStack();
      serve(std::move(*held));
    });
  }

  // Answers the request whose head is in, then sends the connection back to wait for its next.
  void serve(std::unique_ptr<connection> c) {
    if (closing_) return;
    c->pending.erase(0, c->used);
    c->used = 0;
    size_t head = c->pending.find("\r\n\r\n") + 4;
    requestStream stream(*c, head + size_t(kDoorBodyLimit) + (64 << 10));
    bool last = ++c->answered >= kKeepAliveMax;
    bool closed = false;
    refusedOnHead = false;
    bool ok = process_request(stream, last, closed, nullptr);
    if (!ok || closed || last || refusedOnHead || closing_) return;
    c->deadline = Clock::now() + kHeadTime;
    admit(std::move(c));
  }

  std::atomic<bool> closing_{false};
  int wake_;
  std::mutex mu_;
  std::list<std::unique_ptr<connection>> arrivals_;
  httplib::ThreadPool workers_;
  core::Thread room_;
};


core::Result<std::unique_ptr<ProofServer>> ProofServer::Start(Studio& studio, int port) {
  HTTPHandler handler = studio.BrowserHandler();
  std::unique_ptr<ProofServer> s(new ProofServer());
  s->server_ = std::make_unique<DoorServer>();
  DoorServer& srv = *s->server_;
  srv.set_tcp_nodelay(true);
  // The server library's default also shares the port (SO_REUSEPORT), which would let a second
  // copy of the program bind the door's port beside the first and take some of its browsers.
  // Only address reuse, so that a taken port is seen as taken.
  srv.set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
  });
  srv.set_keep_alive_max_count(kKeepAliveMax);
  srv.set_payload_max_length(size_t(kDoorBodyLimit));
  srv.new_task_queue = [] { return new handOver(); };
  // Host, origin, route and declared length are judged on the head, before any of the body is
  // read: a refused request costs no memory, whatever it says it carries.
  auto judge = [](const httplib::Request& in, httplib::Response& out) {
    auto refused = doorRefusal(fromServer(in));
    if (!refused) return false;
    toServer(*refused, out);
    out.set_header("Connection", "close");
    refusedOnHead = true;
    return true;
  };
  srv.set_pre_routing_handler([judge](const httplib::Request& in, httplib::Response& out) {
    return judge(in, out) ? httplib::Server::HandlerResponse::Handled : httplib::Server::HandlerResponse::Unhandled;
  });
  srv.set_expect_100_continue_handler([judge](const httplib::Request& in, httplib::Response& out) {
    return judge(in, out) ? out.status : 100;
  });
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
  s->thread_ = core::Thread([&srv] { srv.listen_after_bind(); });
  // A stop that came before the loop runs would be lost; the door is ready once it runs.
  for (int i = 0; i < 5000 && !srv.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return s;
}

ProofServer::~ProofServer() { stop(); }

std::string ProofServer::address() const { return "http://127.0.0.1:" + std::to_string(port_); }

void ProofServer::stop() {
  if (server_) server_->stop();
  if (thread_.joinable()) thread_.join();
  if (server_) server_->close();
}

}  // namespace studio

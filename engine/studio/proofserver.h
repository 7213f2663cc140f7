#pragma once
// The browser proof server: the browser door served on the loopback address, so the system's web
// browser on this computer can show the client proof page.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/error.h"
#include "core/thread.h"
#include "studio/http.h"

namespace studio {

class Studio;
class DoorServer;

inline constexpr int kDoorPort = 7420;

// The largest request body the door takes. The client page sends only short JSON (a note, a list
// of asked changes, an approval), a few kilobytes at most; a megabyte leaves room for long notes
// while a page elsewhere can no longer make the program hold hundreds of megabytes.
inline constexpr int64_t kDoorBodyLimit = 1 << 20;

// What the browser door answers a request by its head alone (the body, when read, counts too):
// 400 for two Host headers, 403 "Not here." for anything but the client page from this computer,
// 411 for a body sent in chunks (any Transfer-Encoding), 413 past the body limit. Nothing when it
// may go on to the service.
std::optional<Response> doorRefusal(const Request& r);

class ProofServer {
 public:
  // Serves the service's browser door on 127.0.0.1 at `port`, or at any free port when that one
  // is taken. It takes the service rather than a handler so that nothing but the door can ever
  // be served on a network port.
  static core::Result<std::unique_ptr<ProofServer>> Start(Studio& studio, int port = kDoorPort);
  ~ProofServer();
  ProofServer(const ProofServer&) = delete;
  ProofServer& operator=(const ProofServer&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:7420"
  std::string address() const;
  void stop();

 private:
  ProofServer() = default;
  std::unique_ptr<DoorServer> server_;
  core::Thread thread_;
  int port_ = 0;
};

}  // namespace studio

#pragma once
// The browser proof server: the browser door served on the loopback address, so the system's web
// browser on this computer can show the client proof page.
#include <memory>
#include <string>
#include <thread>

#include "core/error.h"
#include "studio/http.h"

namespace httplib {
class Server;
}  // namespace httplib

namespace studio {

class Studio;

inline constexpr int kDoorPort = 7420;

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
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
};

}  // namespace studio

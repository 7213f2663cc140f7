// Serves the browser door of a fresh service until stopped, for load tests by hand.
// Usage: studio_door_serve [port]
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "studio/proofserver.h"
#include "studio/studio.h"

int main(int argc, char** argv) {
  // An argument that is not a number gives 0.
  int port = argc > 1 ? std::atoi(argv[1]) : studio::kDoorPort;
  // The process id keeps services run side by side in separate folders.
  auto tmp = std::filesystem::temp_directory_path() / ("door-serve-" + std::to_string(getpid()));
  std::filesystem::create_directories(tmp);
  auto s = studio::New((tmp / "cache").string(), (tmp / "data").string());
  auto server = studio::ProofServer::Start(*s, port);
  if (!server) {
    std::fprintf(stderr, "%s\n", server.error().message().c_str());
    return 1;
  }
  std::printf("%s\n", (*server)->address().c_str());
  // Output to a pipe or file is held in a buffer, so without the flush a script waiting for the
  // address would not see it while the service runs.
  std::fflush(stdout);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigprocmask(SIG_BLOCK, &set, nullptr);
  int sig = 0;
  sigwait(&set, &sig);
  (*server)->stop();
  std::filesystem::remove_all(tmp);
  return 0;
}

#pragma once
// Helpers for the picture benchmarks: photo-like pixels, a scratch folder, and reference tools
// run as separate programs on the same pixels and timed by the wall clock.
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "picture/picture.h"

extern char** environ;

namespace picture::bench {

struct TempDir {
  std::filesystem::path path;
  TempDir() {
    std::string t = (std::filesystem::temp_directory_path() / "picture-bench-XXXXXX").string();
    path = ::mkdtemp(t.data());
  }
  ~TempDir() { std::filesystem::remove_all(path); }
  std::string operator/(const std::string& name) const { return (path / name).string(); }
};

// Smooth light with texture at several scales, so that encoders and decoders see the mix of a
// real photo rather than flat colour or pure noise.
inline RGBA photoLike(int w, int h) {
  RGBA p = RGBA::Uninitialised(rect(w, h));
  uint32_t seed = 12345;
  for (int y = 0; y < h; ++y) {
    uint8_t* q = p.row(y);
    for (int x = 0; x < w; ++x, q += 4) {
      seed = seed * 1664525u + 1013904223u;
      int grain = static_cast<int>(seed >> 28) - 8;
      int wave = ((x / 37 + y / 23) % 3) * 18;
      q[0] = static_cast<uint8_t>(std::clamp(40 + x * 170 / w + wave + grain, 0, 255));
      q[1] = static_cast<uint8_t>(std::clamp(60 + y * 150 / h - wave + grain, 0, 255));
      q[2] = static_cast<uint8_t>(std::clamp(120 + ((x ^ y) & 31) + grain, 0, 255));
      q[3] = 255;
    }
  }
  return p;
}

// Runs fn on a thread of its own. Building a fixture there keeps the large buffers it lets go
// out of the benchmark thread's kept buffer (photo::PixelBuffer keeps one a thread), where they
// would stand in for the measured code's own.
template <class F>
void onOwnThread(F fn) {
  std::thread t(fn);
  t.join();
}

// Seconds a program takes from start to exit (-1 when it could not run or failed), with the
// extra environment given.
inline double timedRun(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv = {}) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> envStore(extraEnv);
  std::vector<char*> env;
  for (auto& e : envStore) env.push_back(e.data());
  for (char** e = environ; *e; ++e) env.push_back(*e);
  env.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", 1 /* O_WRONLY */, 0);
  auto start = std::chrono::steady_clock::now();
  pid_t pid;
  int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), env.data());
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? s : -1;
}

}  // namespace picture::bench

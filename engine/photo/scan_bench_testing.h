#pragma once
// What the scan benchmarks share: the large photo folder (made once by bench_photos.sh, outside
// the repository), processor time, starting helper programs, the face finder the program carries
// and timing whole scans of the folder. TV_BENCH_PHOTOS names another folder; TV_BENCH_COUNT
// another number of photos. vipsthumbnail comes with libvips-tools.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "photo/faces.h"
#include "photo/onnx_testing.h"
#include "photo/scan.h"
#include "photo/work_queue.h"
#include "photo/yunet.h"

extern char** environ;

namespace photo::scanbench {

// Processor seconds used so far by this process, or by its finished children.
inline double cpu_seconds(int who) {
  rusage u{};
  getrusage(who, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

inline std::string folder() {
  if (const char* f = std::getenv("TV_BENCH_PHOTOS")) return f;
  return (std::filesystem::temp_directory_path() / "tessavine-bench-photos").string();
}

inline int count() {
  if (const char* c = std::getenv("TV_BENCH_COUNT")) return std::max(1, std::atoi(c));
  return 200;
}

inline bool run(const std::vector<std::string>& args, const std::vector<std::string>& env_extra, pid_t* pid) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> env_store;
  for (char** e = environ; *e; ++e) env_store.emplace_back(*e);
  for (const auto& e : env_extra) env_store.push_back(e);
  std::vector<char*> envp;
  for (auto& e : env_store) envp.push_back(e.data());
  envp.push_back(nullptr);
  return posix_spawnp(pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) == 0;
}

inline bool wait_ok(pid_t pid) {
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

inline bool ensure_photos(benchmark::State& state) {
  pid_t pid;
  std::string script = std::string(TV_SOURCE_DIR) + "/engine/photo/bench_photos.sh";
  if (!run({"bash", script, folder(), std::to_string(count())}, {}, &pid) || !wait_ok(pid)) {
    state.SkipWithError("could not make the benchmark photos (see bench_photos.sh)");
    return false;
  }
  return true;
}

// The face finder the program carries: YuNet from the files in the source tree's share folder.
inline void useCarriedFinder() {
  photo::setBundleFolder(onnxtest::sourceShare());
  photo::resetFastFinderForTest();
  photo::setFastFinderMaker(photo::yunetFastFinder);
}

struct scanRates {
  double wall = 0;
  double cpu = 0;
};

// Scans the folder once an iteration and keeps the rates of the last; the photos of each scan go
// to `read`. False when a scan failed (the benchmark then says why).
inline bool timedScans(benchmark::State& state, const photo::ScanOptions& options, scanRates& rates,
                const std::function<void(const std::vector<photo::Photo>&)>& read = {}) {
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    double c0 = cpu_seconds(RUSAGE_SELF);
    auto shoot = photo::Scan(folder(), options);
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    double cpu = cpu_seconds(RUSAGE_SELF) - c0;
    if (!shoot) {
      state.SkipWithError(shoot.error().message().c_str());
      return false;
    }
    if (read) read(*shoot);
    rates.wall = static_cast<double>(shoot->size()) / s;
    rates.cpu = static_cast<double>(shoot->size()) / cpu;
  }
  state.counters["photos_per_second"] = rates.wall;
  state.counters["photos_per_cpu_second"] = rates.cpu;
  state.counters["threads"] = options.Workers;
  return true;
}

// `vipsthumbnail --size 1600` over the folder once an iteration, on `threads` processes of one
// thread each, keeping the rates of the last pass; every benchmark that sets itself against the
// thumbnail pass runs this in its own run.
inline bool timedVips(benchmark::State& state, int threads, scanRates& rates) {
  auto list = photo::listImageFiles(folder());
  if (!list) {
    state.SkipWithError(list.error().message().c_str());
    return false;
  }
  auto out = std::filesystem::temp_directory_path() / ("tessavine-bench-thumbs-" + std::to_string(getpid()));
  std::filesystem::create_directories(out);
  bool ok = true;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    double c0 = cpu_seconds(RUSAGE_CHILDREN);
    std::vector<pid_t> pids;
    for (int t = 0; t < threads; ++t) {
      // At the scan workers' own priority (nice 10, the utility class): on a busy machine a
      // comparison at unequal priorities would measure the scheduler, not the work.
      std::vector<std::string> args = {"nice", "-n", "10", "vipsthumbnail", "--size", "1600", "-o",
                                       (out / "%s.jpg").string()};
      for (size_t i = static_cast<size_t>(t); i < list->size(); i += static_cast<size_t>(threads)) args.push_back((*list)[i]);
      pid_t pid;
      if (!run(args, {"VIPS_CONCURRENCY=1"}, &pid)) {
        ok = false;
        break;
      }
      pids.push_back(pid);
    }
    for (pid_t p : pids) ok = wait_ok(p) && ok;
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!ok) {
      state.SkipWithError("vipsthumbnail failed (apt-get install libvips-tools)");
      break;
    }
    rates.wall = static_cast<double>(list->size()) / s;
    rates.cpu = static_cast<double>(list->size()) / (cpu_seconds(RUSAGE_CHILDREN) - c0);
  }
  std::filesystem::remove_all(out);
  if (!ok) return false;
  state.counters["photos_per_second"] = rates.wall;
  state.counters["photos_per_cpu_second"] = rates.cpu;
  state.counters["threads"] = threads;
  return true;
}

}  // namespace photo::scanbench

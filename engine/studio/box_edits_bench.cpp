// The hand edits of photo boxes on the large album (3000 photo records, 60 spreads of 8 boxes),
// each a whole request through the service's handler: the undo step, the edit and the album view
// as the answer. Every call is timed so that the slowest edits show, and set against the bare
// album view, which every answer carries.
#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <time.h>

#include <benchmark/benchmark.h>

#include "core/format.h"
#include "studio/open_album_testing.h"
#include "studio/edit/undo.h"

namespace studio {
namespace {

using editFn = std::function<std::pair<std::string, std::string>(int64_t i)>;

// This thread's processor time, which a loaded machine does not stretch the way it stretches the
// wall clock.
double threadMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double median(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  return ms.empty() ? 0 : ms[ms.size() / 2];
}

// The bare album view of the same album, in milliseconds.
double viewMs(albumtest::Service& svc) {
  std::vector<double> ms;
  std::lock_guard lock(svc.s->mu);
  for (int i = 0; i < 30; ++i) {
    auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(svc.s->sess.albumView());
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  return median(ms);
}

void timeEdits(benchmark::State& state, const editFn& edit) {
  albumtest::Service svc;
  svc.open(album::testdata::bigAlbum());
  // A session in use: its undo history full, so every edit also lets the oldest copy go.
  for (size_t k = 0; k < kHistorySteps; ++k) {
    const int64_t spread = static_cast<int64_t>(k % 60);
    svc.post("/api/spreads/" + std::to_string(spread) + "/zoom", fmt::format(R"({{"photoId":{},"zoom":2}})", spread * 8));
  }
  const double view = viewMs(svc);
  std::vector<double> ms, cpu;
  int64_t i = 0;
  for (auto _ : state) {
    auto [target, body] = edit(i++);
    const double cpuStart = threadMs();
    auto start = std::chrono::steady_clock::now();
    Response res = svc.post(target, std::move(body));
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    cpu.push_back(threadMs() - cpuStart);
    if (res.status != 200) state.SkipWithError((target + " answered " + std::to_string(res.status) + " " + res.body).c_str());
    benchmark::DoNotOptimize(res.body.data());
  }
  std::sort(ms.begin(), ms.end());
  std::sort(cpu.begin(), cpu.end());
  if (ms.empty()) return;
  state.counters["p99 cpu ms"] = cpu[std::min(cpu.size() - 1, cpu.size() * 99 / 100)];
  state.counters["p50 ms"] = ms[ms.size() / 2];
  state.counters["p99 ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
  state.counters["max ms"] = ms.back();
  state.counters["view ms"] = view;
  state.counters["p50 / view"] = view > 0 ? ms[ms.size() / 2] / view : 0;
}

// Spread i holds photos 8i to 8i + 7.
std::string spreadPath(int64_t spread, std::string_view what) {
  return "/api/spreads/" + std::to_string(spread) + "/" + std::string(what);
}

void BM_MoveABox(benchmark::State& state) {
  timeEdits(state, [](int64_t i) {
    int64_t spread = i % 60;
    return std::pair{spreadPath(spread, "area"),
                     fmt::format(R"({{"photoId":{},"area":{{"x":{},"y":1,"width":4,"height":3}}}})", spread * 8 + i % 8,
                                 1 + i % 10)};
  });
}
BENCHMARK(BM_MoveABox)->Unit(benchmark::kMillisecond)->Iterations(500);

void BM_SwapTwoPhotos(benchmark::State& state) {
  timeEdits(state, [](int64_t i) {
    int64_t spread = i % 60;
    return std::pair{spreadPath(spread, "swap"),
                     fmt::format(R"({{"first":{},"second":{}}})", spread * 8, spread * 8 + 1 + i % 7)};
  });
}
BENCHMARK(BM_SwapTwoPhotos)->Unit(benchmark::kMillisecond)->Iterations(500);

void BM_Zoom(benchmark::State& state) {
  timeEdits(state, [](int64_t i) {
    int64_t spread = i % 60;
    return std::pair{spreadPath(spread, "zoom"),
                     fmt::format(R"({{"photoId":{},"zoom":{}}})", spread * 8 + i % 8, 1 + (i % 30) / 10.0)};
  });
}
BENCHMARK(BM_Zoom)->Unit(benchmark::kMillisecond)->Iterations(500);

// Each box of each spread is halved once: a new photo docked on one of its sides.
void BM_DockANewPhoto(benchmark::State& state) {
  timeEdits(state, [](int64_t i) {
    int64_t spread = i % 60;
    return std::pair{spreadPath(spread, "dock"),
                     fmt::format(R"({{"photoId":{},"withPhotoId":{},"side":"{}"}})", spread * 8 + (i / 60) % 8,
                                 500 + i, i % 2 ? "top" : "left")};
  });
}
BENCHMARK(BM_DockANewPhoto)->Unit(benchmark::kMillisecond)->Iterations(480);

void BM_FrameShape(benchmark::State& state) {
  timeEdits(state, [](int64_t i) {
    int64_t spread = i % 60;
    return std::pair{spreadPath(spread, "shape"),
                     fmt::format(R"({{"photoId":{},"shape":{}}})", spread * 8 + i % 8, 0.5 + (i % 5) * 0.25)};
  });
}
BENCHMARK(BM_FrameShape)->Unit(benchmark::kMillisecond)->Iterations(500);

}  // namespace
}  // namespace studio

// Edits of the spread list on the large album (3000 photo records, 60 spreads of 8 boxes), each
// through the service's handler to the album view it answers: copying 20 spreads at once, moving
// a block, cutting a spread in two and joining it again. Every call is timed so that the slowest
// show; "x view" is the median call over the median bare album view of the same album.
#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "studio/open_album_testing.h"

namespace studio {
namespace {

double msSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  return ms.empty() ? 0 : ms[ms.size() / 2];
}

// The bare album view of the service's open album, the median of 31 views.
double viewMs(albumtest::Service& svc) {
  std::lock_guard lock(svc.s->mu);
  std::vector<double> ms;
  for (int i = 0; i < 31; ++i) {
    auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(svc.s->sess.albumView());
    ms.push_back(msSince(start));
  }
  return median(ms);
}

// Times `call`; `between` runs untimed after each call (to put the album back to its size).
void timed(benchmark::State& state, albumtest::Service& svc, const std::function<Response(int64_t)>& call,
           const std::function<void(int64_t)>& between = {}) {
  const double view = viewMs(svc);
  std::vector<double> ms;
  int64_t i = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    Response res = call(i);
    ms.push_back(msSince(start));
    if (res.status != 200) state.SkipWithError(("answered " + std::to_string(res.status) + " " + res.body).c_str());
    benchmark::DoNotOptimize(res.body.data());
    if (between) {
      state.PauseTiming();
      between(i);
      state.ResumeTiming();
    }
    ++i;
  }
  std::sort(ms.begin(), ms.end());
  if (ms.empty()) return;
  state.counters["p50 ms"] = ms[ms.size() / 2];
  state.counters["p99 ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
  state.counters["max ms"] = ms.back();
  state.counters["view ms"] = view;
  state.counters["x view"] = view > 0 ? ms[ms.size() / 2] / view : 0;
}

void undo(albumtest::Service& svc) {
  if (svc.post("/api/undo").status != 200) std::abort();
}

std::string twentySpreads() {
  std::string list;
  for (int i = 3; i < 23; ++i) list += (list.empty() ? "" : ",") + std::to_string(i);
  return R"({"spreads":[)" + list + R"(],"after":40})";
}

void BM_DuplicateTwentySpreads(benchmark::State& state) {
  albumtest::Service svc;
  svc.open(album::testdata::bigAlbum());
  const std::string body = twentySpreads();
  timed(state, svc, [&](int64_t) { return svc.post("/api/spreads/several/duplicate", body); },
        [&](int64_t) { undo(svc); });
}
BENCHMARK(BM_DuplicateTwentySpreads)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_MoveABlock(benchmark::State& state) {
  albumtest::Service svc;
  svc.open(album::testdata::bigAlbum());
  timed(state, svc, [&](int64_t i) {
    return svc.post("/api/spreads/several/move", i % 2 ? R"({"spreads":[37,38,39],"before":5})"
                                                       : R"({"spreads":[5,6,7],"before":40})");
  });
}
BENCHMARK(BM_MoveABlock)->Unit(benchmark::kMillisecond)->Iterations(300);

// Spread i of the large album holds photos 8i to 8i + 7: the cut goes after the fourth.
std::string cutBody(int64_t spread) { return R"({"after":)" + std::to_string(spread * 8 + 3) + "}"; }

int64_t spreadOf(int64_t i) { return 5 + (i * 7) % 50; }

void BM_Split(benchmark::State& state) {
  albumtest::Service svc;
  svc.open(album::testdata::bigAlbum());
  timed(
      state, svc,
      [&](int64_t i) {
        return svc.post("/api/spreads/" + std::to_string(spreadOf(i)) + "/split", cutBody(spreadOf(i)));
      },
      [&](int64_t i) {
        svc.post("/api/spreads/" + std::to_string(spreadOf(i)) + "/join-next");
        // A spread cut before would find its halves remembered; every cut here lays them out.
        std::lock_guard lock(svc.s->mu);
        svc.s->sess.layoutMemory.clear();
      });
}
BENCHMARK(BM_Split)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_JoinNext(benchmark::State& state) {
  albumtest::Service svc;
  svc.open(album::testdata::bigAlbum());
  auto cut = [&](int64_t i) {
    svc.post("/api/spreads/" + std::to_string(spreadOf(i)) + "/split", cutBody(spreadOf(i)));
  };
  cut(0);
  {
    std::lock_guard lock(svc.s->mu);
    svc.s->sess.layoutMemory.clear();
  }
  timed(
      state, svc, [&](int64_t i) { return svc.post("/api/spreads/" + std::to_string(spreadOf(i)) + "/join-next"); },
      [&](int64_t i) {
        cut(i + 1);
        // Without memory the join lays its photos out afresh, its slowest way.
        std::lock_guard lock(svc.s->mu);
        svc.s->sess.layoutMemory.clear();
      });
}
BENCHMARK(BM_JoinNext)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace
}  // namespace studio

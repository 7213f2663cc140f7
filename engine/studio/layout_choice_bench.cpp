// The layout list and picking a layout on the large album (3000 photo records, 60 spreads of 8
// boxes, half of them card prints with a tape and a pin): the list asked cold (the engine works
// out the spread's options) against warm (from the cache), a pick through the whole handler to
// the album view's JSON, and what rebuilding the held prints adds to the album view.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "covers/held.h"
#include "studio/edit/layout_choice.h"
#include "studio/open_album_testing.h"

namespace studio {
namespace {

using clock_type = std::chrono::steady_clock;

double msSince(clock_type::time_point t) {
  return std::chrono::duration<double, std::milli>(clock_type::now() - t).count();
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t at = static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(at, v.size() - 1)];
}

void BM_LayoutListColdAgainstWarm(benchmark::State& state) {
  albumtest::Service svc;
  svc.open(albumtest::bigAlbum());
  double cold = 0, warm = 0;
  size_t bytes = 0;
  int64_t spread = 0;
  for (auto _ : state) {
    std::string target = "/api/spreads/" + std::to_string(spread) + "/layouts";
    {
      std::lock_guard lock(svc.s->mu);
      resetLayoutOptions(svc.s->sess, spread);
    }
    auto t = clock_type::now();
    Response first = svc.get(target);
    cold += msSince(t);
    t = clock_type::now();
    Response again = svc.get(target);
    warm += msSince(t);
    if (first.status != 200 || again.body != first.body) state.SkipWithError("the two lists differ");
    bytes = first.body.size();
    spread = (spread + 1) % 60;
  }
  auto n = static_cast<double>(state.iterations());
  state.counters["cold ms"] = cold / n;
  state.counters["warm ms"] = warm / n;
  state.counters["cold/warm"] = cold / std::max(warm, 1e-9);
  state.counters["response bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_LayoutListColdAgainstWarm)->Unit(benchmark::kMillisecond);

void BM_PickALayout(benchmark::State& state) {
  albumtest::Service svc;
  svc.open(albumtest::bigAlbum());
  // The list is open before a pick, so the spread's options are worked out already.
  for (int64_t i = 0; i < 60; ++i) svc.get("/api/spreads/" + std::to_string(i) + "/layouts");
  std::vector<double> each;
  int64_t call = 0;
  for (auto _ : state) {
    int64_t spread = call % 60, choice = (call / 60) % 3;
    auto t = clock_type::now();
    Response r = svc.post("/api/spreads/" + std::to_string(spread) + "/layout",
                          "{\"choice\":" + std::to_string(choice) + "}");
    each.push_back(msSince(t));
    if (r.status != 200) state.SkipWithError("the pick was refused");
    ++call;
  }
  state.counters["p50 ms"] = percentile(each, 0.5);
  state.counters["p99 ms"] = percentile(each, 0.99);
}
BENCHMARK(BM_PickALayout)->Unit(benchmark::kMillisecond);

// The album view holds every spread's prints on; holding them on alone is timed beside it, so
// the view without it is the difference.
void BM_AlbumViewWithHeldPrints(benchmark::State& state) {
  session s = freshSession();
  s.startAlbum(albumtest::bigAlbum());
  double view = 0, held = 0;
  for (auto _ : state) {
    auto t = clock_type::now();
    benchmark::DoNotOptimize(s.albumView().text);
    view += msSince(t);
    t = clock_type::now();
    for (auto& sp : s.design->spreads) covers::holdOn(sp);
    held += msSince(t);
  }
  auto n = static_cast<double>(state.iterations());
  state.counters["view ms"] = view / n;
  state.counters["holding ms"] = held / n;
  state.counters["with/without"] = view / std::max(view - held, 1e-9);
}
BENCHMARK(BM_AlbumViewWithHeldPrints)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace studio

// The costs of the saved layouts as the web interface meets them: listing 1,000 saved layouts,
// saving a spread as the 1,001st, and putting a layout on a spread of the large album (60 spreads
// of 8 boxes) through the handler to the album view, beside the bare album view.
#include <algorithm>
#include <chrono>
#include <vector>

#include <benchmark/benchmark.h>

#include "studio/edit/my_designs.h"
#include "studio/open_album_testing.h"

namespace studio {
namespace {

constexpr int kLayouts = 1000;

myDesign layoutOf(int i) {
  myDesign d;
  d.id = fmt::format("{:012x}", i);
  d.name = fmt::format("Layout {}", i);
  const int frames = 1 + i % 8;
  for (int f = 0; f < frames; ++f) d.frames.push_back({0.02 + 0.12 * f, 0.05 + 0.01 * (i % 7), 0.11, 0.4});
  d.savedAt = core::Time::from_civil(2026, 1 + i % 12, 1 + i % 28, i % 24, i % 60, 0, 0, 0);
  return d;
}

std::vector<myDesign> manyLayouts() {
  std::vector<myDesign> list;
  for (int i = 0; i < kLayouts; ++i) list.push_back(layoutOf(i));
  return list;
}

void keepPercentiles(benchmark::State& state, std::vector<double>& ms) {
  std::sort(ms.begin(), ms.end());
  if (ms.empty()) return;
  state.counters["p50 ms"] = ms[ms.size() / 2];
  state.counters["p99 ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
  state.counters["max ms"] = ms.back();
}

// Times one call and makes it the iteration's time.
template <class F>
Response timed(benchmark::State& state, std::vector<double>& ms, F call) {
  auto start = std::chrono::steady_clock::now();
  Response res = call();
  std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  state.SetIterationTime(took.count());
  ms.push_back(took.count() * 1000);
  if (res.status != 200) state.SkipWithError(("answered " + std::to_string(res.status) + ": " + res.body).c_str());
  return res;
}

void BM_ListDesigns(benchmark::State& state) {
  albumtest::Service svc;
  svc.open(album::testdata::bigAlbum());
  if (!svc.s->layouts.saveDesigns(manyLayouts())) state.SkipWithError("could not write the layouts");
  std::vector<double> ms;
  for (auto _ : state) {
    Response res = timed(state, ms, [&] { return svc.get("/api/designs?count=8"); });
    benchmark::DoNotOptimize(res.body.data());
  }
  keepPercentiles(state, ms);
}
BENCHMARK(BM_ListDesigns)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(300);

// Each save meets 1,000 layouts: the list is put back between saves, outside the timing.
void BM_SaveDesign(benchmark::State& state) {
  albumtest::Service svc;
  svc.open(album::testdata::bigAlbum());
  const std::vector<myDesign> list = manyLayouts();
  std::vector<double> ms;
  int64_t i = 0;
  for (auto _ : state) {
    if (!svc.s->layouts.saveDesigns(list)) state.SkipWithError("could not write the layouts");
    const std::string target = fmt::format("/api/spreads/{}/save-design", 3 + i++ % 40);
    Response res = timed(state, ms, [&] { return svc.post(target, R"({"name":"Mine"})"); });
    benchmark::DoNotOptimize(res.body.data());
  }
  keepPercentiles(state, ms);
}
BENCHMARK(BM_SaveDesign)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(300);

// Putting an eight-frame layout on a spread of eight photos, the answer being the album view.
void BM_ApplyDesign(benchmark::State& state) {
  albumtest::Service svc;
  svc.open(album::testdata::bigAlbum());
  std::vector<myDesign> list = manyLayouts();
  list.push_back(layoutOf(7));
  list.back().id = "0123456789ab";
  if (!svc.s->layouts.saveDesigns(list)) state.SkipWithError("could not write the layouts");

  // The bare album view of the same album, for the ratio.
  std::vector<double> view;
  for (int k = 0; k < 50; ++k) {
    std::lock_guard lock(svc.s->mu);
    auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(svc.s->sess.albumView());
    view.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(view.begin(), view.end());

  std::vector<double> ms;
  int64_t i = 0;
  for (auto _ : state) {
    const std::string target = fmt::format("/api/spreads/{}/apply-design", 3 + i++ % 40);
    Response res = timed(state, ms, [&] { return svc.post(target, R"({"id":"0123456789ab"})"); });
    benchmark::DoNotOptimize(res.body.data());
  }
  keepPercentiles(state, ms);
  state.counters["view p50 ms"] = view[view.size() / 2];
  if (!ms.empty()) state.counters["p99 / view"] = state.counters["p99 ms"] / view[view.size() / 2];
}
BENCHMARK(BM_ApplyDesign)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(500);

// The parts of a save: reading the file, and writing it through a temporary file.
void BM_ReadTheFile(benchmark::State& state) {
  albumtest::Folder dir;
  auto s = New(dir.path() + "/cache", dir.path() + "/data");
  if (!s->layouts.saveDesigns(manyLayouts())) state.SkipWithError("could not write the layouts");
  for (auto _ : state) benchmark::DoNotOptimize(readDesignsFile(designsPath(s->data)));
}
BENCHMARK(BM_ReadTheFile)->Unit(benchmark::kMillisecond);

void BM_WriteTheFile(benchmark::State& state) {
  albumtest::Folder dir;
  auto s = New(dir.path() + "/cache", dir.path() + "/data");
  const std::vector<myDesign> list = manyLayouts();
  for (auto _ : state) {
    if (!s->layouts.saveDesigns(list)) state.SkipWithError("could not write the layouts");
  }
}
BENCHMARK(BM_WriteTheFile)->Unit(benchmark::kMillisecond);

void BM_ListText(benchmark::State& state) {
  const std::vector<myDesign> list = manyLayouts();
  for (auto _ : state) benchmark::DoNotOptimize(core::json::to_text(list, 2));
}
BENCHMARK(BM_ListText)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace studio

// The spread tools on the large album (3000 photo records, 60 spreads of 8 boxes), each a whole
// edit as the web interface makes it: the request through the handler, the undo step, the change
// and the album view as the answer. Every call is timed so that the slowest show; "x view" is the
// p99 over the median of the bare album view of the same album.
#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "album/testdata/full_album.h"
#include "studio/open_album_testing.h"
#include "studio/edit/session.h"
#include "studio/edit/spread_list.h"

namespace studio {
namespace {

double millisSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The median time of the album view alone, made by the open session as every edit's answer is.
double viewMedian(albumtest::Service& svc) {
  std::vector<double> ms;
  std::lock_guard lock(svc.s->mu);
  for (int i = 0; i < 41; ++i) {
    auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(svc.s->sess.albumView());
    ms.push_back(millisSince(start));
  }
  std::ranges::sort(ms);
  return ms[ms.size() / 2];
}

struct edit {
  std::string target;
  std::string body;
};

// Times each call of the edit; `after` runs untimed, to put the album back in shape.
void timeEdits(benchmark::State& state, const std::function<edit(int64_t)>& next,
               const std::function<void(albumtest::Service&, int64_t)>& after = {}) {
  albumtest::Service svc;
  svc.open(album::testdata::bigAlbum());
  const double view = viewMedian(svc);
  std::vector<double> ms;
  int64_t i = 0;
  for (auto _ : state) {
    edit e = next(i);
    auto start = std::chrono::steady_clock::now();
    Response res = svc.post(e.target, std::move(e.body));
    ms.push_back(millisSince(start));
    if (res.status != 200) state.SkipWithError(("edit answered " + std::to_string(res.status)).c_str());
    benchmark::DoNotOptimize(res.body.data());
    if (after) after(svc, i);
    ++i;
  }
  std::ranges::sort(ms);
  if (ms.empty()) return;
  const double p99 = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
  state.counters["p50 ms"] = ms[ms.size() / 2];
  state.counters["p99 ms"] = p99;
  state.counters["max ms"] = ms.back();
  state.counters["view ms"] = view;
  state.counters["x view"] = view > 0 ? p99 / view : 0;
}

int64_t spreadFor(int64_t i) { return 3 + i % 50; }

std::string spreadTarget(int64_t spread, std::string_view tool) {
  return "/api/spreads/" + std::to_string(spread) + "/" + std::string(tool);
}

void BM_BareAlbumView(benchmark::State& state) {
  albumtest::Service svc;
  svc.open(album::testdata::bigAlbum());
  std::lock_guard lock(svc.s->mu);
  for (auto _ : state) benchmark::DoNotOptimize(svc.s->sess.albumView());
}
BENCHMARK(BM_BareAlbumView)->Unit(benchmark::kMillisecond);

void BM_DuplicateSpread(benchmark::State& state) {
  timeEdits(
      state, [](int64_t i) { return edit{spreadTarget(spreadFor(i), "duplicate"), ""}; },
      // The copy is taken out again so that every call meets the album at 60 spreads.
      [](albumtest::Service& svc, int64_t i) {
        std::lock_guard lock(svc.s->mu);
        auto& spreads = svc.s->sess.design->spreads;
        spreads.erase(spreads.begin() + spreadFor(i) + 1);
        afterSpreadsChanged(svc.s->sess);
      });
}
BENCHMARK(BM_DuplicateSpread)->Unit(benchmark::kMillisecond)->Iterations(500);

void BM_FlipSpread(benchmark::State& state) {
  timeEdits(state, [](int64_t i) { return edit{spreadTarget(spreadFor(i), "flip"), ""}; });
}
BENCHMARK(BM_FlipSpread)->Unit(benchmark::kMillisecond)->Iterations(500);

void BM_PhotoLook(benchmark::State& state) {
  timeEdits(state, [](int64_t i) {
    const int64_t spread = spreadFor(i);
    // The spread's first two photos, as a selection of two.
    std::string ids = std::to_string(spread * 8) + "," + std::to_string(spread * 8 + 1);
    return edit{spreadTarget(spread, "photo-look"),
                R"({"photoIds":[)" + ids + R"(],"tone":"warm","fade":0.2,"shadow":0.5,"tilt":3,)" +
                    R"("frame":{"border":0.1,"borderColour":"#ffffff","corner":0.2}})"};
  });
}
BENCHMARK(BM_PhotoLook)->Unit(benchmark::kMillisecond)->Iterations(500);

}  // namespace
}  // namespace studio

// The shuffle, fit and spacing edits on the large album (3000 photo records, 60 spreads of 8
// boxes), each timed from the request to the album view's JSON through the service's handler.
// The worst cases of the shuffle get engines of their own: one whose options all look alike, so
// that every shuffle takes 16 looks and puts the spread back, and one that gives each page 16
// options that all look alike, so that the two-page walk goes through all 16 × 16 pairs.
#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "album/testdata/full_album.h"
#include "studio/layout_testing.h"
#include "studio/open_album_testing.h"
#include "studio/edit/layout_choice.h"

namespace studio {
namespace {

struct timings {
  std::vector<double> ms;

  template <class F>
  Response time(F&& call) {
    auto start = std::chrono::steady_clock::now();
    Response res = call();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    return res;
  }
  double at(double share) {
    std::sort(ms.begin(), ms.end());
    if (ms.empty()) return 0;
    return ms[std::min(ms.size() - 1, static_cast<size_t>(static_cast<double>(ms.size()) * share))];
  }
  void report(benchmark::State& state, const std::string& prefix = {}) {
    state.counters[prefix + "p50 ms"] = at(0.5);
    state.counters[prefix + "p99 ms"] = at(0.99);
    state.counters[prefix + "max ms"] = ms.empty() ? 0 : ms.back();
  }
};

void check(benchmark::State& state, const Response& res) {
  if (res.status != 200) state.SkipWithError(("edit answered " + std::to_string(res.status)).c_str());
  benchmark::DoNotOptimize(res.body.data());
}

std::string spreadPath(int64_t i, std::string_view what) {
  return "/api/spreads/" + std::to_string(i) + "/" + std::string(what);
}

// The warm shuffle beside the first shuffle of a spread, whose options the engine works out.
void BM_ShuffleThroughTheHandler(benchmark::State& state) {
  albumtest::Service svc;
  svc.open(album::testdata::bigAlbum());
  timings warm, first;
  int64_t i = 0;
  for (auto _ : state) {
    const int64_t spread = 3 + i % 50;
    const bool cold = i % 10 == 0;
    ++i;
    if (cold) {
      std::lock_guard lock(svc.s->mu);
      resetLayoutOptions(svc.s->sess, spread);
      svc.s->sess.pageShuffles.clear();
    }
    Response res = (cold ? first : warm).time([&] { return svc.post(spreadPath(spread, "shuffle"), R"({"step": 1})"); });
    check(state, res);
  }
  warm.report(state, "warm ");
  first.report(state, "first ");
  const double w = warm.at(0.5);
  state.counters["first / warm (p50)"] = w > 0 ? first.at(0.5) / w : 0;
}
BENCHMARK(BM_ShuffleThroughTheHandler)->Unit(benchmark::kMillisecond)->Iterations(500);

// Options made from the spread's own boxes, each nudged by less than the eye tells apart.
std::vector<spread::Option> alikeOptions(const std::vector<album::PhotoBox>& boxes, int64_t n) {
  std::vector<spread::Option> out;
  for (int64_t k = 0; k < n; ++k) {
    spread::Option o = layouttest::optionOf("alike " + std::to_string(k), "grid", boxes);
    for (auto& b : o.Boxes) b.area.x += 0.001 * static_cast<double>(k);
    out.push_back(std::move(o));
  }
  return out;
}

// Spread 10 with four photos in a grid on each page, of no one scene (no capture times).
album::Album gridAlbum() {
  album::Album a = album::testdata::bigAlbum();
  album::Spread& s = a.spreads[10];
  s.boxes.clear();
  for (int64_t k = 0; k < 8; ++k) {
    album::PhotoBox b;
    b.photoId = 2000 + k;
    b.area = {(k < 4 ? 0.6 : 12.8) + 5.4 * static_cast<double>(k % 2), 0.6 + 5.4 * static_cast<double>(k % 4 / 2),
              5, 5};
    s.boxes.push_back(b);
    a.photos[static_cast<size_t>(b.photoId)].HasTime = false;
  }
  return a;
}

void worstShuffle(benchmark::State& state, const std::function<void(layouttest::scriptedEngine&, const album::Spread&)>& setUp) {
  albumtest::Service svc;
  album::Album a = gridAlbum();
  svc.open(a);
  auto engine = std::make_shared<layouttest::scriptedEngine>();
  setUp(*engine, a.spreads[10]);
  svc.s->sess.engine = engine;
  timings t;
  for (auto _ : state) check(state, t.time([&] { return svc.post(spreadPath(10, "shuffle"), R"({"step": 1})"); }));
  t.report(state);
}

void BM_ShuffleSixteenAlikeLooks(benchmark::State& state) {
  worstShuffle(state, [](layouttest::scriptedEngine& e, const album::Spread& s) { e.spreadOptions = alikeOptions(s.boxes, 20); });
}
BENCHMARK(BM_ShuffleSixteenAlikeLooks)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_ShuffleTwoPageWalkOfAllPairs(benchmark::State& state) {
  worstShuffle(state, [](layouttest::scriptedEngine& e, const album::Spread& s) {
    e.pageOptions["left"] = alikeOptions({s.boxes.begin(), s.boxes.begin() + 4}, 16);
    e.pageOptions["right"] = alikeOptions({s.boxes.begin() + 4, s.boxes.end()}, 16);
  });
}
BENCHMARK(BM_ShuffleTwoPageWalkOfAllPairs)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_FitThroughTheHandler(benchmark::State& state) {
  albumtest::Service svc;
  svc.open(gridAlbum());
  timings t;
  int64_t i = 0;
  for (auto _ : state) {
    const std::string body = R"({"photoIds": [2000, 2001, 2002], "gap": )" + std::to_string(0.1 + 0.1 * (i++ % 5)) + "}";
    check(state, t.time([&] { return svc.post(spreadPath(10, "fit"), body); }));
  }
  t.report(state);
}
BENCHMARK(BM_FitThroughTheHandler)->Unit(benchmark::kMillisecond)->Iterations(500);

void BM_SpacingThroughTheHandler(benchmark::State& state) {
  albumtest::Service svc;
  svc.open(album::testdata::bigAlbum());
  timings t;
  int64_t i = 0;
  for (auto _ : state) {
    const std::string margin = std::to_string(0.2 + 0.1 * static_cast<double>(i % 5));
    const std::string body = R"({"left": {"margin": )" + margin + R"(, "gap": 0.2}, "right": {"margin": )" + margin +
                             R"(, "gap": 0.2}, "continuing": )" + (i % 10 ? "true" : "false") + "}";
    const int64_t spread = 3 + i++ % 50;
    check(state, t.time([&] { return svc.post(spreadPath(spread, "spacing"), body); }));
  }
  t.report(state);
}
BENCHMARK(BM_SpacingThroughTheHandler)->Unit(benchmark::kMillisecond)->Iterations(500);

}  // namespace
}  // namespace studio

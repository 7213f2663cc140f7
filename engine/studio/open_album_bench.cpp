// The costs of one edit on a large album (3000 photo records, 60 spreads of 8 boxes): storing
// the undo step, making the album view, a whole edit through the service's handler, a mix of the
// edits a photographer makes most, listing a spread's past looks over a full history, and
// writing the auto-save file.
#include <algorithm>
#include <array>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include "album/testdata/full_album.h"
#include "printfile/testing.h"
#include "printfile/texts.h"
#include "studio/open_album_testing.h"
#include "studio/edit/past_looks.h"

namespace studio {
namespace {

session openSession() {
  session s = freshSession();
  s.startAlbum(album::testdata::bigAlbum());
  return s;
}

void BM_RememberAStep(benchmark::State& state) {
  session s = openSession();
  for (auto _ : state) {
    s.remember("Moved spread 3");
    s.design->spreads[3].layoutName = "x";
  }
  state.counters["steps kept"] = static_cast<double>(s.history.earlier.size());
}
BENCHMARK(BM_RememberAStep)->Unit(benchmark::kMicrosecond);

void BM_AlbumView(benchmark::State& state) {
  session s = openSession();
  for (auto _ : state) {
    benchmark::DoNotOptimize(s.albumView());
  }
}
BENCHMARK(BM_AlbumView)->Unit(benchmark::kMillisecond);

// The same album with the 60 text boxes of a 40-spread album on its first 40 spreads; the view
// fits each box, and after the first view every fitted size is kept.
album::Album withTexts() {
  album::Album a = album::testdata::bigAlbum();
  auto texts = printfile::testing::sixtyTexts();
  for (size_t i = 0; i < texts.size(); ++i) a.spreads[i % 40].texts.push_back(texts[i]);
  return a;
}

void BM_AlbumViewWithTexts(benchmark::State& state) {
  session s = freshSession();
  s.startAlbum(withTexts());
  benchmark::DoNotOptimize(s.albumView());
  for (auto _ : state) {
    benchmark::DoNotOptimize(s.albumView());
  }
}
BENCHMARK(BM_AlbumViewWithTexts)->Unit(benchmark::kMillisecond);

// What the view spends on its text boxes once their sizes are kept.
void BM_WarmFittingOfTheTexts(benchmark::State& state) {
  album::Album a = withTexts();
  for (const auto& sp : a.spreads)
    for (const auto& t : sp.texts) benchmark::DoNotOptimize(printfile::FitSize(t));
  for (auto _ : state)
    for (const auto& sp : a.spreads)
      for (const auto& t : sp.texts) benchmark::DoNotOptimize(printfile::FitSize(t));
}
BENCHMARK(BM_WarmFittingOfTheTexts)->Unit(benchmark::kMillisecond);


// One edit as the web interface makes it: the request through every wrapper, the undo step, the
// change and the album view as the answer. Every call is timed so that the slowest edits show.
void BM_EditThroughTheHandler(benchmark::State& state) {
  albumtest::Service svc;
  svc.open(album::testdata::bigAlbum());
  std::vector<double> ms;
  int64_t i = 0;
  for (auto _ : state) {
    std::string target = "/api/spreads/" + std::to_string(3 + i % 40) + "/move";
    std::string body = "{\"to\":" + std::to_string(10 + (i * 7) % 40) + "}";
    ++i;
    auto start = std::chrono::steady_clock::now();
    Response res = svc.post(target, std::move(body));
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    if (res.status != 200) state.SkipWithError(("edit answered " + std::to_string(res.status)).c_str());
    benchmark::DoNotOptimize(res.body.data());
  }
  std::sort(ms.begin(), ms.end());
  if (!ms.empty()) {
    state.counters["p50 ms"] = ms[ms.size() / 2];
    state.counters["p99 ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    state.counters["max ms"] = ms.back();
  }
}
BENCHMARK(BM_EditThroughTheHandler)->Unit(benchmark::kMillisecond)->Iterations(500);

// The edits a photographer makes most, in turn, each a whole request through the handler on the
// large album: moving a photo, a shuffle, a layout from the list, a paper colour and an undo.
// Spreads are visited out of order, so the layout options are asked of the engine the first
// time a spread is shuffled or laid out, and again after an undo empties them. Every call is
// timed; the counters give the median and the 99th percentile of the whole mix and of each edit,
// and of the mix in the handler's own processor time, which a loaded machine stretches less.
void BM_EditMix(benchmark::State& state) {
  albumtest::Service svc;
  svc.open(album::testdata::bigAlbum());
  constexpr std::array<const char*, 5> kinds = {"move", "shuffle", "layout", "paper", "undo"};
  auto edit = [](int64_t i) -> std::pair<std::string, std::string> {
    const int64_t round = i / 5, spread = (round * 7) % 60;
    const std::string at = "/api/spreads/" + std::to_string(spread) + "/";
    switch (i % 5) {
      case 0:
        return {at + "area", fmt::format(R"({{"photoId":{},"area":{{"x":{},"y":1,"width":4,"height":3}}}})",
                                          spread * 8 + round % 8, 1 + round % 10)};
      case 1:
        return {at + "shuffle", R"({"step":1})"};
      case 2:
        return {at + "layout", fmt::format(R"({{"choice":{}}})", 1 + round % 5)};
      case 3:
        return {at + "background", fmt::format(R"({{"colour":"#F{}F0E8"}})", round % 10)};
      default:
        return {"/api/undo", ""};
    }
  };
  auto threadMs = [] {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
  };
  std::vector<double> all, cpu;
  std::array<std::vector<double>, 5> each;
  int64_t i = 0;
  for (auto _ : state) {
    auto [target, body] = edit(i);
    const double cpuStart = threadMs();
    auto start = std::chrono::steady_clock::now();
    Response res = svc.post(target, std::move(body));
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    cpu.push_back(threadMs() - cpuStart);
    all.push_back(ms);
    each[static_cast<size_t>(i % 5)].push_back(ms);
    ++i;
    if (res.status != 200) state.SkipWithError((target + " answered " + std::to_string(res.status)).c_str());
    benchmark::DoNotOptimize(res.body.data());
  }
  auto percentile = [](std::vector<double> ms, size_t per100) {
    std::sort(ms.begin(), ms.end());
    return ms.empty() ? 0.0 : ms[std::min(ms.size() - 1, ms.size() * per100 / 100)];
  };
  state.counters["p50 ms"] = percentile(all, 50);
  state.counters["p99 ms"] = percentile(all, 99);
  state.counters["p50 cpu ms"] = percentile(cpu, 50);
  state.counters["p99 cpu ms"] = percentile(cpu, 99);
  for (size_t k = 0; k < kinds.size(); ++k) {
    state.counters[std::string(kinds[k]) + " p50 ms"] = percentile(each[k], 50);
    state.counters[std::string(kinds[k]) + " p99 ms"] = percentile(each[k], 99);
  }
  double load[3] = {0, 0, 0};
  if (getloadavg(load, 3) == 3) state.counters["load 1 min"] = load[0];
}
BENCHMARK(BM_EditMix)->Unit(benchmark::kMillisecond)->Iterations(1000);

void BM_UndoRedo(benchmark::State& state) {
  session s = openSession();
  for (int i = 0; i < 10; ++i) s.remember("");
  for (auto _ : state) {
    s.step(true);
    s.step(false);
  }
}
BENCHMARK(BM_UndoRedo)->Unit(benchmark::kMicrosecond);

void BM_PastLooksOverAFullHistory(benchmark::State& state) {
  session s = openSession();
  for (int i = 0; i < 100; ++i) {
    s.remember("");
    s.design->spreads[static_cast<size_t>(i % 60)].layoutName = std::to_string(i);
  }
  for (auto _ : state) benchmark::DoNotOptimize(pastLooks(s, 7));
}
BENCHMARK(BM_PastLooksOverAFullHistory)->Unit(benchmark::kMillisecond);

void BM_WriteTheAutoSaveFile(benchmark::State& state) {
  albumtest::Folder dir;
  album::Album a = album::testdata::bigAlbum();
  std::string path = autosavePath(dir.path(), "0123456789abcdef");
  for (auto _ : state) {
    if (!writeAlbum(path, a)) state.SkipWithError("write failed");
  }
}
BENCHMARK(BM_WriteTheAutoSaveFile)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace studio

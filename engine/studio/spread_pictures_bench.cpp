// A spread's picture through the service's handler: a 12x12 spread of six photos whose 1600-pixel
// copies are already in the thumbnail cache, drawn (cold: the picture folder emptied before every
// call) against served from its file (warm). And the resident memory of the process before and
// after the book preview of a 60-spread album asks for every spread's picture at once.
#include <cstdlib>
#include <fstream>
#include <future>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>

#include "memory/memory.h"
#include "studio/plan_build.h"
#include "studio/spread_pictures.h"
#include "studio/spread_pictures_testing.h"

namespace studio {
namespace {

// The shoot with every copy made, once for both benchmarks.
picturetest::Shoot& shoot() {
  static picturetest::Shoot s({6}, 3000, 2000);
  static const bool warmed = [] {
    album::Album a = s.albumNow();
    warmSpreadThumbs(*s.s, album::UsedPhotoIDs(a), std::vector<photo::Photo>(a.photos.begin(), a.photos.end()),
                     s.folder);
    s.s->warming.wait();
    return true;
  }();
  (void)warmed;
  return s;
}

void picture(benchmark::State& state, picturetest::Shoot& sh) {
  Response res = sh.get("/api/spreads/0/picture");
  if (res.status != 200) state.SkipWithError(("the picture failed: " + res.body).c_str());
  benchmark::DoNotOptimize(res.body);
}

void BM_PictureCold(benchmark::State& state) {
  picturetest::Shoot& sh = shoot();
  for (auto _ : state) {
    state.PauseTiming();
    clearPreviews(*sh.s);
    state.ResumeTiming();
    picture(state, sh);
  }
}
BENCHMARK(BM_PictureCold)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

void BM_PictureWarm(benchmark::State& state) {
  picturetest::Shoot& sh = shoot();
  picture(state, sh);
  for (auto _ : state) picture(state, sh);
}
BENCHMARK(BM_PictureWarm)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);

// A figure of the process's memory from /proc/self/status ("VmRSS:" now, "VmHWM:" the peak), in
// MiB.
double statusMiB(std::string_view name) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.starts_with(name)) return std::atof(line.c_str() + name.size()) / 1024;
  return 0;
}

void BM_BookPreviewResident(benchmark::State& state) {
  constexpr int kSpreads = 60;
  picturetest::Shoot sh(std::vector<int>(kSpreads, 3), 3000, 2000);
  album::Album a = sh.albumNow();
  warmSpreadThumbs(*sh.s, album::UsedPhotoIDs(a), std::vector<photo::Photo>(a.photos.begin(), a.photos.end()),
                   sh.folder);
  sh.s->warming.wait();
  double before = 0, peak = 0, after = 0;
  for (auto _ : state) {
    clearPreviews(*sh.s);
    memory::HandBack();
    before = statusMiB("VmRSS:");
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
    std::vector<std::future<int>> asked;
    for (int i = 0; i < kSpreads; ++i)
      asked.push_back(std::async(std::launch::async, [&sh, i] {
        return sh.get("/api/spreads/" + std::to_string(i) + "/picture").status;
      }));
    for (auto& f : asked)
      if (f.get() != 200) state.SkipWithError("a picture failed");
    peak = statusMiB("VmHWM:");
    after = statusMiB("VmRSS:");
  }
  state.counters["rss_before_MiB"] = before;
  state.counters["rss_peak_MiB"] = peak;
  state.counters["rss_after_MiB"] = after;
}
BENCHMARK(BM_BookPreviewResident)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace studio

// A spread's picture through the service's handler: a 12x12 spread of six photos whose 1600-pixel
// copies are already in the thumbnail cache, drawn (cold: the picture folder emptied before every
// call) against served from its file (warm).
#include <stdexcept>
#include <string>

#include <benchmark/benchmark.h>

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

}  // namespace
}  // namespace studio

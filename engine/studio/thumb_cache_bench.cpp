// The tray and spread copies of one photo written from the picture a scan decoded: the
// processor time each photo of an intake costs beside the reading itself. The picture is a
// 24-megapixel camera JPEG as the scan decodes it (DCT-scaled by 2, 3000 × 2000), upright or
// with a quarter turn to make.
#include <benchmark/benchmark.h>

#include <cstring>

#include "picture/bench_testing.h"
#include "studio/shoot.h"
#include "studio/testing.h"

namespace {

photo::Image lookLike(int w, int h) {
  picture::RGBA p = picture::bench::photoLike(w, h);
  photo::Image look = photo::Image::Uninitialised(w, h);
  std::memcpy(look.pix.data(), p.pix, look.pix.size());
  return look;
}

void BM_SaveTrayThumb(benchmark::State& state) {
  studio::testing::TempDir dir;
  const studio::thumbCache cache{dir.path() + "/cache"};
  const photo::Image look = lookLike(3000, 2000);
  photo::Photo p;
  p.Path = dir.path() + "/IMG_0001.jpg";
  p.TurnClockwise = static_cast<int>(state.range(0));
  for (auto _ : state) studio::saveTrayThumb(cache, dir.path(), look, p);
  state.SetLabel(state.range(0) == 0 ? "upright" : "turned a quarter");
}

}  // namespace

BENCHMARK(BM_SaveTrayThumb)->Arg(0)->Arg(90)->Unit(benchmark::kMillisecond);

// Milliseconds of the YuNet face finder on one upright picture of 1600 pixels (the size every
// photo is looked at), on one thread as the scan's workers run it, at the picture's own size and
// shrunk to the longest side that face finding gives it.
#include <benchmark/benchmark.h>

#include "photo/models.h"
#include "photo/photo_ai_testing.h"
#include "photo/upright.h"
#include "photo/yunet.h"

namespace photo {
namespace {

void BM_YunetOn1600(benchmark::State& state) {
  setBundleFolder(aitest::sourceShare());
  auto rt = runtimeForAI();
  if (!rt) {
    state.SkipWithError(("no runtime (run engine/photo/setup.sh): " + rt.error().message()).c_str());
    return;
  }
  auto finder = yunetOf(**rt, false, int(state.range(2)));
  if (!finder) {
    state.SkipWithError(finder.error().message().c_str());
    return;
  }
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  Image pic = scaleRGBA(aitest::loadPhoto(aitest::astronautPath()), w, h);
  size_t found = 0;
  // The first run of a size plans the session's memory for it; a scan pays that once.
  if (auto warm = (*finder)->faces(pic); !warm) {
    state.SkipWithError(warm.error().message().c_str());
    return;
  }
  for (auto _ : state) {
    auto faces = (*finder)->faces(pic);
    if (!faces) {
      state.SkipWithError(faces.error().message().c_str());
      break;
    }
    found = faces->size();
  }
  state.counters["faces"] = double(found);
  (*finder)->close();
}
// The third number is the longest side the finder gives the model (0: the picture's own size);
// face finding uses kYunetFindingSide.
BENCHMARK(BM_YunetOn1600)
    ->Args({1600, 1067, 0})
    ->Args({1600, 1600, 0})
    ->Args({1600, 1067, kYunetFindingSide})
    ->Args({1600, 1067, 960})
    ->Args({1600, 1067, 896})
    ->Args({1600, 1067, 800})
    ->Args({1600, 1067, 640})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace photo

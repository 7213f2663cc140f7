// Milliseconds of the YuNet face finder on one upright picture of 1600 pixels (the size every
// photo is looked at), on one thread as the scan's workers run it.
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
  auto finder = yunetOf(**rt, false);
  if (!finder) {
    state.SkipWithError(finder.error().message().c_str());
    return;
  }
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  Image pic = scaleRGBA(aitest::loadPhoto(aitest::astronautPath()), w, h);
  size_t found = 0;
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
BENCHMARK(BM_YunetOn1600)->Args({1600, 1067})->Args({1600, 1600})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace photo

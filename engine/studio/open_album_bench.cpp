// The costs of one edit on a large album (3000 photo records, 60 spreads of 8 boxes): storing
// the undo step, making the album view, listing a spread's past looks over a full history, and
// writing the auto-save file.
#include <benchmark/benchmark.h>

#include "studio/open_album_testing.h"

namespace studio {
namespace {

using albumtest::bigAlbum;

session openSession() {
  session s = freshSession();
  s.startAlbum(bigAlbum());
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
    benchmark::DoNotOptimize(core::json::dump(s.albumView()));
  }
}
BENCHMARK(BM_AlbumView)->Unit(benchmark::kMillisecond);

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
  for (auto _ : state) benchmark::DoNotOptimize(s.pastLooks(7));
}
BENCHMARK(BM_PastLooksOverAFullHistory)->Unit(benchmark::kMillisecond);

void BM_WriteTheAutoSaveFile(benchmark::State& state) {
  albumtest::Folder dir;
  album::Album a = bigAlbum();
  std::string path = autosavePath(dir.path(), "0123456789abcdef");
  for (auto _ : state) {
    if (!writeAlbum(path, a)) state.SkipWithError("write failed");
  }
}
BENCHMARK(BM_WriteTheAutoSaveFile)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace studio

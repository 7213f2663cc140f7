// Reading and writing the album file of a large shoot: 3000 photo records and 60 spreads.
#include <benchmark/benchmark.h>

#include "album/json.h"
#include "album/testdata/full_album.h"

namespace {

using album::testdata::bigAlbum;

// One album built before the loop serves every pass, so building it is not timed, while freeing
// text at the end of a pass is.
void BM_WriteAlbum(benchmark::State& state) {
  album::Album a = bigAlbum();
  size_t bytes = 0;
  for (auto _ : state) {
    std::string text = album::WriteAlbum(a, 2);
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  // bytes outlives text, which is gone by now, and each pass writes the same album, so the last
  // size stands for all.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_WriteAlbum)->Unit(benchmark::kMillisecond);

void BM_ReadAlbum(benchmark::State& state) {
  // The input is the writer's own output, made untimed with the same second argument as in
  // BM_WriteAlbum.
  std::string text = album::WriteAlbum(bigAlbum(), 2);
  for (auto _ : state) {
    auto a = album::ReadAlbum(text);
    if (!a) state.SkipWithError(a.error().message().c_str());
    benchmark::DoNotOptimize(a);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadAlbum)->Unit(benchmark::kMillisecond);

void BM_CopySpreads(benchmark::State& state) {
  album::Album a = bigAlbum();
  for (auto _ : state) {
    auto copy = a.spreads;  // what an undo step takes
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_CopySpreads)->Unit(benchmark::kMicrosecond);

}  // namespace

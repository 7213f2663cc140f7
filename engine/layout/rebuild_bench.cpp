#include <benchmark/benchmark.h>

#include "layout/rebuild.h"

namespace {

// A pinwheel (five boxes that no straight cut separates) beside a row of n - 5 boxes: the page has
// no tree, and every way of cutting off the row meets the pinwheel again.
std::vector<layout::Rect> besidePinwheel(int n) {
  std::vector<layout::Rect> rects = {{0, 0, 6, 4}, {6, 0, 4, 6}, {4, 6, 6, 4}, {0, 4, 4, 6}, {4, 4, 2, 2}};
  for (int i = 0; i + 5 < n; ++i) rects.push_back({10.5 + 1.5 * i, 0, 1, 10});
  return rects;
}

// A grid of n boxes, three a column: a tree exists and is found straight away.
std::vector<layout::Rect> grid(int n) {
  std::vector<layout::Rect> rects;
  for (int i = 0; i < n; ++i) rects.push_back({1.5 * (i / 3), 3.5 * (i % 3), 1, 3});
  return rects;
}

void BM_TreeFromRectsNoTree(benchmark::State& state) {
  const auto rects = besidePinwheel(int(state.range(0)));
  for (auto _ : state) {
    auto t = layout::TreeFromRects(rects);
    benchmark::DoNotOptimize(t);
  }
}
BENCHMARK(BM_TreeFromRectsNoTree)->DenseRange(8, 30, 2)->Unit(benchmark::kMicrosecond);

void BM_TreeFromRectsGrid(benchmark::State& state) {
  const auto rects = grid(int(state.range(0)));
  for (auto _ : state) {
    auto t = layout::TreeFromRects(rects);
    benchmark::DoNotOptimize(t);
  }
}
BENCHMARK(BM_TreeFromRectsGrid)->DenseRange(8, 30, 2)->Unit(benchmark::kMicrosecond);

}  // namespace

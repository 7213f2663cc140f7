#include <benchmark/benchmark.h>

#include "layout/tree.h"

namespace {

// Enumerating and fitting every tree for n photos in a 10.25 × 11 page, as one page search of a
// spread does.
void BM_BestEveryTree(benchmark::State& state) {
  const int n = int(state.range(0));
  const double shapes[] = {1.5, 0.667, 1.0, 1.333, 0.75, 1.5};
  std::vector<double> aspects, strengths;
  for (int i = 0; i < n; ++i) {
    aspects.push_back(shapes[i % 6]);
    strengths.push_back(0.4 + 0.1 * i);
  }
  for (auto _ : state) {
    layout::Seeded random(1);
    auto a = layout::Best(aspects, strengths, false, 16, random, 10.25, 11, 0.2, 0.05);
    benchmark::DoNotOptimize(a);
  }
}
// Enumerating and fitting every tree for 1 to 6 photos; sampling (at most 6000 draws, 1500
// trees) and fitting beyond.
BENCHMARK(BM_BestEveryTree)->DenseRange(1, 12)->Unit(benchmark::kMicrosecond);

void BM_TreesFor(benchmark::State& state) {
  const int n = int(state.range(0));
  for (auto _ : state) {
    layout::Seeded random(1);
    auto t = layout::TreesFor(n, random);
    benchmark::DoNotOptimize(t);
  }
}
BENCHMARK(BM_TreesFor)->DenseRange(1, 8)->Unit(benchmark::kMicrosecond);

}  // namespace

// Every library change copies the list and rewrites the whole file; this measures one change
// of a large library (the file is synced before it replaces the old one).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "projects/projects.h"

namespace {

void BM_UpdateLibrary(benchmark::State& state) {
  auto dir = std::filesystem::temp_directory_path() / ("projects-bench-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  auto store = projects::Open((dir / "projects.json").string());
  std::string id;
  for (int i = 0; i < state.range(0); ++i) {
    projects::Project p;
    p.id = projects::newID();
    p.name = "Album " + std::to_string(i);
    p.folder = "/photos/shoot-" + std::to_string(i);
    if (!(*store)->Add(p)) state.SkipWithError("add failed");
    id = p.id;
  }
  int n = 0;
  for (auto _ : state) {
    if (!(*store)->Update(id, [&](projects::Project& p) { p.spreads = ++n; })) state.SkipWithError("update failed");
  }
  benchmark::DoNotOptimize((*store)->All());
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_UpdateLibrary)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_AllLibrary(benchmark::State& state) {
  auto store = projects::Store::inMemory();
  for (int i = 0; i < state.range(0); ++i) (void)store->Create("Album " + std::to_string(i), "", "/p", "12x12");
  for (auto _ : state) benchmark::DoNotOptimize(store->All());
}
BENCHMARK(BM_AllLibrary)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

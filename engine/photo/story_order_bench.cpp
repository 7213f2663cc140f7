/*
 * Times two things with Google Benchmark: putting a made-up shoot into story order, and reading
 * camera facts from a JPEG held in memory. Both prepare their input before the timed loop starts.
 */
#include <fstream>
#include <random>
#include <sstream>

#include <benchmark/benchmark.h>

#include "photo/camera_facts.h"
#include "photo/story_order.h"

namespace {

std::vector<photo::Photo> shoot(size_t n, int timedPercent) {
  // The fixed seed gives the same shoot on each run, so timings can be compared.
  std::mt19937 rng(42);
  std::vector<photo::Photo> out(n);
  for (size_t i = 0; i < n; ++i) {
    out[i].Path = "/shoot/IMG_" + std::to_string(rng() % 100000) + ".JPG";
    if (static_cast<int>(rng() % 100) < timedPercent) {
      out[i].HasTime = true;
      out[i].TakenAt = core::Time::from_civil(2024, 6, 1, 10, 0, 0, 0, 0).add_ns(static_cast<int64_t>(rng() % 36000) * 1000000000);
    }
  }
  return out;
}

void StoryOrder(benchmark::State& state) {
  auto base = shoot(static_cast<size_t>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) {
    // The sort works in place, so each round needs a fresh unsorted copy; the time for copying is
    // counted too.
    auto photos = base;
    photo::sortIntoStoryOrder(photos);
    benchmark::DoNotOptimize(photos.data());
  }
}
// All timed, the stray placement, and names only.
BENCHMARK(StoryOrder)->Args({5000, 100})->Args({5000, 90})->Args({5000, 10})->Unit(benchmark::kMillisecond);

void CameraFacts(benchmark::State& state) {
  std::ifstream f(std::string(TV_TEST_DIR) + "/testdata/camera_offsets.jpg", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(f)), {});
  for (auto _ : state) {
    std::istringstream in(bytes);
    benchmark::DoNotOptimize(photo::readCameraFacts(in));
  }
}
BENCHMARK(CameraFacts)->Unit(benchmark::kMicrosecond);

}  // namespace

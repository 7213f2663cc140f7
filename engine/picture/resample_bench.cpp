// The Catmull-Rom resampler on a 24-megapixel photo, RGBA and YCbCr sources, shrunk to 1600
// and enlarged to 7275 pixels wide, beside `vips resize` with its cubic kernel on the same
// pixels (one thread, input from a .v file, the program's start included). allocs_per_call
// counts the heap allocations of one call: all of them are made before the first output row
// (tap lists and the window's rows), none while rows are read and combined.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <new>

#include <fmt/format.h>

#include "core/counted_new_testing.h"
#include "picture/bench_testing.h"
#include "picture/encode.h"
#include "picture/resample.h"
#include "photo/decode.h"

using core::testing::gAllocations;

namespace {

using namespace picture;

constexpr int kW = 6000, kH = 4000;

struct Fixture {
  bench::TempDir dir;
  RGBA rgba;
  YCbCr ycc;
  std::string rgbaV, yccV;  // the same pixels as libvips files
  Fixture() { bench::onOwnThread([this] { make(); }); }
  void make() {
    rgba = bench::photoLike(kW, kH);
    std::string jpeg = *encodeJPEG(rgba, {90});
    std::string path = dir / "photo.jpg";
    std::ofstream(path, std::ios::binary) << jpeg;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ycc = std::get<YCbCr>(adoptPlanes(std::move(*photo::DecodePlanes(f))));
    std::fclose(f);
    // The planes' RGB conversion is what libvips gets for the YCbCr case.
    std::ofstream(dir / "rgba.png", std::ios::binary) << *encodePNG(rgba);
    std::ofstream(dir / "ycc.png", std::ios::binary) << *encodePNG(toRGBA(ycc));
    rgbaV = dir / "rgba.v";
    yccV = dir / "ycc.v";
    bench::timedRun({"vips", "copy", dir / "rgba.png", rgbaV});
    bench::timedRun({"vips", "copy", dir / "ycc.png", yccV});
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

int heightFor(int w) { return static_cast<int>(static_cast<long long>(kH) * w / kW); }

void BM_CatmullRom(benchmark::State& state, bool planes) {
  Fixture& f = fixture();
  int w = static_cast<int>(state.range(0)), h = heightFor(w);
  // Touched once beforehand: the first touch of fresh pages costs the same whatever fills them.
  RGBA target(rect(w, h));
  Picture src = planes ? Picture(f.ycc) : Picture(f.rgba);
  long long calls = 0, before = 0, allocations = 0;
  for (auto _ : state) {
    before = gAllocations.load();
    catmullRom(target, src, rect(kW, kH));
    allocations += gAllocations.load() - before;
    ++calls;
    benchmark::DoNotOptimize(target.pix[0]);
  }
  state.counters["allocs_per_call"] = double(allocations) / double(calls);
  state.counters["Mpix_out_per_s"] =
      benchmark::Counter(double(w) * h * double(calls) / 1e6, benchmark::Counter::kIsRate);
}

void BM_VipsResize(benchmark::State& state, bool planes) {
  Fixture& f = fixture();
  int w = static_cast<int>(state.range(0)), h = heightFor(w);
  std::string out = f.dir / "out.v";
  for (auto _ : state) {
    double s = bench::timedRun({"vips", "resize", planes ? f.yccV : f.rgbaV, out, fmt::format("{}", double(w) / kW),
                                "--vscale", fmt::format("{}", double(h) / kH), "--kernel", "cubic"},
                               {"VIPS_CONCURRENCY=1"});
    if (s < 0) {
      state.SkipWithError("vips resize did not run (is libvips-tools installed?)");
      break;
    }
    state.SetIterationTime(s);
  }
}

BENCHMARK_CAPTURE(BM_CatmullRom, rgba, false)->Arg(1600)->Arg(7275)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CatmullRom, ycbcr, true)->Arg(1600)->Arg(7275)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_VipsResize, rgba, false)->Arg(1600)->Arg(7275)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_VipsResize, ycbcr, true)->Arg(1600)->Arg(7275)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

// Cost of the per-pixel drawing geometry. Each benchmark walks a 64 × 64 grid of points so the
// branches see the mix a real block or mask sees, and reports the heap allocations made per call
// (counted by the replaced operator new of core/counted_new_testing.h), which must stay 0.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "album/geometry.h"
#include "core/counted_new_testing.h"

using core::testing::gAllocations;

namespace {

using namespace album;

// One pass over the grid makes 64 × 64 = 4096 calls. Centres run from 0.5 / 64 = 0.0078 to 63.5 /
// 64 = 0.992, so u and v never hit 0 or 1 exactly.
constexpr int kGrid = 64;

// Runs fn(u, v) over the grid's pixel centres and reports nanoseconds and allocations per call.
template <class F>
void perPixel(benchmark::State& state, F fn) {
  long long calls = 0;
  // The counter is a running total, so only its growth across the loop counts. What a benchmark
  // builds before calling perPixel, such as a Block with its strings, stays out of the figure.
  long long before = gAllocations.load();
  for (auto _ : state) {
    for (int j = 0; j < kGrid; j++) {
      for (int i = 0; i < kGrid; i++) {
        double u = (i + 0.5) / kGrid, v = (j + 0.5) / kGrid;
        // Keeps the result alive, or the compiler could drop a call whose value nobody uses and
        // the loop would time nothing.
        benchmark::DoNotOptimize(fn(u, v));
      }
    }
    calls += kGrid * kGrid;
  }
  long long allocations = gAllocations.load() - before;
  state.SetItemsProcessed(calls);
  // The fallback divisor of 1 avoids 0 / 0 when the loop never ran.
  state.counters["allocs_per_call"] = double(allocations) / double(calls ? calls : 1);
  // The rate divides calls by elapsed time and the inversion turns that into time per call: 4096
  // calls in 40.96 µs give 10 ns.
  state.counters["ns_per_call"] =
      benchmark::Counter(double(calls), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The lambdas below scale u and v by this 4 × 1.5 size and Local adds the origin (3, 2), so a
// change of area must be carried into them. The turn of 12 degrees gives Local a real rotation to
// undo.
Block sampleBlock() {
  Block b;
  b.area = {3, 2, 4, 1.5};
  b.colour = "#336699";
  b.rotate = 12;
  b.opacity = 0.8;
  return b;
}

RGB reader(std::string_view s) {
  return s.size() > 3 ? RGB{double(s[1]), double(s[2]), double(s[3])} : RGB{};
}

void BM_Local(benchmark::State& state) {
  Block b = sampleBlock();
  perPixel(state, [&](double u, double v) { return Local(b, 3 + 4 * u, 2 + 1.5 * v); });
}
void BM_Reach(benchmark::State& state) {
  Block b = sampleBlock();
  // Reach takes no point, so the angle varies instead, from about 0.7 to 89.3 degrees, and no two
  // neighbouring columns ask the same question.
  perPixel(state, [&](double u, double) {
    b.rotate = u * 90;
    return Reach(b);
  });
}
void BM_InsideTorn(benchmark::State& state) {
  Block b = sampleBlock();
  b.torn = true;
  perPixel(state, [&](double u, double v) { return Inside(b, 4 * u, 1.5 * v); });
}
void BM_InsideTapeStamp(benchmark::State& state) {
  Block b = sampleBlock();
  b.ends = true;
  b.stamp = true;
  perPixel(state, [&](double u, double v) { return Inside(b, 4 * u, 1.5 * v); });
}
void BM_InsideRound(benchmark::State& state) {
  Block b = sampleBlock();
  b.round = true;
  perPixel(state, [&](double u, double v) { return Inside(b, 4 * u, 1.5 * v); });
}
void BM_InStampNotch(benchmark::State& state) {
  perPixel(state, [](double u, double v) { return InStampNotch(600 * u, 400 * v, 600, 400); });
}
void BM_Shade(benchmark::State& state) {
  Block b = sampleBlock();
  // No second colour is set, so the fade acts on the opacity here; BM_ColourAtGradient sets one
  // and times the fade as a colour run.
  b.fade = "right";
  perPixel(state, [&](double u, double v) { return Shade(b, u, v); });
}
void BM_ColourAtGradient(benchmark::State& state) {
  Block b = sampleBlock();
  b.to = "#FFCC00";
  b.fade = "left";
  perPixel(state, [&](double u, double v) { return ColourAt(b, u, v, reader); });
}
void BM_FoilAt(benchmark::State& state) {
  perPixel(state, [](double u, double v) { return FoilAt("gold", u, v); });
}
void BM_MixedSoftLight(benchmark::State& state) {
  // Both values sweep nearly the whole 0 to 255 range, so the darkening and lightening halves of
  // soft-light are both timed.
  perPixel(state, [](double u, double v) { return Mixed("soft-light", 255 * u, 255 * v); });
}
void BM_MeltAtOut(benchmark::State& state) {
  perPixel(state, [](double u, double v) { return MeltAt("out", u, v); });
}
// The mask is a template argument, so the lambda needs no capture. A string literal cannot be such
// an argument, hence the named arrays below.
template <const char* Mask>
void BM_InShape(benchmark::State& state) {
  perPixel(state, [](double u, double v) { return InShape(Mask, 600 * u, 400 * v, 600, 400); });
}
constexpr char kBlob[] = "blob";
constexpr char kCloud[] = "cloud";
constexpr char kScallop[] = "scallop";
constexpr char kHouse[] = "house";
void BM_TiltOutline(benchmark::State& state) {
  // The first argument runs from about 0.5 to 1.5 and the angle from about -10 to 10 degrees, so
  // both signs are covered.
  perPixel(state, [](double u, double v) { return TiltOutline(0.5 + u, 20 * v - 10); });
}
void BM_BackdropArea(benchmark::State& state) {
  Spec spec;
  spec.pageWidth = 12;
  spec.pageHeight = 12;
  perPixel(state, [&](double u, double v) { return BackdropArea(spec, u < 0.5 ? "left" : "right", v); });
}
void BM_BlurRadius(benchmark::State& state) {
  Spec spec;
  spec.pageWidth = 12;
  perPixel(state, [&](double u, double) { return BlurRadius(u, spec); });
}

// Shows that the counter sees allocations: a text too long for the small-string buffer is one
// allocation a call.
void BM_CounterCheck(benchmark::State& state) {
  perPixel(state, [](double u, double) { return std::string(40, char('a' + int(u * 20))).size(); });
}

BENCHMARK(BM_CounterCheck);
BENCHMARK(BM_Local);
BENCHMARK(BM_Reach);
BENCHMARK(BM_InsideTorn);
BENCHMARK(BM_InsideTapeStamp);
BENCHMARK(BM_InsideRound);
BENCHMARK(BM_InStampNotch);
BENCHMARK(BM_Shade);
BENCHMARK(BM_ColourAtGradient);
BENCHMARK(BM_FoilAt);
BENCHMARK(BM_MixedSoftLight);
BENCHMARK(BM_MeltAtOut);
BENCHMARK(BM_InShape<kBlob>)->Name("BM_InShape/blob");
BENCHMARK(BM_InShape<kCloud>)->Name("BM_InShape/cloud");
BENCHMARK(BM_InShape<kScallop>)->Name("BM_InShape/scallop");
BENCHMARK(BM_InShape<kHouse>)->Name("BM_InShape/house");
BENCHMARK(BM_TiltOutline);
BENCHMARK(BM_BackdropArea);
BENCHMARK(BM_BlurRadius);

}  // namespace

// Photo finishing on a 1500 × 1000 box at 300 dots per inch, on one core, each beside the
// libvips operation that does the nearest job on the same pixels: a tone beside `vips recomb`
// with the same 3 × 3 matrix, a rounded frame with its shadow beside vips_composite2 of the piece
// over the canvas, a 5° turn with its shadow (and a 5° straightening) beside `vips similarity`
// with the bicubic interpolator, and sharpening at 0.7 beside `vips sharpen`.
//
// The vips commands run as programs with VIPS_CONCURRENCY=1, reading .v files; their figures
// include the program's start, so BM_VipsStart (`vips copy` of the same file) is measured too,
// and each gives its processor time as cpu_ms beside its wall time.
// The composite runs in this process through libvips's C interface and times the composite and
// its computing into memory only.
#include <sys/resource.h>

#include <benchmark/benchmark.h>

#include <fstream>

#include <fmt/format.h>

#include "composite.h"

#include "picture/bench_testing.h"
#include "picture/encode.h"
#include "printfile/looks.h"
#include "printfile/turns.h"

namespace {

using namespace printfile;
namespace bench = picture::bench;

constexpr int kW = 1500, kH = 1000, kDpi = 300, kMargin = 150;

struct Fixture {
  bench::TempDir dir;
  picture::RGBA piece, tiltPiece;
  std::string pieceV, rgbV, canvasV;
  Fixture() { bench::onOwnThread([this] { make(); }); }
  void make() {
    piece = bench::photoLike(kW, kH);
    picture::Rect big = straightenedSize(picture::rect(kW, kH), 5);
    tiltPiece = bench::photoLike(big.dx(), big.dy());
    std::ofstream(dir / "piece.png", std::ios::binary) << *picture::encodePNG(piece);
    picture::RGBA canvas(picture::rect(kW + 2 * kMargin, kH + 2 * kMargin));
    std::fill_n(canvas.pix, static_cast<size_t>(canvas.stride) * static_cast<size_t>(canvas.height()), uint8_t{255});
    std::ofstream(dir / "canvas.png", std::ios::binary) << *picture::encodePNG(canvas);
    pieceV = dir / "piece.v", rgbV = dir / "rgb.v", canvasV = dir / "canvas.v";
    bench::timedRun({"vips", "copy", dir / "piece.png", pieceV});
    bench::timedRun({"vips", "copy", dir / "canvas.png", canvasV});
    bench::timedRun({"vips", "extract_band", pieceV, rgbV, "0", "--n", "3"});
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

const std::vector<std::string> kOneThread = {"VIPS_CONCURRENCY=1"};

double childCPUSeconds() {
  rusage u{};
  getrusage(RUSAGE_CHILDREN, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The wall time of each run, and the program's processor time as cpu_ms: on a busy machine the
// processor times compare better than the wall times.
void vipsRun(benchmark::State& state, const std::vector<std::string>& argv) {
  double cpu = 0;
  int runs = 0;
  for (auto _ : state) {
    double before = childCPUSeconds();
    double s = bench::timedRun(argv, kOneThread);
    cpu += childCPUSeconds() - before;
    ++runs;
    if (s < 0) {
      state.SkipWithError("vips did not run (is libvips-tools installed?)");
      return;
    }
    state.SetIterationTime(s);
  }
  state.counters["cpu_ms"] = runs ? cpu / runs * 1000 : 0;
}

picture::RGBA freshCanvas() {
  picture::RGBA c(picture::rect(kW + 2 * kMargin, kH + 2 * kMargin));
  std::fill_n(c.pix, static_cast<size_t>(c.stride) * static_cast<size_t>(c.height()), uint8_t{255});
  return c;
}

const picture::Rect kBox{kMargin, kMargin, kMargin + kW, kMargin + kH};

framing roundedWithShadow() {
  framing f = frameIn("#FFFFFF", kDpi, 0.05, 0.1, 1);
  return f;
}

// --- a tone ---

void BM_Tone(benchmark::State& state) {
  Fixture& f = fixture();
  album::PhotoBox pb;
  pb.tone = "sepia";
  for (auto _ : state) benchmark::DoNotOptimize(applyLook(f.piece, pb).pix);
}
BENCHMARK(BM_Tone)->Unit(benchmark::kMillisecond);

void BM_VipsRecomb(benchmark::State& state) {
  Fixture& f = fixture();
  // The sepia step's own matrix.
  colourStep s = sepia(1 - 0.85);
  std::string matrix = f.dir / "sepia.mat";
  std::ofstream m(matrix);
  m << "3 3\n";
  for (auto& row : s.m) m << fmt::format("{} {} {}\n", row[0], row[1], row[2]);
  m.close();
  vipsRun(state, {"vips", "recomb", f.rgbV, f.dir / "recomb.v", matrix});
}
BENCHMARK(BM_VipsRecomb)->UseManualTime()->Unit(benchmark::kMillisecond);

// --- a rounded frame with its shadow ---

void BM_RoundedFrameWithShadow(benchmark::State& state) {
  Fixture& f = fixture();
  picture::RGBA canvas = freshCanvas();
  framing fr = roundedWithShadow();
  for (auto _ : state) {
    placeFramed(canvas, f.piece, kBox, 0, fr);
    benchmark::DoNotOptimize(canvas.pix[0]);
  }
  state.counters["border_px"] = fr.border;
  state.counters["corner_px"] = fr.corner;
}
BENCHMARK(BM_RoundedFrameWithShadow)->Unit(benchmark::kMillisecond);

void BM_VipsComposite2(benchmark::State& state) {
  Fixture& f = fixture();
  if (composite_start(1, 1) != 0) return state.SkipWithError("libvips did not start");
  double cpu = 0;
  int runs = 0;
  for (auto _ : state) {
    double c = 0;
    double s = composite_over_seconds(f.canvasV.c_str(), f.pieceV.c_str(), kMargin, kMargin, &c);
    if (s < 0) return state.SkipWithError("vips_composite2 failed");
    state.SetIterationTime(s);
    cpu += c, ++runs;
  }
  state.counters["cpu_ms"] = runs ? cpu / runs * 1000 : 0;
}
BENCHMARK(BM_VipsComposite2)->UseManualTime()->Unit(benchmark::kMillisecond);

// --- a 5° turn and a 5° straightening ---

void BM_TurnedWithShadow(benchmark::State& state) {
  Fixture& f = fixture();
  picture::RGBA canvas = freshCanvas();
  framing fr = frameIn("#FFFFFF", kDpi, 0, 0, 1);
  for (auto _ : state) {
    placeTurned(canvas, f.piece, kBox, 0, 5, fr);
    benchmark::DoNotOptimize(canvas.pix[0]);
  }
}
BENCHMARK(BM_TurnedWithShadow)->Unit(benchmark::kMillisecond);

void BM_StraightenedCut(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) benchmark::DoNotOptimize(turnAndCut(f.tiltPiece, kW, kH, 5).pix);
}
BENCHMARK(BM_StraightenedCut)->Unit(benchmark::kMillisecond);

void BM_VipsSimilarity(benchmark::State& state) {
  Fixture& f = fixture();
  vipsRun(state, {"vips", "similarity", f.pieceV, f.dir / "turned.v", "--angle", "5", "--interpolate", "bicubic"});
}
BENCHMARK(BM_VipsSimilarity)->UseManualTime()->Unit(benchmark::kMillisecond);

// --- sharpening ---

void BM_Sharpened(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) benchmark::DoNotOptimize(sharpened(f.piece, kDpi, 0.7).pix);
}
BENCHMARK(BM_Sharpened)->Unit(benchmark::kMillisecond);

void BM_VipsSharpen(benchmark::State& state) {
  Fixture& f = fixture();
  vipsRun(state, {"vips", "sharpen", f.rgbV, f.dir / "sharp.v"});
}
BENCHMARK(BM_VipsSharpen)->UseManualTime()->Unit(benchmark::kMillisecond);

// The program's start and a plain copy of the same file, which every vips figure above includes.
void BM_VipsStart(benchmark::State& state) {
  Fixture& f = fixture();
  vipsRun(state, {"vips", "copy", f.pieceV, f.dir / "copy.v"});
}
BENCHMARK(BM_VipsStart)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

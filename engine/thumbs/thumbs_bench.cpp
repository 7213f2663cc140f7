// Decoding a 24-megapixel JPEG into its planes beside `djpeg` (which also converts to RGB), and
// a 1600-pixel copy made from that file beside `vipsthumbnail --size 1600` (which shrinks while
// decoding; the copy here decodes the whole file). The reference tools run as programs, one
// thread, their start included.
#include <benchmark/benchmark.h>

#include <fstream>

#include "picture/bench_testing.h"
#include "picture/encode.h"
#include "thumbs/thumbs.h"

namespace {

using namespace picture;

struct Fixture {
  bench::TempDir dir;
  std::string jpeg;
  Fixture() {
    jpeg = dir / "photo.jpg";
    bench::onOwnThread([&] { std::ofstream(jpeg, std::ios::binary) << *encodeJPEG(bench::photoLike(6000, 4000), {90}); });
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_Decode(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    auto p = thumbs::Decode(f.jpeg);
    if (!p) {
      state.SkipWithError(p.error().message().c_str());
      break;
    }
    benchmark::DoNotOptimize(p->index());
  }
}

void BM_Djpeg(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    double s = bench::timedRun({"djpeg", "-outfile", "/dev/null", f.jpeg});
    if (s < 0) {
      state.SkipWithError("djpeg did not run (is libjpeg-turbo-progs installed?)");
      break;
    }
    state.SetIterationTime(s);
  }
}

void BM_MakeFromFile(benchmark::State& state) {
  Fixture& f = fixture();
  std::string out = f.dir / "copy.jpg";
  for (auto _ : state) {
    if (auto st = thumbs::MakeFromFile(f.jpeg, 0, 1600, out); !st) {
      state.SkipWithError(st.error().message().c_str());
      break;
    }
  }
}

void BM_Vipsthumbnail(benchmark::State& state) {
  Fixture& f = fixture();
  std::string out = f.dir / "vips-copy.jpg[Q=82]";
  for (auto _ : state) {
    double s = bench::timedRun({"vipsthumbnail", "--size", "1600", "-o", out, f.jpeg}, {"VIPS_CONCURRENCY=1"});
    if (s < 0) {
      state.SkipWithError("vipsthumbnail did not run (is libvips-tools installed?)");
      break;
    }
    state.SetIterationTime(s);
  }
}

BENCHMARK(BM_Decode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Djpeg)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MakeFromFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Vipsthumbnail)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

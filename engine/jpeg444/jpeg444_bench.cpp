// The own encoder on a print spread beside libjpeg-turbo's cjpeg writing the same pixels with the
// same quality and no chroma subsampling. The ratio is cjpeg's time over the encoder's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "jpeg444/jpeg444.h"

namespace {

constexpr int kW = 7275, kH = 3675;

// A spread-like picture: smooth gradients with some detail, so entropy coding does real work.
const picture::RGBA& spread() {
  static picture::RGBA p = [] {
    picture::RGBA c(picture::rect(kW, kH));
    for (int y = 0; y < kH; y++) {
      uint8_t* row = c.row(y);
      for (int x = 0; x < kW; x++) {
        row[4 * x] = uint8_t((x / 29 + y / 7) % 256);
        row[4 * x + 1] = uint8_t((x * y / 4096) % 256);
        row[4 * x + 2] = uint8_t(128 + ((x ^ y) & 31));
        row[4 * x + 3] = 255;
      }
    }
    return c;
  }();
  return p;
}

struct Discard : jpeg444::Writer {
  size_t n = 0;
  core::Status Write(std::string_view b) override {
    n += b.size();
    return {};
  }
};

void BM_Encode(benchmark::State& state) {
  const picture::RGBA& p = spread();
  jpeg444::Options o{95};
  size_t bytes = 0;
  for (auto _ : state) {
    Discard d;
    if (!jpeg444::Encode(d, p, &o)) state.SkipWithError("encode failed");
    bytes = d.n;
  }
  state.counters["megapixels"] = double(kW) * kH / 1e6;
  state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_Encode)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Cjpeg(benchmark::State& state) {
  std::string ppm = (std::filesystem::temp_directory_path() / "jpeg444-bench.ppm").string();
  {
    std::FILE* f = std::fopen(ppm.c_str(), "wb");
    std::fprintf(f, "P6\n%d %d\n255\n", kW, kH);
    const picture::RGBA& p = spread();
    std::string row(size_t(kW) * 3, '\0');
    for (int y = 0; y < kH; y++) {
      const uint8_t* s = p.row(y);
      for (int x = 0; x < kW; x++) row[3 * x] = char(s[4 * x]), row[3 * x + 1] = char(s[4 * x + 1]), row[3 * x + 2] = char(s[4 * x + 2]);
      std::fwrite(row.data(), 1, row.size(), f);
    }
    std::fclose(f);
  }
  // Warm the file into the page cache; the timed runs include only cjpeg reading and encoding.
  std::string cmd = "cjpeg -quality 95 -sample 1x1 " + ppm + " > /dev/null";
  if (std::system(cmd.c_str()) != 0) {
    state.SkipWithError("cjpeg is not installed (libjpeg-turbo-progs)");
    return;
  }
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("cjpeg failed");
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::filesystem::remove(ppm);
}
BENCHMARK(BM_Cjpeg)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

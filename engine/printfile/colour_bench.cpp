// Converting a 24-megapixel piece of an Adobe RGB photo to sRGB beside lcms2 doing the same
// with an 8-bit RGBA transform. The ratio is lcms2's time over ours.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <vector>

#include <lcms2.h>

#include "printfile/colour.h"

namespace {

// At four bytes a pixel this makes a buffer of 96 million bytes.
constexpr size_t kPixels = 6000 * 4000;

// A file that cannot be opened gives an empty string, which parseProfile refuses.
std::string adobe() {
  std::ifstream f(std::string(TV_TEST_DIR) + "/testdata/profiles/AdobeRGB1998.icc", std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Pseudo-random bytes from a fixed seed, made once, so both benchmarks convert identical pixels.
const std::vector<uint8_t>& piece() {
  static std::vector<uint8_t> p = [] {
    std::vector<uint8_t> v(kPixels * 4);
    uint32_t x = 12345;
    for (size_t i = 0; i < v.size(); i++) {
      x = x * 1664525 + 1013904223;
      v[i] = uint8_t(x >> 24);
    }
    return v;
  }();
  return p;
}

void BM_ToStandard(benchmark::State& state) {
  auto prof = printfile::parseProfile(adobe());
  if (!prof) {
    state.SkipWithError("no profile");
    return;
  }
  std::vector<uint8_t> px = piece();
  for (auto _ : state) {
    state.PauseTiming();
    // The conversion works in place, so each round needs the original pixels again; the copy is
    // kept out of the timing.
    px = piece();
    state.ResumeTiming();
    prof->toStandard(px.data(), px.size());
  }
  state.counters["megapixels"] = kPixels / 1e6;
}
BENCHMARK(BM_ToStandard)->Unit(benchmark::kMillisecond);

void BM_Lcms2(benchmark::State& state) {
  std::string bytes = adobe();
  cmsHPROFILE in = cmsOpenProfileFromMem(bytes.data(), cmsUInt32Number(bytes.size()));
  cmsHPROFILE out = cmsCreate_sRGBProfile();
  // RGBA in and out at 8 bits matches the layout toStandard works on.
  cmsHTRANSFORM t = cmsCreateTransform(in, TYPE_RGBA_8, out, TYPE_RGBA_8, INTENT_RELATIVE_COLORIMETRIC, 0);
  std::vector<uint8_t> px = piece();
  for (auto _ : state) {
    state.PauseTiming();
    px = piece();
    state.ResumeTiming();
    // Counts pixels, where toStandard counts bytes.
    cmsDoTransform(t, px.data(), px.data(), cmsUInt32Number(kPixels));
  }
  // The handles are plain C resources and have to be released by hand.
  cmsDeleteTransform(t);
  cmsCloseProfile(in);
  cmsCloseProfile(out);
}
BENCHMARK(BM_Lcms2)->Unit(benchmark::kMillisecond);

}  // namespace

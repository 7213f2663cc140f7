// How fast a folder of 24-megapixel camera JPEGs is scanned (faces on: by YuNet, as the program
// runs whenever its carried model is present, and by the face cascade alone), against making
// 1600-pixel thumbnails of the same folder with vipsthumbnail on as many threads.
// BM_ScanOverVips gives both ratios, by wall time and by processor time, with the load average.
//
// The folder (200 JPEGs with EXIF previews) is made once, outside the repository, by
// bench_photos.sh (ImageMagick and exiftool); vipsthumbnail comes with libvips-tools:
//   apt-get install imagemagick libimage-exiftool-perl libvips-tools
// TV_BENCH_PHOTOS names another folder; TV_BENCH_COUNT another number of photos.
//
// The whole opening of the folder through the service is timed beside the bare scan by the
// service's own benchmark (studio_intake_bench).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "photo/faces.h"
#include "photo/models.h"
#include "photo/onnx_testing.h"
#include "photo/photo_ai.h"
#include "photo/scan.h"
#include "photo/scan_bench_testing.h"
#include "photo/work_queue.h"
#include "photo/yunet.h"

namespace {

using namespace photo::scanbench;

scanRates vips_rates;
scanRates yunet_rates, cascade_rates;

// The default scan, faces on, with the finder the program uses: YuNet from the files carried in
// the source tree's share folder, or, with `cascade`, the face cascade alone.
void scanWith(benchmark::State& state, bool cascade, scanRates& rates) {
  if (!ensure_photos(state)) return;
  useCarriedFinder();
  if (cascade) photo::resetFastFinderForTest();
  auto finder = photo::FastFaces();
  if (!cascade && !finder) {
    state.SkipWithError("no YuNet finder (run engine/photo/setup.sh)");
    return;
  }
  photo::ScanOptions options;
  options.DecodeWhenNoPreview = true;
  options.Workers = photo::processorCount();
  size_t photos = 0, faces = 0;
  bool scanned = timedScans(state, options, rates, [&](const std::vector<photo::Photo>& shoot) {
    photos = shoot.size();
    faces = 0;
    for (const auto& p : shoot) faces += p.Faces.size();
  });
  if (!scanned) return;
  state.SetLabel(finder ? "faces by " + *finder : "faces by the cascade");
  state.counters["photos"] = static_cast<double>(photos);
  state.counters["faces"] = static_cast<double>(faces);
  useCarriedFinder();
}

void BM_Scan(benchmark::State& state) { scanWith(state, false, yunet_rates); }
void BM_ScanCascade(benchmark::State& state) { scanWith(state, true, cascade_rates); }

// The same scan with a receiver of each photo's face picture, as the album service's tray
// pictures need: the shrunk decode is then held in colour.
// The argument is the thread count: 0 for every processor, 1 for the intake's own count.
void BM_ScanWithLook(benchmark::State& state) {
  if (!ensure_photos(state)) return;
  photo::ScanOptions options;
  options.DecodeWhenNoPreview = true;
  options.Workers = state.range(0) == 0 ? photo::processorCount() : photo::PhotoAIWorkers();
  options.OnLook = [](const photo::Photo&, const photo::Image& picture) { benchmark::DoNotOptimize(picture.pix.data()); };
  scanRates rates;
  timedScans(state, options, rates);
}

void BM_Vipsthumbnail1600(benchmark::State& state) {
  if (!ensure_photos(state)) return;
  timedVips(state, photo::processorCount(), vips_rates);
}

void BM_ScanOverVips(benchmark::State& state) {
  for (auto _ : state) {
  }
  if (yunet_rates.wall <= 0 || vips_rates.wall <= 0) {
    state.SkipWithError("both runs are needed for the ratio");
    return;
  }
  state.counters["scan_per_vips"] = yunet_rates.wall / vips_rates.wall;
  // The same ratio by processor time, which a busy machine disturbs less.
  if (yunet_rates.cpu > 0 && vips_rates.cpu > 0) state.counters["scan_per_vips_cpu"] = yunet_rates.cpu / vips_rates.cpu;
  if (cascade_rates.wall > 0) state.counters["cascade_per_vips"] = cascade_rates.wall / vips_rates.wall;
  if (cascade_rates.cpu > 0 && vips_rates.cpu > 0) {
    state.counters["cascade_per_vips_cpu"] = cascade_rates.cpu / vips_rates.cpu;
  }
  double load[3] = {0, 0, 0};
  if (getloadavg(load, 3) == 3) state.counters["load_average_1min"] = load[0];
}

}  // namespace

BENCHMARK(BM_Scan)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_ScanCascade)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_ScanWithLook)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_Vipsthumbnail1600)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_ScanOverVips)->Iterations(1);

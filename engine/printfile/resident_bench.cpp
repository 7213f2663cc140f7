// Resident memory of the process around print exports: before any, after the first and after ten
// exports of a 12 × 12 album at 300 dots per inch, with the render's own worker count. Memory the
// render keeps for good shows as the difference between the first and the last figure.
//
// TV_BENCH_SPREADS sets the number of spreads (8); the photos are made once and kept in
// $TMPDIR/tv-resident-bench.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <benchmark/benchmark.h>

#include "picture/encode.h"
#include "printfile/render.h"

namespace {

namespace fs = std::filesystem;
using namespace printfile;

constexpr int kPhotos = 8;

fs::path benchFolder() { return fs::temp_directory_path() / "tv-resident-bench"; }

int spreadCount() {
  const char* n = std::getenv("TV_BENCH_SPREADS");
  return n && std::atoi(n) > 0 ? std::atoi(n) : 8;
}

// The process's resident memory now, in MiB.
double residentMiB() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.starts_with("VmRSS:")) return std::atof(line.c_str() + 6) / 1024;
  return 0;
}

std::vector<std::string> photos() {
  fs::create_directories(benchFolder() / "photos");
  std::vector<std::string> paths;
  std::mt19937 rng(7);
  for (int i = 0; i < kPhotos; ++i) {
    fs::path p = benchFolder() / "photos" / ("IMG_" + std::to_string(i) + ".jpg");
    paths.push_back(p.string());
    if (fs::exists(p)) continue;
    picture::RGBA img(picture::rect(4000, 2667));
    for (int y = 0; y < img.height(); ++y) {
      uint8_t* row = img.row(y);
      for (int x = 0; x < img.width(); ++x) {
        int n = static_cast<int>(rng() & 15);
        row[4 * x] = static_cast<uint8_t>((x / 24 + 20 * i) + n);
        row[4 * x + 1] = static_cast<uint8_t>(y / 16 + n);
        row[4 * x + 2] = static_cast<uint8_t>((x + y) / 40 + n);
        row[4 * x + 3] = 255;
      }
    }
    std::ofstream(p, std::ios::binary) << *picture::encodeJPEG(img, {92, picture::Sampling::s420});
  }
  return paths;
}

album::Album makeAlbum(const std::vector<std::string>& paths, int spreads) {
  album::Album a;
  a.spec = album::NewSpec(12, 12, spreads);
  for (size_t i = 0; i < paths.size(); ++i) {
    photo::Photo p;
    p.ID = static_cast<int64_t>(i);
    p.Path = paths[i];
    p.Width = 4000, p.Height = 2667, p.Aspect = 1.5;
    a.photos.push_back(p);
  }
  int next = 0;
  for (int s = 0; s < spreads; ++s) {
    album::Spread sp;
    sp.index = s;
    int n = 2 + s % 3;
    double gap = 0.25, margin = 0.5, w = (24 - 2 * margin - (n - 1) * gap) / n;
    for (int b = 0; b < n; ++b) {
      album::PhotoBox box;
      box.photoId = next++ % kPhotos;
      box.area = {margin + b * (w + gap), 1.0, w, 10.0};
      box.focusX = box.focusY = 0.5;
      sp.boxes.push_back(box);
    }
    a.spreads.push_back(sp);
  }
  return a;
}

void BM_ResidentAroundExports(benchmark::State& state) {
  const album::Album a = makeAlbum(photos(), spreadCount());
  Options t;
  t.DotsPerInch = 300;
  t.Quality = 95;
  const Options o = withBudget(t);
  const std::string out = (benchFolder() / "out").string();
  double before = 0, afterOne = 0, afterTen = 0;
  for (auto _ : state) {
    before = residentMiB();
    for (int run = 0; run < 10; ++run) {
      auto [files, err] = Render(out, a, o);
      if (!err) state.SkipWithError(err.error().message().c_str());
      if (run == 0) afterOne = residentMiB();
    }
    afterTen = residentMiB();
  }
  state.counters["workers"] = o.Workers;
  state.counters["rss_before_MiB"] = before;
  state.counters["rss_after_1_export_MiB"] = afterOne;
  state.counters["rss_after_10_exports_MiB"] = afterTen;
}
BENCHMARK(BM_ResidentAroundExports)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

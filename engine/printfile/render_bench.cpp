// The whole export of a 40-spread 12 × 12 album from 24-megapixel JPEGs at 300 dots per inch,
// beside the same spreads composited through libvips (thumbnail, insert, JPEG without chroma
// subsampling at quality 95) with as many spreads at once; and the album PDF beside img2pdf.
// Also the layered file of one 20-photo spread beside ImageMagick writing the same layers (the
// paper and each photo scaled into its place) as a PSD. Each side runs in a child process so that
// its peak memory is its own.
//
// TV_BENCH_SPREADS sets the number of spreads (40); the photos are made once and kept in
// $TMPDIR/tv-render-bench.
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include <benchmark/benchmark.h>

#include "composite.h"

#include "picture/encode.h"
#include "printfile/canvas.h"
#include "printfile/layered.h"
#include "printfile/pdf.h"
#include "printfile/render.h"

namespace {

namespace fs = std::filesystem;
using namespace printfile;

constexpr int kDpi = 300;
constexpr int kPhotos = 16;

fs::path benchFolder() { return fs::temp_directory_path() / "tv-render-bench"; }

int spreadCount() {
  const char* n = std::getenv("TV_BENCH_SPREADS");
  return n && std::atoi(n) > 0 ? std::atoi(n) : 40;
}

// 6000 × 4000 photos with smooth colour and fine noise, so that they decode like real ones.
std::vector<std::string> photos() {
  fs::create_directories(benchFolder() / "photos");
  std::vector<std::string> paths;
  std::mt19937 rng(7);
  for (int i = 0; i < kPhotos; ++i) {
    fs::path p = benchFolder() / "photos" / ("IMG_" + std::to_string(i) + ".jpg");
    paths.push_back(p.string());
    if (fs::exists(p)) continue;
    picture::RGBA img(picture::rect(6000, 4000));
    for (int y = 0; y < 4000; ++y) {
      uint8_t* row = img.row(y);
      for (int x = 0; x < 6000; ++x) {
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
    p.Width = 6000, p.Height = 4000, p.Aspect = 1.5;
    a.photos.push_back(p);
  }
  int next = 0;
  for (int s = 0; s < spreads; ++s) {
    album::Spread sp;
    sp.index = s;
    int n = 3 + s % 4;  // 3 to 6 photos
    double gap = 0.25, margin = 0.5, w = (24 - 2 * margin - (n - 1) * gap) / n;
    for (int b = 0; b < n; ++b) {
      album::PhotoBox box;
      box.photoId = next++ % kPhotos;
      box.area = {margin + b * (w + gap), b % 2 ? 1.0 : 0.0, w, b % 2 ? 10.0 : 12.0};  // some bleed to the edge
      box.focusX = box.focusY = 0.5;
      sp.boxes.push_back(box);
    }
    a.spreads.push_back(sp);
  }
  return a;
}

struct Run {
  double seconds = 0;
  double cpuSeconds = 0;  // user and system time of every thread: less swayed by the machine's load
  long peakKiB = 0;
  bool ok = false;
};

// Runs the work in a child process: its wall time, peak resident memory and success.
template <class F>
Run inChild(F work) {
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) _exit(work() ? 0 : 1);
  int status = 0;
  rusage use{};
  wait4(pid, &status, 0, &use);
  Run r;
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.cpuSeconds = static_cast<double>(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
                 static_cast<double>(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
  r.peakKiB = use.ru_maxrss;
  r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return r;
}

Options ownOptions(double sharpen) {
  Options t;
  t.DotsPerInch = kDpi;
  t.Quality = 95;
  Options o = withBudget(t);
  o.LabNames = true;
  o.Sharpen = sharpen;
  return o;
}

bool ownExport(const album::Album& a, const std::string& folder, double sharpen) {
  auto [files, err] = Render(folder, a, ownOptions(sharpen));
  return static_cast<bool>(err);
}

// The same spreads through libvips, with as many spreads at once.
bool vipsExport(const album::Album& a, const std::string& folder, int workers) {
  // At the niceness of the render's own workers (gentle::Thread), which every thread made from
  // here on inherits: on a busy machine the comparison is otherwise between unequal priorities.
  (void)setpriority(PRIO_PROCESS, 0, 10);
  if (composite_start(1, 1) != 0) return false;
  fs::create_directories(folder);
  double b = a.spec.bleed;
  int width = static_cast<int>(std::round((2 * a.spec.pageWidth + 2 * b) * kDpi));
  int height = static_cast<int>(std::round((a.spec.pageHeight + 2 * b) * kDpi));
  std::atomic<int> next{0};
  std::atomic<bool> ok{true};
  auto worker = [&] {
    for (int i; (i = next++) < static_cast<int>(a.spreads.size());) {
      std::vector<const char*> paths;
      std::vector<int> boxes;
      for (const auto& box : a.spreads[static_cast<size_t>(i)].boxes) {
        picture::Rect r = boxInPixels(kDpi, intoBleed(a.spec, b, box), b);
        paths.push_back(a.photos[static_cast<size_t>(box.photoId)].Path.c_str());
        boxes.insert(boxes.end(), {r.x0, r.y0, r.dx(), r.dy()});
      }
      std::string path = folder + "/" + fileName(i, true, a);
      if (composite_spread(width, height, static_cast<int>(paths.size()), paths.data(), boxes.data(), path.c_str(), 95, 1))
        ok = false;
    }
  };
  std::vector<std::thread> pool;
  for (int w = 0; w < workers; ++w) pool.emplace_back(worker);
  for (auto& t : pool) t.join();
  return ok;
}

void BM_ExportBesideLibvips(benchmark::State& state) {
  auto paths = photos();
  const int n = spreadCount();
  album::Album a = makeAlbum(paths, n);
  fs::path out = benchFolder() / "out";
  fs::remove_all(out);
  int workers = std::max(ownOptions(0).Workers, 1);
  Run own, sharp, lib;
  for (auto _ : state) {
    own = inChild([&] { return ownExport(a, (out / "own").string(), 0); });
    sharp = inChild([&] { return ownExport(a, (out / "sharp").string(), 0.7); });
    lib = inChild([&] { return vipsExport(a, (out / "vips").string(), workers); });
  }
  if (!own.ok || !lib.ok || !sharp.ok) state.SkipWithError("an export failed");
  state.counters["spreads"] = n;
  state.counters["workers"] = workers;
  state.counters["own_s_per_spread"] = own.seconds / n;
  state.counters["own_sharpen0.7_s_per_spread"] = sharp.seconds / n;
  state.counters["vips_s_per_spread"] = lib.seconds / n;
  state.counters["speed_vs_vips"] = lib.seconds / own.seconds;  // above 1: faster than the composite
  state.counters["own_cpu_s_per_spread"] = own.cpuSeconds / n;
  state.counters["vips_cpu_s_per_spread"] = lib.cpuSeconds / n;
  state.counters["cpu_vs_vips"] = lib.cpuSeconds / own.cpuSeconds;
  state.counters["own_peak_MiB"] = own.peakKiB / 1024.0;
  state.counters["vips_peak_MiB"] = lib.peakKiB / 1024.0;
  Options o = ownOptions(0);
  double canvasMiB = 7275.0 * 3675 * 4 / (1 << 20);
  state.counters["budget_plus_canvases_MiB"] = o.MemoryBudget / double(1 << 20) + canvasMiB * workers;
}
BENCHMARK(BM_ExportBesideLibvips)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_PDFBesideImg2pdf(benchmark::State& state) {
  fs::path own = benchFolder() / "out" / "own";
  std::vector<std::string> files;
  for (int i = 0; i < spreadCount(); ++i) files.push_back((own / fileName(i, true, album::Album{})).string());
  for (const auto& f : files)
    if (!fs::exists(f)) return state.SkipWithError("run BM_ExportBesideLibvips first");
  std::string list;
  for (const auto& f : files) list += " '" + f + "'";
  Run mine, theirs;
  for (auto _ : state) {
    mine = inChild([&] { return static_cast<bool>(WritePDF(files, (own / "album.pdf").string(), 24.25, 12.25)); });
    theirs = inChild([&] { return std::system(("img2pdf -o '" + (own / "ref.pdf").string() + "'" + list).c_str()) == 0; });
  }
  if (!mine.ok || !theirs.ok) state.SkipWithError("a PDF failed");
  state.counters["own_s"] = mine.seconds;
  state.counters["img2pdf_s"] = theirs.seconds;
  state.counters["speed_vs_img2pdf"] = theirs.seconds / mine.seconds;
  state.counters["own_peak_MiB"] = mine.peakKiB / 1024.0;
}
BENCHMARK(BM_PDFBesideImg2pdf)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// One spread of 20 photos in a 5 × 4 grid, the outer ones running into the bleed.
album::Album twentyPhotoSpread(const std::vector<std::string>& paths) {
  album::Album a = makeAlbum(paths, 1);
  album::Spread& sp = a.spreads[0];
  sp.boxes.clear();
  const double w = 24.0 / 5, h = 12.0 / 4, gap = 0.1;
  for (int i = 0; i < 20; ++i) {
    album::PhotoBox box;
    box.photoId = i % kPhotos;
    box.area = {(i % 5) * w + gap / 2, (i / 5) * h + gap / 2, w - gap, h - gap};
    box.focusX = box.focusY = 0.5;
    sp.boxes.push_back(box);
  }
  return a;
}

// ImageMagick's side: the merged image (the first image of a PSD), a paper layer and one layer
// per photo, each photo scaled to fill its box and placed there.
std::vector<std::string> magickLayers(const album::Album& a, const std::string& out) {
  const double b = a.spec.bleed;
  const int width = static_cast<int>(std::round((2 * a.spec.pageWidth + 2 * b) * kDpi));
  const int height = static_cast<int>(std::round((a.spec.pageHeight + 2 * b) * kDpi));
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  std::vector<std::string> args = {"/usr/bin/convert", "-size", size, "xc:white", "-size", size, "xc:white"};
  for (const auto& box : a.spreads[0].boxes) {
    picture::Rect r = boxInPixels(kDpi, intoBleed(a.spec, b, box), b);
    const std::string cell = std::to_string(r.dx()) + "x" + std::to_string(r.dy());
    args.insert(args.end(), {"(", a.photos[static_cast<size_t>(box.photoId)].Path, "-resize", cell + "^", "-gravity",
                             "center", "-extent", cell, "+gravity", "-repage",
                             "+" + std::to_string(r.x0) + "+" + std::to_string(r.y0), ")"});
  }
  args.insert(args.end(), {"-compress", "RLE", out});
  return args;
}

void BM_LayeredBesideImageMagick(benchmark::State& state) {
  album::Album a = twentyPhotoSpread(photos());
  fs::path out = benchFolder() / "out" / "layered";
  fs::create_directories(out);
  const std::vector<std::string> magick = magickLayers(a, (out / "magick.psd").string());
  Run own, theirs;
  for (auto _ : state) {
    own = inChild([&] {
      return static_cast<bool>(renderLayered((out / "own.psd").string(), a, 0, a.spreads[0], ownOptions(0)));
    });
    theirs = inChild([&] {
      std::vector<char*> argv;
      for (const auto& x : magick) argv.push_back(const_cast<char*>(x.c_str()));
      argv.push_back(nullptr);
      pid_t pid = fork();
      if (pid == 0) {
        execv(argv[0], argv.data());
        _exit(127);
      }
      int status = 0;
      waitpid(pid, &status, 0);
      return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    });
  }
  if (!own.ok || !theirs.ok) return state.SkipWithError("a layered file failed (is imagemagick installed?)");
  // The child's peak covers its own child too: the figure is ImageMagick's.
  state.counters["own_s"] = own.seconds;
  state.counters["magick_s"] = theirs.seconds;
  state.counters["speed_vs_magick"] = theirs.seconds / own.seconds;
  state.counters["own_cpu_s"] = own.cpuSeconds;
  state.counters["magick_cpu_s"] = theirs.cpuSeconds;
  state.counters["own_peak_MiB"] = own.peakKiB / 1024.0;
  state.counters["magick_peak_MiB"] = theirs.peakKiB / 1024.0;
}
BENCHMARK(BM_LayeredBesideImageMagick)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

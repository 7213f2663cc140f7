// Opening a 2,000-photo shoot from its memory, beside listing that folder: the memory is read,
// checked against the folder's stamps and installed without decoding a single photo.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "photo/scan.h"
#include "studio/shoot.h"
#include "studio/studio.h"
#include "studio/testing.h"

namespace {

namespace fs = std::filesystem;

// Times two operations on one made-up folder, so that the cost of reopening a shoot can be set
// against a bare listing. Both benchmarks share a fixture built on first use, which writes the
// files, fills in the photo records by hand and saves them with rememberShoot.
constexpr int kPhotos = 2000;

struct RememberedShoot {
  // Must stay the first member: the folder and the studio below are built from its path.
  studio::testing::TempDir dir;
  std::string folder = dir.path() + "/shoot";
  std::unique_ptr<studio::Studio> s = studio::New(dir.path() + "/cache", dir.path() + "/data");
  RememberedShoot() {
    fs::create_directories(folder);
    std::vector<photo::Photo> photos;
    for (int i = 0; i < kPhotos; ++i) {
      // Starting at 10000 keeps the numbers five digits wide, so name order matches id order.
      std::string path = folder + "/IMG_" + std::to_string(10000 + i) + ".jpg";
      // The content need not be a picture, since the memory is checked by name, size and time
      // alone.
      std::ofstream(path) << "not decoded";
      photo::Photo p;
      p.ID = i;
      p.Path = path;
      p.Width = 6000;
      p.Height = 4000;
      p.Aspect = 1.5;
      p.Shape = "landscape";
      p.HasTime = true;
      // One photo a second: photo 125 is taken at 10:02:05.
      p.TakenAt = core::Time::from_civil(2025, 6, 14, 10, i / 60 % 60, i % 60, 0, 0);
      p.Judged = true;
      p.Sharpness = 0.5;
      p.Palette.assign(64, 3);
      p.Scene.assign(48, 100);
      p.Picture.assign(512, 7);
      p.Faces.push_back(photo::Face{.X = 0.4, .Y = 0.3, .W = 0.1, .H = 0.1, .Points = std::vector<double>(10, 0.5),
                                    .Read = true, .Person = std::vector<uint8_t>(128, 9)});
      photos.push_back(std::move(p));
    }
    // Stamps are taken after the last file is written, or they would not match the folder.
    studio::rememberShoot(*s, folder, studio::folderStamps(folder).value(), photos);
  }
};

RememberedShoot& shoot() {
  static RememberedShoot r;
  return r;
}

void BM_OpenRemembered(benchmark::State& state) {
  auto& r = shoot();
  for (auto _ : state) {
    // A refused memory ends the run with an error, so a failed opening is not timed as a quick
    // one.
    if (!studio::openRemembered(*r.s, r.folder, "")) {
      state.SkipWithError("the memory was not reused (the photo AI works here and nobody looked at these photos)");
      return;
    }
  }
  state.counters["photos"] = kPhotos;
}

void BM_ListFolder(benchmark::State& state) {
  auto& r = shoot();
  for (auto _ : state) benchmark::DoNotOptimize(photo::listImageFiles(r.folder));
}

}  // namespace

// Real time also counts waiting for the disk, which processor time would leave out.
BENCHMARK(BM_OpenRemembered)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ListFolder)->Unit(benchmark::kMillisecond)->UseRealTime();

// The shelf picture of a 12 × 12 cover from the photos' 1600-pixel copies: rendered the first
// time (one worker, 40 dots per inch) beside libvips composing the same front page from the same
// copies on one thread at quality 85, and asked for again through the handler once it is made.
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "composite.h"
#include "studio/shelf_cover.h"
#include "studio/shoot.h"
#include "studio/spread_pictures.h"
#include "studio/spread_pictures_testing.h"

namespace studio {
namespace {

namespace fs = std::filesystem;

constexpr int kDotsPerInch = 40;

int pixels(double inches) { return static_cast<int>(std::lround(inches * kDotsPerInch)); }

// A library album whose cover is drawn by "band" over 3000 × 2000 photos, saved, with every
// photo's copy made.
struct shelfShoot : picturetest::Shoot {
  projects::Project record;
  bool ready = false;

  shelfShoot() : picturetest::Shoot({6, 6}, 3000, 2000) {
    auto [made, created] = s->library->Create("Album", "Anna & Ben", folder, "12x12");
    if (!created) return;
    record = made;
    album::Album a = albumNow();
    a.spreads[0].kind = "cover";
    open(a, record.id);
    {
      std::lock_guard lock(s->mu);
      s->sess.folder = folder;
    }
    if (post("/api/spreads/0/design", R"({"design":"band"})").status != 200) return;
    std::lock_guard lock(s->mu);
    s->sess.edits++;
    ready = static_cast<bool>(s->writeOpenAlbum());
    const thumbCache cache{s->cacheRoot};
    for (const photo::Photo& p : s->sess.design->photos) ready = ready && cache.ensure(folder, kSpreadSize, p).has_value();
  }
  std::string shelf() const { return s->data + "/shelf"; }
  std::optional<std::string> render() {
    return s->shelf.shelfCover(s->data, s->cacheRoot, record);
  }
};

// The front page through libvips: the boxes on the right page, in page pixels.
bool vipsFront(shelfShoot& sh, const std::string& out) {
  const album::Album a = sh.albumNow();
  const thumbCache cache{sh.s->cacheRoot};
  std::vector<std::string> paths;
  std::vector<int> boxes;
  for (const album::PhotoBox& b : a.spreads[0].boxes) {
    if (b.area.x + b.area.width / 2 < a.spec.pageWidth) continue;
    auto copy = cache.ensure(sh.folder, kSpreadSize, a.photos[static_cast<size_t>(b.photoId)]);
    if (!copy) return false;
    paths.push_back(*copy);
    boxes.insert(boxes.end(), {pixels(b.area.x - a.spec.pageWidth), pixels(b.area.y),
                               std::max(1, pixels(b.area.width)), std::max(1, pixels(b.area.height))});
  }
  std::vector<const char*> names;
  for (const std::string& p : paths) names.push_back(p.c_str());
  return composite_spread(pixels(a.spec.pageWidth), pixels(a.spec.pageHeight), static_cast<int>(names.size()),
                          names.data(), boxes.data(), out.c_str(), 85, 0) == 0;
}

void BM_ShelfFirstRenderBesideLibvips(benchmark::State& state) {
  static shelfShoot sh;
  if (!sh.ready) return state.SkipWithError("the album could not be made");
  if (composite_start(1, 0) != 0) return state.SkipWithError("libvips did not start");
  using clock = std::chrono::steady_clock;
  double own = 0, lib = 0;
  int64_t runs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::error_code ec;
    fs::remove_all(sh.shelf(), ec);
    state.ResumeTiming();
    const auto a = clock::now();
    if (!sh.render()) return state.SkipWithError("the shelf picture failed");
    const auto b = clock::now();
    if (!vipsFront(sh, sh.dir.path() + "/vips-front.jpg")) return state.SkipWithError("libvips failed");
    const auto c = clock::now();
    own += std::chrono::duration<double, std::milli>(b - a).count();
    lib += std::chrono::duration<double, std::milli>(c - b).count();
    ++runs;
  }
  state.counters["own_ms"] = own / static_cast<double>(runs);
  state.counters["vips_ms"] = lib / static_cast<double>(runs);
  state.counters["own_vs_vips"] = own / lib;  // at most 1.5 asked
}
BENCHMARK(BM_ShelfFirstRenderBesideLibvips)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

void BM_ShelfPictureAskedAgain(benchmark::State& state) {
  static shelfShoot sh;
  if (!sh.ready) return state.SkipWithError("the album could not be made");
  const std::string path = "/api/projects/" + sh.record.id + "/cover";
  if (sh.get(path).status != 200) return state.SkipWithError("the shelf picture failed");
  for (auto _ : state) {
    Response r = sh.get(path);
    benchmark::DoNotOptimize(r.body.data());
  }
}
BENCHMARK(BM_ShelfPictureAskedAgain)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace studio

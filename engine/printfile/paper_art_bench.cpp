// Painting a 12 × 12 inch spread's paper at 300 dots per inch (7275 × 3675 with the bleed): a
// 0.5-inch pattern, linen grain and two turned ornaments, on one core, beside libvips laying the
// same finished tiles over a canvas of that size and compositing them (replicate, composite
// "over", computed into memory, one thread). The linen tile, made once a run, is timed on its own.
#include <chrono>

#include <benchmark/benchmark.h>

#include "paper.h"

#include "ornament/ornament.h"
#include "picture/resample.h"
#include "printfile/canvas.h"
#include "printfile/paper_art.h"
#include "printfile/turns.h"
#include "texture/texture.h"

namespace {

using namespace printfile;

constexpr int kDpi = 300;
constexpr double kBleed = 0.125;

album::Spec spec() { return album::NewSpec(12, 12, 1); }

album::Pattern pattern() {
  album::Pattern p;
  p.name = "dots";
  p.colour = "#7A5C3E";
  p.opacity = 0.4;
  p.size = 0.5;
  return p;
}

album::Texture linen() {
  album::Texture t;
  t.name = "linen";
  t.strength = 0.6;
  return t;
}

std::vector<album::Ornament> ornaments() {
  album::Ornament dove;
  dove.name = "dove";
  dove.area = {2, 2, 3, 2.46};
  dove.rotate = 12;
  dove.colour = "#FFFFFF";
  dove.under = true;
  album::Ornament fern;
  fern.name = "fern";
  fern.area = {17, 4, 2.6, 5.5};
  fern.rotate = -20;
  fern.under = true;
  return {dove, fern};
}

void BM_LinenTileOnce(benchmark::State& state) {
  double seconds = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(texture::Tile("linen"));
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["linen_tile_ms"] = seconds * 1000;
}
BENCHMARK(BM_LinenTileOnce)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PaperOwn(benchmark::State& state) {
  album::Spec s = spec();
  texture::Tile("linen");
  CanvasSpares pooled;  // as in a render: the canvas is reused from one spread to the next
  for (auto _ : state) {
    picture::RGBA canvas = blankSpread(s, kBleed, kDpi, kWhite);
    drawTexture(canvas, linen(), kDpi, kBleed, s.pageWidth);
    drawPattern(canvas, pattern(), kDpi, kBleed, s.pageWidth);
    drawOrnaments(canvas, ornaments(), kDpi, true, kBleed);
    benchmark::DoNotOptimize(canvas.pix);
    returnCanvas(std::move(canvas));
  }
  state.counters["pixels"] = 7275.0 * 3675;
}
BENCHMARK(BM_PaperOwn)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

// The finished pieces libvips is handed: straight RGBA, as its composite takes them.
struct Finished {
  std::vector<picture::NRGBA> keep;
  std::vector<paper_picture> tiles, pieces;
  std::vector<int> offsets, at;
  void add(picture::RGBA p, std::vector<paper_picture>& to) {
    keep.push_back(picture::unpremultiplied(std::move(p)));
    to.push_back({keep.back().pix, keep.back().width(), keep.back().height()});
  }
};

Finished finished() {
  Finished f;
  // The grain at its strength, the pattern tile in its colour: exactly what the own side lays.
  picture::RGBA grain = grainTile("linen", kDpi, picture::Kernel::catmullRom);
  scaleAlpha(grain, static_cast<int>(linen().strength * 255));
  int g = static_cast<int>(std::lround(kBleed * kDpi));
  f.offsets.push_back(grain.width() - g % grain.width());
  f.add(std::move(grain), f.tiles);
  album::Pattern p = pattern();
  int side = static_cast<int>(std::lround(p.size * kDpi));
  picture::Alpha a = patternTile(*album::PatternDesignNamed(p.name), side, p.opacity);
  picture::RGBA tile(picture::rect(side, side));
  picture::drawMask(tile, tile.bounds, picture::Uniform{colourOf(p.colour, kBlack)}, {}, &a, {}, picture::Op::over);
  f.offsets.push_back(side - g % side);
  f.add(std::move(tile), f.tiles);
  for (const album::Ornament& o : ornaments()) {
    picture::Rect r = boxInPixels(kDpi, o.area, kBleed);
    int reach = static_cast<int>(std::ceil(std::hypot(r.dx(), r.dy())));
    picture::RGBA turned(picture::rect(reach, reach));
    drawOrnaments(turned, {[&] {
                    album::Ornament centred = o;
                    centred.area = {(reach - r.dx()) / 2.0 / kDpi, (reach - r.dy()) / 2.0 / kDpi,
                                    r.dx() / double(kDpi), r.dy() / double(kDpi)};
                    return centred;
                  }()},
                  kDpi, true, 0);
    f.at.push_back((r.x0 + r.x1 - reach) / 2);
    f.at.push_back((r.y0 + r.y1 - reach) / 2);
    f.add(std::move(turned), f.pieces);
  }
  return f;
}

void BM_PaperLibvips(benchmark::State& state) {
  if (paper_start(1)) return state.SkipWithError("libvips did not start");
  Finished f = finished();
  for (auto _ : state) {
    if (paper_composite(7275, 3675, f.tiles.data(), f.offsets.data(), static_cast<int>(f.tiles.size()), f.pieces.data(),
                        f.at.data(), static_cast<int>(f.pieces.size())))
      return state.SkipWithError("libvips failed");
  }
}
BENCHMARK(BM_PaperLibvips)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

}  // namespace

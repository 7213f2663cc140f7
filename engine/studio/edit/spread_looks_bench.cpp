// What the spread looks cost beside the layout engine's own options for the same photos: the
// title grids of a full spread (held to half of one options call) and all seven finishes of a
// six-photo spread (held to twice one options call).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "covers/decorated_looks.h"
#include "covers/designs.h"
#include "spread/options.h"
#include "spread/respace.h"
#include "studio/edit/layout_choice.h"
#include "studio/edit/title_grid.h"

namespace studio {
namespace {

// Photos of the usual shapes, most of them landscape, a few with a face.
std::vector<photo::Photo> photos(int64_t n) {
  std::vector<photo::Photo> out;
  for (int64_t i = 0; i < n; ++i) {
    photo::Photo p;
    p.ID = i;
    p.Aspect = i % 4 == 3 ? 0.75 : 1.5;
    p.Width = 3000;
    p.Height = static_cast<int64_t>(3000 / p.Aspect);
    if (i % 3 == 0) {
      photo::Face f;
      f.X = 0.4;
      f.Y = 0.3;
      f.W = 0.15;
      f.H = 0.2;
      p.Faces.push_back(f);
    }
    p.Palette.assign(64, 0);
    p.Palette[static_cast<size_t>((i * 7) % 64)] = 10;
    p.Palette[21] = 5;
    out.push_back(p);
  }
  return out;
}

std::vector<int64_t> ids(int64_t n) {
  std::vector<int64_t> out;
  for (int64_t i = 0; i < n; ++i) out.push_back(i);
  return out;
}

album::Spec twelve() { return album::NewSpec(12, 12, 20); }

void BM_EngineOptions(benchmark::State& state) {
  const auto ps = photos(state.range(0));
  const auto is = ids(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(spread::Options(twelve(), ps, is, kOptionsAsked, 7));
}
BENCHMARK(BM_EngineOptions)->Arg(6)->Arg(9)->Arg(16)->Unit(benchmark::kMillisecond);

void BM_TitleGrids(benchmark::State& state) {
  const auto ps = photos(state.range(0));
  const auto is = ids(state.range(0));
  const layoutEngine engine;
  const titleWords words{"Oak & Ivy", "12 June 2026", 7};
  for (auto _ : state) benchmark::DoNotOptimize(titleGrids(twelve(), ps, is, words, engine));
}
BENCHMARK(BM_TitleGrids)->Arg(9)->Arg(16)->Unit(benchmark::kMillisecond);

void BM_SevenFinishes(benchmark::State& state) {
  const auto ps = photos(6);
  const auto is = ids(6);
  const album::Spec spec = twelve();
  // The boxes a spread already has, laid again for the roomier spacing as a spread's finish does.
  const std::vector<album::PhotoBox> laid = spread::Options(spec, ps, is, 1, 7).front().Boxes;
  for (auto _ : state) {
    for (std::string_view look : covers::finishes()) {
      benchmark::DoNotOptimize(covers::decoratedLayout(
          spec, ps, covers::decoratedAsk{is, std::string(look), 7, [&](const album::Spec& to) {
                                   return spread::Respace(spec, laid, to);
                                 }}));
    }
  }
}
BENCHMARK(BM_SevenFinishes)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace studio

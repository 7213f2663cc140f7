#include <benchmark/benchmark.h>

#include "album/rules.h"
#include "album/testdata/full_album.h"
#include "spread/collage.h"
#include "spread/options.h"
#include "spread/spread_testing.h"

namespace {

// A 12 × 12 album with the usual spacing; faces on half of the photos, some of them near an
// edge so that the safe-zone pass has work to do.
album::Spec spec12() {
  album::Spec s = spread::testing::spec12(true);
  s.bleed = 0.125;
  return s;
}

std::vector<photo::Photo> shoot(int n) {
  const double shapes[] = {1.5, 0.667, 1.5, 1.0, 0.75, 1.333, 1.5, 0.667};
  const double faceX[] = {0.05, 0.4, 0.7, 0.3};
  std::vector<photo::Photo> out;
  for (int i = 0; i < n; ++i) {
    photo::Photo p;
    p.ID = i;
    p.Aspect = shapes[i % 8];
    if (i % 2 == 0) {
      photo::Face f;
      f.X = faceX[(i / 2) % 4];
      f.Y = 0.05 + 0.1 * (i % 3);
      f.W = 0.12;
      f.H = 0.18;
      p.Faces = {f, f};
      p.Faces[1].X += 0.15;
    }
    out.push_back(p);
  }
  return out;
}

void BM_Options(benchmark::State& state) {
  const int n = int(state.range(0));
  const auto photos = shoot(n);
  std::vector<int64_t> ids;
  for (int i = 0; i < n; ++i) ids.push_back(i);
  const auto spec = spec12();
  int64_t seed = 1;
  for (auto _ : state) {
    auto o = spread::Options(spec, photos, ids, 16, seed++);
    benchmark::DoNotOptimize(o);
  }
}
BENCHMARK(BM_Options)->DenseRange(1, 12)->Unit(benchmark::kMillisecond);

void BM_MoreOptions(benchmark::State& state) {
  const int n = int(state.range(0));
  const auto photos = shoot(n);
  std::vector<int64_t> ids;
  for (int i = 0; i < n; ++i) ids.push_back(i);
  const auto spec = spec12();
  // Deep into the editor's session: many options already shown.
  const auto shown = spread::Options(spec, photos, ids, 16, 1);
  std::vector<spread::Option> many;
  for (int k = 0; k < 10; ++k) many.insert(many.end(), shown.begin(), shown.end());
  for (auto _ : state) {
    auto o = spread::MoreOptions(spec, photos, ids, many, 16, 2);
    benchmark::DoNotOptimize(o);
  }
}
BENCHMARK(BM_MoreOptions)->Arg(4)->Arg(8)->Arg(12)->Unit(benchmark::kMillisecond);

// The first ask for a spread of the editor's large album (eight upright photos with a face, even
// frames, filled right page): its options and its collages, from one seed, as a shuffle asks.
void BM_FirstLookOfASpread(benchmark::State& state) {
  const album::Album a = album::testdata::bigAlbum();
  const album::Spread& s = a.spreads[3];
  const album::Spec spec = album::specOfSpread(a.spec, s);
  std::vector<int64_t> ids;
  for (const auto& b : s.boxes) ids.push_back(b.photoId);
  int64_t seed = 1;
  for (auto _ : state) {
    auto o = spread::Options(spec, a.photos, ids, 16, seed);
    auto c = spread::Collages(spec, a.photos, ids, "both", seed++);
    benchmark::DoNotOptimize(o);
    benchmark::DoNotOptimize(c);
  }
}
BENCHMARK(BM_FirstLookOfASpread)->Unit(benchmark::kMillisecond);

}  // namespace

/*
 * Times a whole album build and its parts on a made-up shoot: the layout search alone, the picking
 * alone and the sharing over spreads alone. The photos come from a generator with a fixed seed, so
 * runs can be compared. Requests and photos are prepared before the timing loop and stay out of
 * the measured time. The layout benchmark repeats the steps of Build up to the layout, so those
 * steps have to change together.
 */
#include <benchmark/benchmark.h>

#include <cmath>

#include "designer/designer.h"
#include "layout/random.h"
#include "spread/options.h"

namespace {

// A day's shoot of n photos: a photo every 10 to 70 s, a long pause every 80 photos, bursts of
// near copies, and on every other photo faces and a picture code drawn around its scene's.
std::vector<photo::Photo> dayShoot(int n) {
  layout::Seeded random(2026);
  const core::Time start = core::Time::from_civil(2026, 6, 20, 10, 0, 0, 0, 0);
  const double shapes[] = {1.5, 0.667, 1.5, 1.0, 0.75, 1.333};
  std::vector<double> scene(768);
  std::vector<photo::Photo> out;
  double at = 0;
  for (int i = 0; i < n; ++i) {
    const bool burst = i % 10 >= 7;  // three photos of one instant now and then
    // The long pause wins over the burst test: photo 80 comes 1800 s after photo 79, while photos
    // 7, 8 and 9 each follow by one second.
    at += i % 80 == 0 && i > 0 ? 1800 : burst ? 1 : 10 + static_cast<double>(random.Intn(60));
    // Twenty photos in a row share a scene, so their picture codes resemble each other.
    if (i % 20 == 0) {
      for (double& x : scene) x = random.Float64() * 2 - 1;
    }
    photo::Photo p;
    p.ID = i;
    p.Path = "/shoot/IMG_" + std::to_string(1000 + i) + ".jpg";
    p.HasTime = true;
    p.TakenAt = start.add_ns(static_cast<int64_t>(at * 1e9));
    p.Aspect = shapes[i % 6];
    p.Width = p.Aspect >= 1 ? 6000 : 4000;
    // The height follows from width and shape: 6000 at 1.5 gives 4000, and 4000 at 0.667 gives
    // 5997.
    p.Height = static_cast<int64_t>(std::lround(static_cast<double>(p.Width) / p.Aspect));
    p.Judged = true;
    p.Sharpness = 0.3 + 0.6 * random.Float64();
    // Doubling leaves the lowest bit clear, and a burst photo flips that bit of the one before. So
    // photo 7 differs from photo 6 by one bit, photo 8 equals photo 6 again and photo 9 equals
    // photo 7.
    p.Fingerprint = burst && !out.empty() ? out.back().Fingerprint ^ 1 : static_cast<uint64_t>(random.Int63()) * 2;
    if (i % 2 == 0) {
      photo::Face f;
      f.Read = true;
      f.X = 0.3 + 0.2 * random.Float64();
      f.Y = 0.2;
      f.W = 0.08 + 0.1 * random.Float64();
      f.H = f.W * 1.3;
      f.Smile = static_cast<float>(random.Float64());
      p.Faces = {f};
      p.Looked = true;
      p.Picture.resize(768);
      for (size_t k = 0; k < 768; ++k) {
        // The scene outweighs the noise two to one. With both parts between -1 and 1, v stays
        // within 1.35, which puts the byte between 6 and 250, inside the clamp.
        double v = 0.9 * scene[k] + 0.45 * (random.Float64() * 2 - 1);
        p.Picture[k] = static_cast<uint8_t>(std::clamp<long>(128 + std::lround(90 * v), 1, 255));
      }
    }
    out.push_back(std::move(p));
  }
  return out;
}

// The counts come from the plan rather than straight from `use`, so the benchmarks run on what the
// guide would hand to a real build. The size name must be a known one, since the result is taken
// without a check.
designer::Request dayRequest(int64_t use) {
  designer::Request r;
  r.Spec = *album::SpecFromSizeName("12x12", 40);
  r.Photos = dayShoot(1000);
  r.Seed = 11;
  guide::Guidelines g{"12x12", {use, use}, {}, {40, 40}, "", ""};
  guide::Plan plan = guide::MakePlan(static_cast<int64_t>(r.Photos.size()), g);
  r.PhotosToUse = plan.PhotosToUse;
  r.PhotosPerSpread = plan.PhotosPerSpread;
  return r;
}

// The id lists of every spread, as the build hands them to the layout engine.
std::vector<std::vector<int64_t>> spreadIDs(const designer::Request& r, std::vector<photo::Photo>& photos) {
  // Filled for the caller as well: the returned ids are indexes into this renumbered copy, so the
  // two must be used together.
  photos = r.Photos;
  photo::numberInOrder(photos);
  const int64_t count = r.PhotosToUse < 1 ? static_cast<int64_t>(photos.size()) : r.PhotosToUse;
  pick::Choice c = pick::ChooseWhy(photos, count, r.Who, r.Choosing, r.MomentOf);
  designer::Arranged a = designer::arranged(c.photos, story::Moments(c.photos), r);
  std::vector<std::vector<int64_t>> out;
  for (const auto& list : a.spreads) {
    std::vector<int64_t> ids;
    // The lists hold positions in arranged order; the layout engine is given ids.
    for (int64_t pos : list) ids.push_back(a.photos[static_cast<size_t>(pos)].ID);
    out.push_back(pick::KeepApart(photos, ids));
  }
  return out;
}

// Args: photos to use (0: all 1,000).
void BM_Build(benchmark::State& state) {
  const designer::Request r = dayRequest(state.range(0));
  for (auto _ : state) {
    auto a = designer::Build(r);
    if (!a) state.SkipWithError(a.error().message().c_str());
    // Keeps the compiler from dropping a result that nothing else reads.
    benchmark::DoNotOptimize(a);
  }
}
BENCHMARK(BM_Build)->Arg(240)->Arg(0)->Unit(benchmark::kMillisecond);

// The layout engine's share of a build: the same spreads, only the Options calls.
void BM_BuildOptionsAlone(benchmark::State& state) {
  const designer::Request r = dayRequest(state.range(0));
  std::vector<photo::Photo> photos;
  const auto spreads = spreadIDs(r, photos);
  for (auto _ : state) {
    for (size_t i = 0; i < spreads.size(); ++i) {
      // Asks for one option with the spread's own seed, as a build without fresh looks does. The
      // calls run one after another here, while Build spreads them over threads, so the two times
      // are not directly a share of each other.
      auto o = spread::Options(r.Spec, photos, spreads[i], 1, designer::spreadSeed(r.Seed, static_cast<int64_t>(i)));
      benchmark::DoNotOptimize(o);
    }
  }
}
BENCHMARK(BM_BuildOptionsAlone)->Arg(240)->Arg(0)->Unit(benchmark::kMillisecond);

// Picking alone.
void BM_ChooseWhy(benchmark::State& state) {
  const designer::Request r = dayRequest(state.range(0));
  std::vector<photo::Photo> photos = r.Photos;
  photo::numberInOrder(photos);
  for (auto _ : state) {
    // The count is passed as it stands, without Build's step from "below 1" to all photos.
    auto c = pick::ChooseWhy(photos, r.PhotosToUse, r.Who, r.Choosing, r.MomentOf);
    benchmark::DoNotOptimize(c);
  }
}
BENCHMARK(BM_ChooseWhy)->Arg(240)->Unit(benchmark::kMillisecond);

// Sharing the arranged photos over 40 spreads. Args: photos.
void BM_ShareArranged(benchmark::State& state) {
  std::vector<photo::Photo> photos = dayShoot(static_cast<int>(state.range(0)));
  // No chapters and no distance function: the arrangement is made once, outside the timing.
  story::Arrangement a = story::Arrange(photos, {}, nullptr);
  for (auto _ : state) {
    auto s = story::ShareArranged(photos, 40, story::Range{}, a.turns, a.apart);
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_ShareArranged)->Arg(240)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

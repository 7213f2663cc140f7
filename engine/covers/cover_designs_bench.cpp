// The cover helpers a design runs on every redraw: measuring a line, fitting a title, choosing
// the cover photos.
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <algorithm>
#include <string>
#include <vector>

#include "covers/cover_designs.h"
#include "covers/cover_title.h"

namespace covers {
namespace {

const std::string kLine = "Anna & Ben in Sienna";  // 20 characters
const std::string kTitle = "Our wedding in the hills of Tuscany with all our friends and family";  // 12 words

std::string longTitle(size_t words) {
  const std::vector<std::string> vocabulary = {"a", "summer", "to", "remember", "in", "the", "hills", "of",
                                               "Tuscany", "with", "friends", "family", "and", "sunlight"};
  std::string out;
  for (size_t i = 0; i < words; ++i) out += (i ? " " : "") + vocabulary[i * 7 % vocabulary.size()];
  return out;
}

// A line measured again, as every break of a title and every redraw asks for it.
void BM_LineInchesWarm(benchmark::State& state) {
  const faceMeasurer m;
  benchmark::DoNotOptimize(lineInches(m, "Outfit", kLine, 36, 0));
  for (auto _ : state) benchmark::DoNotOptimize(lineInches(m, "Outfit", kLine, 36, 0));
}
BENCHMARK(BM_LineInchesWarm);

// The same line's glyph advances summed on a face that is already open: the least any measure that
// reads the font can cost.
void BM_AdvancesOnOpenFace(benchmark::State& state) {
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  const std::string file = std::string(TV_SOURCE_DIR) + "/fonts/Outfit-SemiBold.ttf";
  if (FT_Init_FreeType(&lib) != 0 || FT_New_Face(lib, file.c_str(), 0, &face) != 0 ||
      FT_Set_Char_Size(face, 100 * 64, 100 * 64, 72, 72) != 0) {
    state.SkipWithError("the carried font could not be opened");
    return;
  }
  for (auto _ : state) {
    FT_Fixed sum = 0;
    for (unsigned char c : kLine) {
      FT_Fixed advance = 0;
      FT_Get_Advance(face, FT_Get_Char_Index(face, c), FT_LOAD_NO_HINTING, &advance);
      sum += advance;
    }
    benchmark::DoNotOptimize(sum);
  }
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
}
BENCHMARK(BM_AdvancesOnOpenFace);

// A title fitted with nothing measured yet (a new measurer: its faces and widths start empty).
void BM_FitTitleCold(benchmark::State& state) {
  const std::string title = state.range(0) == 12 ? kTitle : longTitle(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    const faceMeasurer m;
    benchmark::DoNotOptimize(fitTitle(m, "Outfit", title, 4, 6, 3, 120, 0, 0.85));
  }
}
BENCHMARK(BM_FitTitleCold)->Arg(12)->Arg(80)->Unit(benchmark::kMicrosecond);

// The same title fitted again, as a redraw of the cover does.
void BM_FitTitleWarm(benchmark::State& state) {
  const std::string title = state.range(0) == 12 ? kTitle : longTitle(static_cast<size_t>(state.range(0)));
  const faceMeasurer m;
  benchmark::DoNotOptimize(fitTitle(m, "Outfit", title, 4, 6, 3, 120, 0, 0.85));
  for (auto _ : state) benchmark::DoNotOptimize(fitTitle(m, "Outfit", title, 4, 6, 3, 120, 0, 0.85));
}
BENCHMARK(BM_FitTitleWarm)->Arg(12)->Arg(80)->Unit(benchmark::kMicrosecond);

// Ten cover picks from a day of 600 photos, one every half minute, with the couple and guests.
void BM_CoverPicks(benchmark::State& state) {
  const int64_t count = 600;
  std::vector<photo::Photo> photos;
  peopleFound people;
  people.list.resize(6);
  for (int64_t n = 0; n < 6; ++n) people.list[static_cast<size_t>(n)].Number = n + 1;
  std::vector<int64_t> pool;
  for (int64_t i = 0; i < count; ++i) {
    photo::Photo p;
    p.ID = i;
    p.Aspect = 1.5;
    p.Judged = true;
    p.Sharpness = 0.3 + 0.6 * static_cast<double>((i * 37) % 101) / 100;
    p.HasTime = true;
    p.TakenAt = core::Time::from_civil(2025, 6, 14, 10, 0, 0, 0, 0).add_ns(i * 30'000'000'000);
    std::vector<int64_t> in, of;
    for (int64_t f = 0; f < i % 4; ++f) {
      photo::Face face;
      face.X = 0.1 + 0.2 * static_cast<double>(f), face.Y = 0.3, face.W = 0.08 + 0.02 * static_cast<double>(i % 5),
      face.H = 0.2;
      face.Read = true;
      p.Faces.push_back(face);
      const int64_t person = (i + f) % 7;  // 0: nobody known
      of.push_back(person);
      if (person != 0) in.push_back(person);
    }
    std::sort(in.begin(), in.end());
    in.erase(std::unique(in.begin(), in.end()), in.end());
    for (int64_t n : in) ++people.list[static_cast<size_t>(n - 1)].Photos;
    people.inPhoto.push_back(in);
    people.ofFace.push_back(of);
    photos.push_back(std::move(p));
    pool.push_back(i);
  }
  for (auto _ : state) benchmark::DoNotOptimize(coverPicks(photos, pool, 10, people));
}
BENCHMARK(BM_CoverPicks)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace covers

// Drawing each of the twenty classic looks, front and back, on the cover of a 40-spread album,
// beside the plain catalogue cover on the same album.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "covers/cover_classic.h"
#include "covers/cover_kit.h"
#include "covers/cover_testing.h"
#include "covers/designs.h"

namespace covers {
namespace {

void drawLook(benchmark::State& state, std::string id) {
  static const faceMeasurer m;  // warm: every font and width measured before the timing starts
  std::shared_ptr<album::Album> book = testing::fortySpreads();
  const occasion words = occasionFor("");
  const std::vector<int64_t> picks = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
  const std::vector<std::string_view>& quiet = quietLooks();
  const bool isQuiet = std::find(quiet.begin(), quiet.end(), id) != quiet.end();
  const bool isPlain = id == "plain";
  auto once = [&] {
    // As the dispatch does before every design: the earlier design's paper and words go.
    album::Spread& s = book->spreads[0];
    s.backdrop.reset();
    s.blocks.clear();
    s.rightPaper.clear();
    s.texture.reset();
    s.ornaments.clear();
    std::erase_if(s.texts, [](const album::TextBox& t) { return t.role == "design"; });
    const core::Status drawn =
        isPlain   ? designNeutralCover(*book, 0, id, picks, "Anna & Ben", "14 June 2025", m)
        : isQuiet ? designQuietCover(*book, 0, id, picks, "Anna & Ben", "14 June 2025", words, m)
                  : designCover(*book, 0, id, picks, "Anna & Ben", "14 June 2025", words, m);
    if (!drawn) state.SkipWithError("not drawn");
  };
  once();
  for (auto _ : state) {
    once();
    benchmark::DoNotOptimize(book->spreads[0].texts.data());
  }
}

[[maybe_unused]] const bool registered = [] {
  benchmark::RegisterBenchmark("BM_ClassicLook/plain", drawLook, std::string("plain"))->Unit(benchmark::kMicrosecond);
  for (std::string_view look : classicLooks()) {
    benchmark::RegisterBenchmark(("BM_ClassicLook/" + std::string(look)).c_str(), drawLook, std::string(look))
        ->Unit(benchmark::kMicrosecond);
  }
  return true;
}();

}  // namespace
}  // namespace covers

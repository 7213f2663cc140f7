// Drawing each catalogue cover of the occasion and everyday groups on the cover of a 40-spread
// album, beside the plain cover on the same album: the design previews draw 25 covers in one
// request. BM_CoverSweep draws every id the frame can draw on three page shapes, with few and
// many picks, one or two names and with or without a date, all on one thread.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "covers/cover_groups.h"
#include "covers/cover_kit.h"
#include "covers/cover_testing.h"
#include "covers/designs.h"

namespace covers {
namespace {

void drawCover(benchmark::State& state, std::string id) {
  static const faceMeasurer m;  // warm: every font and width measured before the timing starts
  std::shared_ptr<album::Album> book = testing::fortySpreads();
  const std::vector<int64_t> picks = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
  auto once = [&] {
    // As the dispatch does before every design: the earlier design's words go.
    std::erase_if(book->spreads[0].texts, [](const album::TextBox& t) { return t.role == "design"; });
    if (!designNeutralCover(*book, 0, id, picks, "Anna & Ben", "14 June 2025", m)) state.SkipWithError("not drawn");
  };
  once();
  for (auto _ : state) {
    once();
    benchmark::DoNotOptimize(book->spreads[0].texts.data());
  }
}


void BM_CoverSweep(benchmark::State& state) {
  static const faceMeasurer m;
  std::vector<int64_t> fourteen;
  for (int64_t i = 0; i < 14; ++i) fourteen.push_back(13 - i);
  const std::vector<std::vector<int64_t>> pickLists = {{5}, {6, 1, 2}, fourteen};
  const std::pair<double, double> shapes[] = {{12, 12}, {12, 8}, {8, 10}};
  int64_t drawn = 0;
  for (auto _ : state) {
    for (const coverDesign& d : coverDesigns()) {
      for (const auto& [W, H] : shapes) {
        for (const auto& picks : pickLists) {
          for (std::string_view title : {"Anna & Ben", "Anna"}) {
            for (std::string_view date : {"14 June 2025", ""}) {
              std::shared_ptr<album::Album> book = testing::sweepAlbum(W, H);
              // Ids the frame cannot draw yet answer at once; they are counted apart.
              if (designNeutralCover(*book, 0, d.id, picks, title, date, m)) ++drawn;
            }
          }
        }
      }
    }
  }
  state.counters["drawings"] = benchmark::Counter(static_cast<double>(drawn), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CoverSweep)->Unit(benchmark::kMillisecond);

[[maybe_unused]] const bool registered = [] {
  benchmark::RegisterBenchmark("BM_CoverDesign/plain", drawCover, std::string("plain"))
      ->Unit(benchmark::kMicrosecond);
  using table = const std::vector<coverDesign>& (*)();
  for (table t : {birthdayDesigns, weddingDesigns, familyDesigns, properDesigns, portraitDesigns, graduationDesigns,
                  newbornDesigns, travelDesigns}) {
    for (const coverDesign& d : t()) {
      benchmark::RegisterBenchmark(("BM_CoverDesign/" + std::string(d.id)).c_str(), drawCover, std::string(d.id))
          ->Unit(benchmark::kMicrosecond);
    }
  }
  return true;
}();

}  // namespace
}  // namespace covers

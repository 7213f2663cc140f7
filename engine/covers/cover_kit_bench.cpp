// What drawing a cover costs: the kit's word stack with the real fonts, and a whole neutral
// design on a large album.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "covers/cover_designs.h"
#include "covers/cover_groups.h"
#include "covers/cover_kit.h"
#include "covers/cover_testing.h"

namespace covers {
namespace {

// The names and the date stacked on the front, as most catalogue designs write them, in a box
// too small for their wanted sizes so that the stack shrinks them. The measurer is warm.
void BM_StackNamesAndDate(benchmark::State& state) {
  album::Spread sheet;
  cover c;
  c.sheet = &sheet;
  c.W = c.H = c.shortSide = 12;
  c.wide = 1;
  c.front = {.sheet = &sheet, .left = 12, .W = 12, .H = 12, .safe = 0.5, .m = &fontMeasurer()};
  c.back = {.sheet = &sheet, .left = 0, .W = 12, .H = 12, .safe = 0.5, .m = &fontMeasurer()};
  c.k = inksFor("#283547");
  const std::vector<words> lines = {c.serif("Alexandra Montgomery & Benedict Fairweather", 9),
                                    gap(c.caps("Saturday 14 June 2025", 1.2), 1.6)};
  c.centred(c.front, 0.06, 0.6, 0.88, 0.16, lines);  // warms the measurer
  for (auto _ : state) {
    sheet.texts.clear();
    benchmark::DoNotOptimize(c.centred(c.front, 0.06, 0.6, 0.88, 0.16, lines));
  }
}
BENCHMARK(BM_StackNamesAndDate);

// One neutral design drawn on the cover of the large album; contact shows as many picks as it can.
void BM_DesignNeutralCover(benchmark::State& state, const std::string& id) {
  std::shared_ptr<album::Album> book = testing::bigAlbum();
  std::vector<int64_t> picks = {3, 4, 5, 6};
  if (id == "contact") picks = {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  if (!designNeutralCover(*book, 0, id, picks, "Anna & Ben", "14 June 2025")) {
    state.SkipWithError("the design failed");
    return;
  }
  for (auto _ : state) {
    // The design's words go first, as the dispatch takes them away before every design.
    std::erase_if(book->spreads[0].texts, [](const album::TextBox& t) { return t.role == "design"; });
    benchmark::DoNotOptimize(designNeutralCover(*book, 0, id, picks, "Anna & Ben", "14 June 2025"));
  }
}
const bool everyNeutralDesign = [] {
  for (const coverDesign& d : neutralDesigns()) {
    const std::string id(d.id);
    benchmark::RegisterBenchmark(("BM_DesignNeutralCover/" + id).c_str(),
                                 [id](benchmark::State& state) { BM_DesignNeutralCover(state, id); });
  }
  return true;
}();


}  // namespace
}  // namespace covers

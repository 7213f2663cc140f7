// What drawing a cover costs: the kit's word stack with the real fonts, and a whole neutral
// design on a large album beside the album view that answers it.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "studio/edit/cover_designs.h"
#include "studio/edit/cover_kit.h"

namespace studio {
namespace {

// An album of 40 spreads of 12 × 12 pages, the first the cover, each other spread with three
// photos and a line of words.
std::shared_ptr<album::Album> bigAlbum() {
  auto a = std::make_shared<album::Album>();
  a->spec = album::NewSpec(12, 12, 40);
  for (int64_t i = 0; i < 120; ++i) {
    photo::Photo p;
    p.ID = i;
    p.Aspect = i % 3 == 0 ? 0.75 : 1.5;
    a->photos.push_back(p);
  }
  a->spreads.resize(40);
  a->spreads[0].kind = "cover";
  for (size_t k = 1; k < a->spreads.size(); ++k) {
    album::Spread& s = a->spreads[k];
    s.index = static_cast<int64_t>(k);
    for (int64_t j = 0; j < 3; ++j) {
      album::PhotoBox b;
      b.photoId = static_cast<int64_t>(k * 3 + j) % 120;
      b.area = {1 + 7.5 * static_cast<double>(j), 1, 7, 10};
      s.boxes.push_back(b);
    }
    album::TextBox t;
    t.id = 1;
    t.text = "A walk by the sea";
    t.font = "Cormorant Garamond";
    t.size = 24;
    t.area = {14, 10.5, 8, 1};
    s.texts.push_back(t);
  }
  return a;
}

session openBig() {
  session sess;
  sess.design = bigAlbum();
  sess.options.resize(sess.design->spreads.size());
  sess.optionShown.resize(sess.design->spreads.size());
  return sess;
}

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

// One neutral design drawn on the cover of the large album.
void BM_DesignNeutralCover(benchmark::State& state, const char* id) {
  session sess = openBig();
  const std::vector<int64_t> picks = {3, 4, 5, 6};
  if (!designNeutralCover(sess, 0, id, picks, "Anna & Ben", "14 June 2025")) {
    state.SkipWithError("the design failed");
    return;
  }
  for (auto _ : state) {
    // The design's words go first, as the dispatch takes them away before every design.
    std::erase_if(sess.design->spreads[0].texts, [](const album::TextBox& t) { return t.role == "design"; });
    benchmark::DoNotOptimize(designNeutralCover(sess, 0, id, picks, "Anna & Ben", "14 June 2025"));
  }
}
BENCHMARK_CAPTURE(BM_DesignNeutralCover, plain, "plain");
BENCHMARK_CAPTURE(BM_DesignNeutralCover, typeset, "typeset");

// The album view that answers a design: every spread but the cover as it was last written.
void BM_AlbumViewAfterACover(benchmark::State& state) {
  session sess = openBig();
  if (!designNeutralCover(sess, 0, "typeset", {3, 4, 5, 6}, "Anna & Ben", "14 June 2025")) {
    state.SkipWithError("the design failed");
    return;
  }
  (void)sess.albumView();
  int64_t n = 0;
  for (auto _ : state) {
    sess.design->spreads[0].madeColour = (++n % 2) ? "#2E2C2A" : "#2E2C2B";  // the cover changed
    benchmark::DoNotOptimize(sess.albumView());
  }
}
BENCHMARK(BM_AlbumViewAfterACover);

}  // namespace
}  // namespace studio

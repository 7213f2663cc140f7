// What the album view costs after a cover is designed on a large album: every spread but the
// cover as it was last written.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "covers/cover_testing.h"
#include "studio/edit/designed_covers.h"

namespace studio {
namespace {

session openBig() {
  session sess;
  sess.design = covers::testing::bigAlbum();
  sess.options.resize(sess.design->spreads.size());
  sess.optionShown.resize(sess.design->spreads.size());
  return sess;
}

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

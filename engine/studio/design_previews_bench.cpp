// The design previews on a 40-spread, 600-photo album through the service's handler: the cover's
// (every featured design, "made" and "own", each tried on the album and taken back) beside the
// same designs made one after another on the cover alone, and a full spread's eleven looks.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "album/testdata/full_album.h"
#include "studio/edit/designs.h"
#include "studio/edit/spread_designs.h"
#include "studio/open_album_testing.h"
#include "studio/studio.h"

namespace studio {
namespace {

album::Album fortySpreads() {
  album::Album a = album::testdata::bigAlbum();
  a.photos.resize(600);
  a.spreads.resize(40);
  a.spec.spreads = 40;
  a.spreads[0].kind = "cover";
  a.spreads[0].boxes.resize(2);
  a.coverDate = "14 JUNE 2025";
  return a;
}

// The album open with its cover made by "plain".
struct previewService : albumtest::Service {
  bool ready = false;
  previewService() {
    auto [record, made] = s->library->Create("Album", "Anna & Ben", dir.path(), "12x12");
    if (!made) return;
    open(fortySpreads(), record.id);
    ready = post("/api/spreads/0/design", R"({"design":"plain"})").status == 200;
  }
};

void previews(benchmark::State& state, int spread) {
  previewService svc;
  if (!svc.ready) return state.SkipWithError("the cover could not be made");
  const std::string path = "/api/spreads/" + std::to_string(spread) + "/design-previews";
  size_t answered = 0;
  for (auto _ : state) {
    Response r = svc.get(path);
    if (r.status != 200) return state.SkipWithError(r.body.c_str());
    answered = r.body.size();
    benchmark::DoNotOptimize(r.body.data());
  }
  state.counters["answer_KiB"] = static_cast<double>(answered) / 1024;
}

void BM_PreviewsOfTheCover(benchmark::State& state) { previews(state, 0); }
BENCHMARK(BM_PreviewsOfTheCover)->Unit(benchmark::kMillisecond);

void BM_PreviewsOfAFullSpread(benchmark::State& state) { previews(state, 1); }
BENCHMARK(BM_PreviewsOfAFullSpread)->Unit(benchmark::kMillisecond);

// What the cover's previews cost at the least: each featured design, the cover's own design
// afresh and the design of the older words, made one after another on the cover alone.
void BM_TheCoversDesignsOneByOne(benchmark::State& state) {
  previewService svc;
  if (!svc.ready) return state.SkipWithError("the cover could not be made");
  std::lock_guard lock(svc.s->mu);
  session& sess = svc.s->sess;
  const editContext ctx = editContextOf(*svc.s);
  const album::Spread cover = sess.design->spreads[0];
  std::vector<std::pair<std::string_view, bool>> designs;
  for (std::string_view id : featuredDesigns()) designs.emplace_back(id, false);
  designs.emplace_back("plain", true);
  designs.emplace_back("plain", true);
  for (auto _ : state) {
    for (const auto& [id, fresh] : designs) {
      benchmark::DoNotOptimize(designSpreadWith(sess, ctx, 0, id, fresh));
      sess.design->spreads[0] = cover;
    }
  }
  state.counters["designs"] = static_cast<double>(designs.size());
}
BENCHMARK(BM_TheCoversDesignsOneByOne)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace studio

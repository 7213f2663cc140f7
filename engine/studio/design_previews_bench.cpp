// The design previews on a 40-spread, 600-photo album through the service's handler: the cover's
// (every featured design, "made" and "own", each tried on the album and taken back), also beside
// the same designs made one after another on the cover alone; the largest group of the other
// designs, as opening it asks for them; and a full spread's eleven looks.
#include <algorithm>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "album/testdata/full_album.h"
#include "covers/designs.h"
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

// The group with the most designs that are not featured, the dearest a photographer can open.
void BM_PreviewsOfTheLargestGroup(benchmark::State& state) {
  previewService svc;
  if (!svc.ready) return state.SkipWithError("the cover could not be made");
  const auto& featured = covers::featuredDesigns();
  std::vector<std::string_view> largest;
  for (const covers::coverGroup& g : covers::coverGroups()) {
    std::vector<std::string_view> others;
    for (const covers::coverDesign& d : g.designs) {
      if (std::find(featured.begin(), featured.end(), d.id) == featured.end()) others.push_back(d.id);
    }
    if (others.size() > largest.size()) largest = std::move(others);
  }
  std::string path = "/api/spreads/0/design-previews?designs=";
  for (std::string_view id : largest) path += std::string(id) + ",";
  size_t drawn = 0;
  for (auto _ : state) {
    Response r = svc.get(path);
    if (r.status != 200) return state.SkipWithError(r.body.c_str());
    drawn = r.body.size();
    benchmark::DoNotOptimize(r.body.data());
  }
  state.counters["designs"] = static_cast<double>(largest.size());
  state.counters["answer_KiB"] = static_cast<double>(drawn) / 1024;
}
BENCHMARK(BM_PreviewsOfTheLargestGroup)->Unit(benchmark::kMillisecond);

void BM_PreviewsOfAFullSpread(benchmark::State& state) { previews(state, 1); }
BENCHMARK(BM_PreviewsOfAFullSpread)->Unit(benchmark::kMillisecond);

// What the cover's previews cost beside the least they could: each featured design, the cover's
// own design afresh and the design of the older words, made one after another on the cover
// alone. The two alternate within each iteration, so that a busy machine weighs on both alike.
void BM_PreviewsBesideTheDesignsOneByOne(benchmark::State& state) {
  previewService svc;
  if (!svc.ready) return state.SkipWithError("the cover could not be made");
  std::vector<std::pair<std::string_view, bool>> designs;
  for (std::string_view id : covers::featuredDesigns()) designs.emplace_back(id, false);
  designs.emplace_back("plain", true);
  designs.emplace_back("plain", true);
  using clock = std::chrono::steady_clock;
  double previews = 0, single = 0;
  int64_t runs = 0;
  for (auto _ : state) {
    const auto a = clock::now();
    Response r = svc.get("/api/spreads/0/design-previews");
    if (r.status != 200) return state.SkipWithError(r.body.c_str());
    const auto b = clock::now();
    {
      std::lock_guard lock(svc.s->mu);
      session& sess = svc.s->sess;
      const editContext ctx = editContextOf(*svc.s);
      const album::Spread cover = sess.design->spreads[0];
      const std::string title = sess.design->coverTitle;
      for (const auto& [id, fresh] : designs) {
        benchmark::DoNotOptimize(designSpreadWith(sess, ctx, 0, id, fresh));
        sess.design->spreads[0] = cover;
        sess.design->coverTitle = title;
      }
    }
    const auto c = clock::now();
    previews += std::chrono::duration<double, std::milli>(b - a).count();
    single += std::chrono::duration<double, std::milli>(c - b).count();
    ++runs;
  }
  state.counters["designs"] = static_cast<double>(designs.size());
  state.counters["previews_ms"] = previews / static_cast<double>(runs);
  state.counters["one_by_one_ms"] = single / static_cast<double>(runs);
  state.counters["previews_vs_one_by_one"] = previews / single;  // at most 1.3 asked
}
BENCHMARK(BM_PreviewsBesideTheDesignsOneByOne)->Unit(benchmark::kMillisecond)->MinTime(3);

}  // namespace
}  // namespace studio

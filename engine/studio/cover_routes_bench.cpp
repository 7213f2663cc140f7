// The costs of the cover requests on a 40-spread album through the service's handler: a cover
// designed afresh, designed again over an older cover whose words lack what the design wrote (it
// is designed once on the side to learn them), new cover words, and beside them the album view
// that every one of them answers.
#include <string>

#include <benchmark/benchmark.h>

#include "album/testdata/full_album.h"
#include "studio/open_album_testing.h"

namespace studio {
namespace {

// The big album cut to 40 spreads, its first a cover of Anna & Ben with two photos and the
// words of an older design.
album::Album fortySpreads(std::string_view design) {
  album::Album a = album::testdata::bigAlbum();
  a.spreads.resize(40);
  a.spec.spreads = 40;
  album::Spread& cover = a.spreads[0];
  cover.kind = "cover";
  cover.layoutName = "cover: " + std::string(design);
  cover.boxes.resize(2);
  cover.texts.clear();
  for (std::string text : {"ANNA & BEN", "14 JUNE 2025"}) {
    album::TextBox t;
    t.id = static_cast<int64_t>(cover.texts.size()) + 1;
    t.area = {14, 4 + static_cast<double>(cover.texts.size()), 8, 1};
    t.text = text;
    t.font = "Outfit";
    t.size = 24;
    t.role = "design";
    cover.texts.push_back(t);
  }
  a.coverDate = "14 JUNE 2025";
  return a;
}

struct coverService : albumtest::Service {
  explicit coverService(std::string_view design) {
    auto [record, made] = s->library->Create("Album", "Anna & Ben", dir.path(), "12x12");
    if (!made) return;
    open(fortySpreads(design), record.id);
  }
};

void BM_AlbumViewOfFortySpreads(benchmark::State& state) {
  coverService svc("band");
  std::lock_guard lock(svc.s->mu);
  for (auto _ : state) benchmark::DoNotOptimize(svc.s->sess.albumView());
}
BENCHMARK(BM_AlbumViewOfFortySpreads)->Unit(benchmark::kMillisecond);

// The view written whole, as the first answer after opening the album writes it: every spread
// held and written again.
void BM_AlbumViewOfFortySpreadsWrittenWhole(benchmark::State& state) {
  coverService svc("band");
  std::lock_guard lock(svc.s->mu);
  for (auto _ : state) {
    svc.s->sess.viewed.clear();
    benchmark::DoNotOptimize(svc.s->sess.albumView());
  }
}
BENCHMARK(BM_AlbumViewOfFortySpreadsWrittenWhole)->Unit(benchmark::kMillisecond);

// The view a cover request answers: the cover changed since the last view, so it is held and
// written again while the other spreads are as the last view left them.
void BM_AlbumViewAfterACoverChange(benchmark::State& state) {
  coverService svc("band");
  std::lock_guard lock(svc.s->mu);
  int64_t i = 0;
  for (auto _ : state) {
    svc.s->sess.design->spreads[0].texts[0].text = i++ % 2 ? "ANNA & BEN" : "CLARA & DAN";
    benchmark::DoNotOptimize(svc.s->sess.albumView());
  }
}
BENCHMARK(BM_AlbumViewAfterACoverChange)->Unit(benchmark::kMillisecond);

// {design} on the cover: fresh, or not fresh over the older cover (put back before each call).
void designCover(benchmark::State& state, std::string_view design, bool fresh) {
  coverService svc(design);
  const album::Spread older = svc.albumNow().spreads[0];
  const std::string body = R"({"design": ")" + std::string(design) + R"(", "fresh": )" + (fresh ? "true" : "false") + "}";
  for (auto _ : state) {
    if (!fresh) {
      state.PauseTiming();
      {
        std::lock_guard lock(svc.s->mu);
        svc.s->sess.design->spreads[0] = older;
      }
      state.ResumeTiming();
    }
    Response r = svc.post("/api/spreads/0/design", body);
    if (r.status != 200) {
      state.SkipWithError((std::string(design) + " answered " + albumtest::errorOf(r)).c_str());
      break;
    }
    benchmark::DoNotOptimize(r.body.data());
  }
}
BENCHMARK_CAPTURE(designCover, band_fresh, "band", true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(designCover, band_older, "band", false)->Unit(benchmark::kMillisecond);
// A neutral design the program draws now, for figures while the colour band is not drawn.
BENCHMARK_CAPTURE(designCover, plain_fresh, "plain", true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(designCover, plain_older, "plain", false)->Unit(benchmark::kMillisecond);

void BM_CoverWords(benchmark::State& state) {
  coverService svc("band");
  int64_t i = 0;
  for (auto _ : state) {
    const std::string body = i++ % 2 ? R"({"names": "Anna & Ben", "date": "14 June 2025"})"
                                     : R"({"names": "Clara & Dan", "date": "2 May 2026"})";
    Response r = svc.post("/api/album/cover-words", body);
    if (r.status != 200) {
      state.SkipWithError(("cover words answered " + albumtest::errorOf(r)).c_str());
      break;
    }
    benchmark::DoNotOptimize(r.body.data());
  }
}
BENCHMARK(BM_CoverWords)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace studio

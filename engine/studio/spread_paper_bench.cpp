// Paper edits and the loose-print previews on the large album (3000 photo records, 60 spreads
// of 8 boxes), each through the service's handler to its answer. Every call is timed so that
// the slowest show.
#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

#include <benchmark/benchmark.h>

#include "studio/open_album_testing.h"
#include "studio/edit/print_finishes.h"

namespace studio {
namespace {

// Lays every look: the prints respaced, turned, with a tape each.
struct benchLooks : decoratedLooks {
  // Uses only the spec, the look's name and the respacing function, so the cost of choosing a
  // design is left out of the timing.
  std::optional<spread::Option> decoratedLayout(const album::Spec& spec, const std::vector<photo::Photo>&,
                                                const std::vector<int64_t>&, std::string_view look, int64_t,
                                                const respaceFn& respace) const override {
    album::Spec roomy = spec;
    // Raises the margin and gap to a share of the page but never lowers them. A page 12 wide gets
    // a margin of at least 0.72 and a gap of at least 0.312.
    roomy.margin = std::max(spec.margin, 0.06 * spec.pageWidth);
    roomy.gap = std::max(spec.gap, 0.026 * spec.pageWidth);
    spread::Option o;
    o.Name = std::string(look);
    o.Style = "design:" + std::string(look);
    o.Boxes = respace(roomy);
    // Turn, shadow and tape go on after respacing, onto the boxes it returned.
    for (auto& b : o.Boxes) {
      b.rotate = 2;
      b.shadow = 0.32;
      b.holders = {{"tape", 0.5, false, 0, "#C0A080"}};
    }
    return o;
  }
};

// Runs the call once per iteration and keeps each duration, because an average would hide single
// slow calls. The call gets a running number from 0, which the benchmarks use to vary the request.
void timed(benchmark::State& state, const std::function<Response(int64_t)>& call) {
  std::vector<double> ms;
  int64_t i = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    Response res = call(i++);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    // A refused request may be quicker than a real one, so its run is marked as an error.
    if (res.status != 200) state.SkipWithError(("answered " + std::to_string(res.status)).c_str());
    benchmark::DoNotOptimize(res.body.data());
  }
  std::sort(ms.begin(), ms.end());
  if (!ms.empty()) {
    // The samples are sorted, so a percentile is a position: with 300 of them p50 is at index 150
    // and p99 at index 297, leaving two slower ones above it.
    state.counters["p50 ms"] = ms[ms.size() / 2];
    state.counters["p99 ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    state.counters["max ms"] = ms.back();
  }
}

// Alternates two colours so that each call really changes the paper. The album is opened before
// timing starts.
void BM_BackgroundOnEverySpread(benchmark::State& state) {
  albumtest::Service svc;
  svc.open(album::testdata::bigAlbum());
  timed(state, [&](int64_t i) {
    return svc.post("/api/spreads/3/background", i % 2 ? R"({"colour":"#112233","all":true})"
                                                       : R"({"colour":"#F0E0D0","all":true})");
  });
}
BENCHMARK(BM_BackgroundOnEverySpread)->Unit(benchmark::kMillisecond)->Iterations(300);

// Even calls share the paper and odd calls give it back, so the percentiles cover both directions
// together.
void BM_SharedPaperOnAndOff(benchmark::State& state) {
  albumtest::Service svc;
  svc.open(album::testdata::bigAlbum());
  timed(state, [&](int64_t i) {
    return svc.post("/api/spreads/3/background/shared", i % 2 ? R"({"on":false})" : R"({"on":true})");
  });
}
BENCHMARK(BM_SharedPaperOnAndOff)->Unit(benchmark::kMillisecond)->Iterations(300);

// The first call takes patterns away and the second lays dots, then they alternate; laying the
// same pattern twice would change nothing.
void BM_PatternOnEverySpread(benchmark::State& state) {
  albumtest::Service svc;
  svc.open(album::testdata::bigAlbum());
  timed(state, [&](int64_t i) {
    return svc.post("/api/spreads/3/pattern", i % 2 ? R"({"pattern":{"name":"dots","opacity":0.3,"size":1},"all":true})"
                                                    : R"({"pattern":null,"all":true})");
  });
}
BENCHMARK(BM_PatternOnEverySpread)->Unit(benchmark::kMillisecond)->Iterations(300);

// Seven dressings on copies of the spread, to set beside one finish laid for real.
void BM_PrintPreviews(benchmark::State& state) {
  albumtest::Service svc;
  // Put in place before the album is opened, so that the previews are laid by the fixed looks
  // above.
  svc.s->sess.looks = std::make_shared<benchLooks>();
  svc.open(album::testdata::bigAlbum());
  // Goes through spreads 3 to 42 of the 60, so 200 iterations visit each of the forty five times.
  timed(state, [&](int64_t i) { return svc.get("/api/spreads/" + std::to_string(3 + i % 40) + "/prints"); });
}
BENCHMARK(BM_PrintPreviews)->Unit(benchmark::kMillisecond)->Iterations(200);

// The same spreads and looks as the previews, but the finish is posted and changes the album. From
// the forty-first call on, the spreads already carry the finish from an earlier round.
void BM_OneFinish(benchmark::State& state) {
  albumtest::Service svc;
  svc.s->sess.looks = std::make_shared<benchLooks>();
  svc.open(album::testdata::bigAlbum());
  timed(state, [&](int64_t i) {
    return svc.post("/api/spreads/" + std::to_string(3 + i % 40) + "/prints", R"({"finish":"washi"})");
  });
}
BENCHMARK(BM_OneFinish)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace
}  // namespace studio

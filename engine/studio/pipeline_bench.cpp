// The cost of one request through the whole pipeline, as the window's URI scheme pays it.
#include <benchmark/benchmark.h>

#include "studio/studio.h"
#include "studio/testing.h"

namespace {

// The studio and its handler are made once, before the loop, so the time covers making the request
// and answering it.
void BM_ProofPage(benchmark::State& state) {
  studio::testing::TestStudio s;
  auto h = s->Handler();
  for (auto _ : state) {
    auto w = h(studio::NewRequest("GET", "/proof.html"));
    benchmark::DoNotOptimize(w);
  }
}
BENCHMARK(BM_ProofPage);

// Here the request is made before the loop and used again, so NewRequest is not timed.
void BM_ProofPageThroughTheDoor(benchmark::State& state) {
  studio::testing::TestStudio s;
  auto h = s->BrowserHandler();
  studio::Request r = studio::NewRequest("GET", "/proof.html");
  r.host = "127.0.0.1:7420";
  for (auto _ : state) {
    auto w = h(r);
    benchmark::DoNotOptimize(w);
  }
}
BENCHMARK(BM_ProofPageThroughTheDoor);

// A new request is made from the body on each pass, so that cost counts too.
void BM_GatedCallWithBody(benchmark::State& state) {
  studio::testing::TestStudio s;
  s->hasAccount = true;
  auto h = s->Handler();
  std::string body = R"({"page":"nowhere"})";
  for (auto _ : state) {
    auto w = h(studio::NewRequest("POST", "/api/open-site-page", body));
    benchmark::DoNotOptimize(w);
  }
}
BENCHMARK(BM_GatedCallWithBody);

}  // namespace

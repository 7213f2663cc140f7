// Sending a proof round of 30 spreads to the test service, beside the bare render of the same
// spreads at the round's 100 dpi: what the sending adds to drawing the pictures (small copies,
// uploads, the round's records) shows as the difference.
//
//   build/engine/studio/studio_proof_bench --benchmark_min_time=1x
#include <benchmark/benchmark.h>

#include <filesystem>

#include "printfile/render.h"
#include "studio/proof_testing.h"

namespace studio {
namespace {

// 30 spreads of four 2400 × 1600 photos, open in a service signed in to the test service.
struct thirtySpreads {
  accounts::testing::FakeService service;
  prooftest::linkDesk links{service};
  prooftest::Sending svc{std::vector<int>(30, 4), &service, 2400, 1600};

  thirtySpreads() {
    {
      std::lock_guard lock(svc.s->mu);
      svc.s->sess.projectID = "0123456789abcdef";
    }
    // The spread-size copies are made once, as they are by the time a photographer sends.
    sendOnce();
  }
  void sendOnce() {
    if (svc.post("/api/proof/send").status != 202) throw std::runtime_error("the round did not start");
    auto view = prooftest::sent(svc);
    if (view["sending"]["error"] != "") throw std::runtime_error(view["sending"]["error"].get<std::string>());
  }
};

thirtySpreads& shoot() {
  static thirtySpreads t;
  return t;
}

void BM_SendRoundOnline(benchmark::State& state) {
  thirtySpreads& t = shoot();
  for (auto _ : state) t.sendOnce();
}
BENCHMARK(BM_SendRoundOnline)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_BareRenderAt100Dpi(benchmark::State& state) {
  thirtySpreads& t = shoot();
  const album::Album a = t.svc.albumNow();
  const std::string folder = t.svc.dir.path() + "/bare";
  printfile::Options o;
  o.DotsPerInch = 100;
  o.Quality = 85;
  o = printfile::withBudget(o);
  o.TrimBleed = true;
  o.Load = t.svc.s->fromSpreadCopies(t.svc.folder);
  for (auto _ : state) {
    std::filesystem::remove_all(folder);
    auto [files, rendered] = printfile::Render(folder, a, o);
    if (!rendered) state.SkipWithError(rendered.error().message().c_str());
    benchmark::DoNotOptimize(files);
  }
}
BENCHMARK(BM_BareRenderAt100Dpi)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
}  // namespace studio

// Sending a proof round of 30 spreads to the test service, beside the bare render of the same
// spreads at the round's 100 dpi: what the sending adds to drawing the pictures (small copies,
// uploads, the round's records) shows as the difference. Both renders run at the background
// priority the program gives them, so on a busy machine their wall times swing with its load;
// the counter cpu_s, the processor time of every thread of the process per run (the test
// service's included), is the steadier figure.
//
//   build/engine/studio/studio_proof_bench
#include <benchmark/benchmark.h>
#include <sys/resource.h>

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

double processorSeconds() {
  rusage use{};
  getrusage(RUSAGE_SELF, &use);
  return static_cast<double>(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
         static_cast<double>(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
}

thirtySpreads& shoot() {
  static thirtySpreads t;
  return t;
}

void BM_SendRoundOnline(benchmark::State& state) {
  thirtySpreads& t = shoot();
  const double before = processorSeconds();
  for (auto _ : state) t.sendOnce();
  state.counters["cpu_s"] = benchmark::Counter((processorSeconds() - before) / static_cast<double>(state.iterations()));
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
  const double before = processorSeconds();
  for (auto _ : state) {
    std::filesystem::remove_all(folder);
    auto [files, rendered] = printfile::Render(folder, a, o);
    if (!rendered) state.SkipWithError(rendered.error().message().c_str());
    benchmark::DoNotOptimize(files);
  }
  state.counters["cpu_s"] = benchmark::Counter((processorSeconds() - before) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_BareRenderAt100Dpi)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
}  // namespace studio

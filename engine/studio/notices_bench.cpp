// The notices bell over a large library: 500 albums, each with a proof on a client link, with
// news of every client and an order for every tenth album. Each answer reads every proof file
// again, so this is what the bell costs the photographer at every look.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include "proof/proof.h"
#include "studio/notices.h"
#include "studio/open_album_testing.h"

namespace studio {
namespace {

using namespace albumtest;

void BM_NoticesOver500Albums(benchmark::State& state) {
  Service svc;
  std::vector<clientNews> clients;
  std::vector<orderNews> orders;
  for (int i = 0; i < 500; ++i) {
    auto [rec, made] = svc.s->library->Create(fmt::format("Album {}", i), "", svc.dir.path() + fmt::format("/shoot-{}", i),
                                              "12x12");
    if (!made) {
      state.SkipWithError("the library refused an album");
      return;
    }
    proof::Proof p;
    p.Link = fmt::format("link-{}", i);
    p.Send(20, 1.5, core::Time::now());
    (void)proof::Save(p, svc.s->proofs.proofPath(rec.id));
    clients.push_back(clientNews{.id = p.Link, .album = rec.name, .round = 1, .status = i % 2 ? "approved" : "changes asked",
                                 .approvedBy = "Ana", .answeredAt = core::Time::now()});
    if (i % 10 == 0) {
      (void)svc.s->library->Update(rec.id, [&](projects::Project& r) { r.designJob = fmt::format("order-{}", i); });
      orders.push_back(orderNews{.id = fmt::format("order-{}", i), .name = rec.name, .status = "printing",
                                 .updatedAt = core::Time::now()});
    }
  }
  {
    std::lock_guard lock(svc.s->notices.mu);
    svc.s->notices.clients = clients;
    svc.s->notices.orders = orders;
  }
  for (auto _ : state) {
    Response r = svc.get("/api/notices");
    benchmark::DoNotOptimize(r.body);
    if (r.status != 200) state.SkipWithError("the bell didn't answer");
  }
}
BENCHMARK(BM_NoticesOver500Albums)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace studio

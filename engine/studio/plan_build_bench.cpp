// Building a whole album through the service beside the album builder alone, on the same
// 1,000-photo shoot into 40 spreads.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include "designer/designer.h"
#include "guide/guide.h"
#include "studio/open_album_testing.h"
#include "studio/plan_build_testing.h"

namespace {

using namespace studio;

// The generated shoot, with a face on every other photo.
std::vector<photo::Photo> dayShoot() {
  std::vector<photo::Photo> photos = buildtest::shootOf(1000, "/shoot");
  for (size_t i = 0; i < photos.size(); i += 2) {
    photo::Face f;
    f.Read = true;
    f.X = 0.3 + 0.02 * static_cast<double>(i % 10);
    f.Y = 0.2;
    f.W = 0.12;
    f.H = 0.16;
    photos[i].Faces = {f};
  }
  return photos;
}

guide::Guidelines fortySpreads(int64_t use) {
  guide::Guidelines g{"12x12", {use, use}, {}, {40, 40}, "", ""};
  if (use == 0) g.PhotosToUse = {};
  return g;
}

// Args: photos to use (0: all 1,000). POST /api/build with its answer, as the window asks it.
void BM_BuildRoute(benchmark::State& state) {
  albumtest::Service svc;
  {
    std::lock_guard lock(svc.s->mu);
    svc.s->sess.shoot = dayShoot();
  }
  core::json::Value body = core::json::Value::object();
  body["guidelines"] = guide::ToJSON(fortySpreads(state.range(0)));
  const std::string text = body.dump();
  size_t answered = 0;
  for (auto _ : state) {
    Response res = svc.post("/api/build", text);
    if (res.status != 200) state.SkipWithError(res.body.c_str());
    answered = res.body.size();
    benchmark::DoNotOptimize(res);
  }
  state.counters["answerKiB"] = static_cast<double>(answered) / 1024;
}
BENCHMARK(BM_BuildRoute)->Arg(240)->Arg(0)->Unit(benchmark::kMillisecond);

// The album builder alone on the same request.
void BM_BuildAlone(benchmark::State& state) {
  const std::vector<photo::Photo> photos = dayShoot();
  const guide::Guidelines g = fortySpreads(state.range(0));
  const guide::Plan plan = guide::MakePlan(static_cast<int64_t>(photos.size()), g);
  auto request = designer::RequestFromPlan(plan, g, photos, 1);
  if (!request) {
    state.SkipWithError(request.error().message().c_str());
    return;
  }
  for (auto _ : state) {
    auto a = designer::Build(*request);
    if (!a) state.SkipWithError(a.error().message().c_str());
    benchmark::DoNotOptimize(a);
  }
}
BENCHMARK(BM_BuildAlone)->Arg(240)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

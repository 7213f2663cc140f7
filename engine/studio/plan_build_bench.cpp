// Building a whole album through the service beside the album builder alone, on the same
// 1,000-photo shoot into 40 spreads; and building one from a folder of 1,000 photos opened
// through the service, counting the processor time of every thread of the process.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <thread>

#include <fmt/format.h>

#include "designer/designer.h"
#include "guide/guide.h"
#include "photo/scan_testing.h"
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

// A folder of 1,000 small camera JPEGs in the shapes of buildtest::shootOf, taken 40 s apart with
// an hour's pause after every 50, opened through POST /api/folder/open with the scan and the
// passes after it ended. Made once for the run.
struct openFolder {
  photo::testing::TempDir dir;
  albumtest::Service svc;
  bool opened = false;

  openFolder() {
    const core::Time start = core::Time::from_civil(2026, 6, 20, 10, 0, 0, 0, 0);
    for (const photo::Photo& p : buildtest::shootOf(1000, dir.path.string())) {
      const bool wide = p.Aspect >= 1;
      const int w = wide ? 240 : 160, h = static_cast<int>(static_cast<double>(w) / p.Aspect);
      photo::testing::Exif exif;
      const core::Time at = start.add_ns((p.ID * 40 + (p.ID / 50) * 3600) * 1'000'000'000LL);
      const core::Time::Civil c = at.civil();
      exif.taken = fmt::format("{:04}:{:02}:{:02} {:02}:{:02}:{:02}", c.year, c.month, c.day, c.hour, c.min, c.sec);
      const uint8_t shade = static_cast<uint8_t>(40 + (p.ID * 37) % 180);
      photo::testing::write_file(p.Path, photo::testing::jpeg_bytes(photo::testing::solid(w, h, shade, 120, 200 - shade / 2), &exif));
    }
    if (svc.post("/api/folder/open", fmt::format(R"({{"folder":"{}"}})", dir.path.string())).status != 202) return;
    for (;;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      auto st = core::json::parse(svc.get("/api/state").body);
      if (!st) return;
      if (!(*st)["scan"]["running"].get<bool>()) {
        opened = (*st)["scan"]["error"] == "" && (*st)["photoCount"] == 1000;
        break;
      }
    }
    svc.s->passWork.wait();
  }
};

// POST /api/build of all 1,000 photos into 40 spreads, and the copies the service prepares after
// it until they are made; the processor time is the whole process's, every thread's.
void BM_BuildFromAnOpenFolder(benchmark::State& state) {
  static openFolder shoot;
  if (!shoot.opened) {
    state.SkipWithError("the folder did not open");
    return;
  }
  core::json::Value body = core::json::Value::object();
  body["guidelines"] = guide::ToJSON(fortySpreads(0));
  const std::string text = body.dump();
  for (auto _ : state) {
    Response res = shoot.svc.post("/api/build", text);
    if (res.status != 200) state.SkipWithError(res.body.c_str());
    shoot.svc.s->warming.wait();
    benchmark::DoNotOptimize(res);
  }
  double load[3] = {0, 0, 0};
  if (getloadavg(load, 3) == 3) state.counters["load 1 min"] = load[0];
}
BENCHMARK(BM_BuildFromAnOpenFolder)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations(10);

}  // namespace

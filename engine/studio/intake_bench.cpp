// The whole opening of a folder through the service, beside the bare scan it is made of.
//
// BM_Intake opens the large benchmark folder (engine/photo/bench_photos.sh) through the service:
// POST /api/folder/open, the scan with both copies of every photo written and the shoot memory
// saved, until the state says the scan has ended. BM_ScanAsIntake, run just before it, is
// photo::Scan called bare with the intake's own options and threads; BM_IntakeOverScan gives the
// intake's share of that rate (intake_per_scan_as_intake), which is what the service itself costs.
//
// BM_FolderToAlbum goes on along the whole road a photographer takes, to a built album: the plan
// and the build with the settings the service proposes for the shoot. BM_RoadOverVips sets its
// rate against BM_Vipsthumbnail1600's (`vipsthumbnail --size 1600`), which runs in the same run
// on as many threads as the processors the road uses.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/json.h"
#include "photo/faces.h"
#include "photo/models.h"
#include "photo/photo_ai.h"
#include "photo/scan.h"
#include "photo/scan_bench_testing.h"
#include "photo/work_queue.h"
#include "studio/studio.h"

namespace {

using namespace photo::scanbench;

double intake_rate = 0;
double intake_cpu_rate = 0;
scanRates road_rates;
scanRates vips_rates;
scanRates as_intake_rates;  // the bare scan with the intake's options and threads

// photo::Scan as the intake calls it (engine/studio/scan_job.cpp): its workers, the look handed
// over and the face copies kept, faces later only without a fast finder, the photo AI looking
// closer when it is here and works. Only the copies are not written: that is the service's work.
void BM_ScanAsIntake(benchmark::State& state) {
  if (!ensure_photos(state)) return;
  useCarriedFinder();
  const bool fast = photo::FastFaces().has_value();
  std::mutex mu;
  std::vector<photo::FaceCopy> faceCopies;
  photo::ScanOptions options;
  options.DecodeWhenNoPreview = true;
  options.Workers = photo::PhotoAIWorkers();
  options.OnProgress = [](int done, int total) { benchmark::DoNotOptimize(done + total); };
  options.OnLook = [](const photo::Photo&, photo::Image& look) {
    photo::Image taken = std::move(look);
    benchmark::DoNotOptimize(taken.pix.data());
  };
  options.FacesLater = !fast;
  options.OnFaceCopy = [&](photo::FaceCopy c) {
    std::lock_guard lock(mu);
    faceCopies.push_back(std::move(c));
  };
  options.LookCloser = fast && photo::PhotoAINeeds().toFetch == 0 && photo::PhotoAIWorks();
  options.Stop = [] { return false; };
  if (!timedScans(state, options, as_intake_rates, [&](const std::vector<photo::Photo>&) { faceCopies.clear(); })) return;
  state.SetLabel(options.LookCloser ? "looking closer" : "without the closer look");
}

// Opens the bench folder through the handler and waits until the state says its reading ended;
// none (the benchmark skipped) when the folder did not open.
template <class Handler>
std::optional<core::json::Value> readFolder(Handler& handler, benchmark::State& state) {
  auto opened = handler(studio::NewRequest("POST", "/api/folder/open", R"({"folder":")" + folder() + R"("})"));
  if (opened.status != 202) {
    state.SkipWithError("the folder did not open");
    return std::nullopt;
  }
  core::json::Value st;
  do {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    st = core::json::parse(handler(studio::NewRequest("GET", "/api/state")).body).value();
  } while (st["scan"]["running"].get<bool>());
  return st;
}

void BM_Intake(benchmark::State& state) {
  if (!ensure_photos(state)) return;
  // The face finder the program carries, as BM_Scan has it, so that this runs alone the same.
  useCarriedFinder();
  auto home = std::filesystem::temp_directory_path() / ("tessavine-bench-intake-" + std::to_string(getpid()));
  size_t photos = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove_all(home);
    auto service = studio::New((home / "cache").string(), (home / "data").string());
    service->hasAccount.store(true);
    auto handler = service->Handler();
    state.ResumeTiming();
    auto t0 = std::chrono::steady_clock::now();
    double c0 = cpu_seconds(RUSAGE_SELF);
    auto read = readFolder(handler, state);
    if (!read) return;
    core::json::Value st = std::move(*read);
    // Without a fast face finder the memory is written by the faces pass that follows; the
    // reading itself ends here.
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    double cpu = cpu_seconds(RUSAGE_SELF) - c0;
    if (st["scan"]["error"] != "") {
      state.SkipWithError(st["scan"]["error"].get<std::string>().c_str());
      return;
    }
    photos = st["photoCount"].get<size_t>();
    intake_rate = static_cast<double>(photos) / s;
    intake_cpu_rate = static_cast<double>(photos) / cpu;
  }
  std::filesystem::remove_all(home);
  state.counters["photos_per_second"] = intake_rate;
  state.counters["photos_per_cpu_second"] = intake_cpu_rate;
  state.counters["threads"] = photo::PhotoAIWorkers();
  state.counters["photos"] = static_cast<double>(photos);
}

void BM_IntakeOverScan(benchmark::State& state) {
  for (auto _ : state) {
  }
  if (intake_rate <= 0 || as_intake_rates.wall <= 0) {
    state.SkipWithError("the intake and the bare scan are needed for the ratio");
    return;
  }
  // The same scan, options and threads as the intake's, called bare: what the service adds.
  state.counters["intake_per_scan_as_intake"] = intake_rate / as_intake_rates.wall;
  // By processor time: the work each photo costs, which a busy machine disturbs less.
  if (as_intake_rates.cpu > 0 && intake_cpu_rate > 0) {
    state.counters["intake_per_scan_as_intake_cpu"] = intake_cpu_rate / as_intake_rates.cpu;
  }
  double load[3] = {0, 0, 0};
  if (getloadavg(load, 3) == 3) state.counters["load_average_1min"] = load[0];
}

void BM_Vipsthumbnail1600(benchmark::State& state) {
  if (!ensure_photos(state)) return;
  timedVips(state, photo::processorCount(), vips_rates);
}

// POST /api/folder/open, until the state says the scan has ended, then POST /api/plan and POST
// /api/build with the guidelines the state proposes: the whole road from a folder to an album.
void BM_FolderToAlbum(benchmark::State& state) {
  if (!ensure_photos(state)) return;
  useCarriedFinder();
  auto home = std::filesystem::temp_directory_path() / ("tessavine-bench-road-" + std::to_string(getpid()));
  size_t photos = 0, spreads = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove_all(home);
    auto service = studio::New((home / "cache").string(), (home / "data").string());
    service->hasAccount.store(true);
    auto handler = service->Handler();
    state.ResumeTiming();
    auto t0 = std::chrono::steady_clock::now();
    double c0 = cpu_seconds(RUSAGE_SELF);
    auto read = readFolder(handler, state);
    if (!read) return;
    core::json::Value st = std::move(*read);
    if (st["scan"]["error"] != "") {
      state.SkipWithError(st["scan"]["error"].get<std::string>().c_str());
      return;
    }
    const double scanned = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const std::string guidelines = st["guidelines"].dump();
    auto plan = handler(studio::NewRequest("POST", "/api/plan", guidelines));
    auto built = handler(studio::NewRequest("POST", "/api/build", R"({"guidelines":)" + guidelines + "}"));
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    double cpu = cpu_seconds(RUSAGE_SELF) - c0;
    if (plan.status != 200 || built.status != 200) {
      state.SkipWithError(("the album was not built: " + built.body).c_str());
      return;
    }
    photos = st["photoCount"].get<size_t>();
    spreads = core::json::parse(built.body).value()["spreads"].size();
    state.counters["scan_seconds"] = scanned;
    state.counters["plan_and_build_seconds"] = s - scanned;
    road_rates.wall = static_cast<double>(photos) / s;
    road_rates.cpu = static_cast<double>(photos) / cpu;
    state.PauseTiming();
    // The passes the scan started run on after the build; they are not part of the road.
    service.reset();
    state.ResumeTiming();
  }
  std::filesystem::remove_all(home);
  state.counters["photos_per_second"] = road_rates.wall;
  state.counters["photos_per_cpu_second"] = road_rates.cpu;
  state.counters["photos"] = static_cast<double>(photos);
  state.counters["spreads"] = static_cast<double>(spreads);
}

void BM_RoadOverVips(benchmark::State& state) {
  for (auto _ : state) {
  }
  if (road_rates.wall <= 0 || vips_rates.wall <= 0) {
    state.SkipWithError("the road and the thumbnail pass are both needed for the ratio");
    return;
  }
  state.counters["road_per_vips"] = road_rates.wall / vips_rates.wall;
  // The same ratio by processor time, which a busy machine disturbs less.
  if (road_rates.cpu > 0 && vips_rates.cpu > 0) state.counters["road_per_vips_cpu"] = road_rates.cpu / vips_rates.cpu;
  state.counters["threads"] = photo::processorCount();
  double load[3] = {0, 0, 0};
  if (getloadavg(load, 3) == 3) state.counters["load_average_1min"] = load[0];
}

}  // namespace

BENCHMARK(BM_ScanAsIntake)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_Intake)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_IntakeOverScan)->Iterations(1);
BENCHMARK(BM_Vipsthumbnail1600)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_FolderToAlbum)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_RoadOverVips)->Iterations(1);

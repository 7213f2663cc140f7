// How fast a folder of 24-megapixel camera JPEGs is scanned (faces on: by YuNet, as the program
// runs whenever its carried model is present, and by the face cascade alone), against making
// 1600-pixel thumbnails of the same folder with vipsthumbnail on as many threads.
// BM_ScanOverVips gives both ratios, by wall time and by processor time, with the load average.
//
// The folder (200 JPEGs with EXIF previews) is made once, outside the repository, by
// bench_photos.sh (ImageMagick and exiftool); vipsthumbnail comes with libvips-tools:
//   apt-get install imagemagick libimage-exiftool-perl libvips-tools
// TV_BENCH_PHOTOS names another folder; TV_BENCH_COUNT another number of photos.
//
// BM_Intake is the whole opening of the folder through the service: POST /api/folder/open, the
// scan with both copies of every photo written and the shoot memory saved, until the state says
// the scan has ended. BM_FolderToAlbum goes on along the whole road a photographer takes, to a
// built album: the plan and the build with the settings the service proposes for the shoot.
// BM_RoadOverVips sets its rate against BM_Vipsthumbnail1600's, which runs on as many threads as
// the processors the road uses, in the same run. BM_ScanAsIntake, run just before it, is photo::Scan called bare with the
// intake's own options and threads; BM_IntakeOverScan gives the intake's share of that rate
// (intake_per_scan_as_intake), which is what the service itself costs.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/json.h"
#include "photo/faces.h"
#include "photo/models.h"
#include "photo/onnx_testing.h"
#include "photo/photo_ai.h"
#include "photo/scan.h"
#include "photo/work_queue.h"
#include "photo/yunet.h"
#include "studio/studio.h"

extern char** environ;

namespace {

double vips_rate = 0;
double vips_cpu_rate = 0;
double intake_rate = 0;
double intake_cpu_rate = 0;
double road_rate = 0;
double road_cpu_rate = 0;

// Processor seconds used so far by this process, or by its finished children.
double cpu_seconds(int who) {
  rusage u{};
  getrusage(who, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

std::string folder() {
  if (const char* f = std::getenv("TV_BENCH_PHOTOS")) return f;
  return (std::filesystem::temp_directory_path() / "tessavine-bench-photos").string();
}

int count() {
  if (const char* c = std::getenv("TV_BENCH_COUNT")) return std::max(1, std::atoi(c));
  return 200;
}

bool run(const std::vector<std::string>& args, const std::vector<std::string>& env_extra, pid_t* pid) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> env_store;
  for (char** e = environ; *e; ++e) env_store.emplace_back(*e);
  for (const auto& e : env_extra) env_store.push_back(e);
  std::vector<char*> envp;
  for (auto& e : env_store) envp.push_back(e.data());
  envp.push_back(nullptr);
  return posix_spawnp(pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) == 0;
}

bool wait_ok(pid_t pid) {
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool ensure_photos(benchmark::State& state) {
  pid_t pid;
  std::string script = std::string(TV_TEST_DIR) + "/bench_photos.sh";
  if (!run({"bash", script, folder(), std::to_string(count())}, {}, &pid) || !wait_ok(pid)) {
    state.SkipWithError("could not make the benchmark photos (see bench_photos.sh)");
    return false;
  }
  return true;
}

// The face finder the program carries: YuNet from the files in the source tree's share folder.
void useCarriedFinder() {
  photo::setBundleFolder(onnxtest::sourceShare());
  photo::resetFastFinderForTest();
  photo::setFastFinderMaker(photo::yunetFastFinder);
}

struct scanRates {
  double wall = 0;
  double cpu = 0;
};
scanRates yunet_rates, cascade_rates;
scanRates as_intake_rates;  // the bare scan with the intake's options and threads

// Scans the folder once an iteration and keeps the rates of the last; the photos of each scan go
// to `read`. False when a scan failed (the benchmark then says why).
bool timedScans(benchmark::State& state, const photo::ScanOptions& options, scanRates& rates,
                const std::function<void(const std::vector<photo::Photo>&)>& read = {}) {
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    double c0 = cpu_seconds(RUSAGE_SELF);
    auto shoot = photo::Scan(folder(), options);
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    double cpu = cpu_seconds(RUSAGE_SELF) - c0;
    if (!shoot) {
      state.SkipWithError(shoot.error().message().c_str());
      return false;
    }
    if (read) read(*shoot);
    rates.wall = static_cast<double>(shoot->size()) / s;
    rates.cpu = static_cast<double>(shoot->size()) / cpu;
  }
  state.counters["photos_per_second"] = rates.wall;
  state.counters["photos_per_cpu_second"] = rates.cpu;
  state.counters["threads"] = options.Workers;
  return true;
}

// The default scan, faces on, with the finder the program uses: YuNet from the files carried in
// the source tree's share folder, or, with `cascade`, the face cascade alone.
void scanWith(benchmark::State& state, bool cascade, scanRates& rates) {
  if (!ensure_photos(state)) return;
  useCarriedFinder();
  if (cascade) photo::resetFastFinderForTest();
  auto finder = photo::FastFaces();
  if (!cascade && !finder) {
    state.SkipWithError("no YuNet finder (run engine/photo/setup.sh)");
    return;
  }
  photo::ScanOptions options;
  options.DecodeWhenNoPreview = true;
  options.Workers = photo::processorCount();
  size_t photos = 0, faces = 0;
  bool scanned = timedScans(state, options, rates, [&](const std::vector<photo::Photo>& shoot) {
    photos = shoot.size();
    faces = 0;
    for (const auto& p : shoot) faces += p.Faces.size();
  });
  if (!scanned) return;
  state.SetLabel(finder ? "faces by " + *finder : "faces by the cascade");
  state.counters["photos"] = static_cast<double>(photos);
  state.counters["faces"] = static_cast<double>(faces);
  useCarriedFinder();
}

void BM_Scan(benchmark::State& state) { scanWith(state, false, yunet_rates); }
void BM_ScanCascade(benchmark::State& state) { scanWith(state, true, cascade_rates); }

// The same scan with a receiver of each photo's face picture, as the album service's tray
// pictures need: the shrunk decode is then held in colour.
// The argument is the thread count: 0 for every processor, 1 for the intake's own count.
void BM_ScanWithLook(benchmark::State& state) {
  if (!ensure_photos(state)) return;
  photo::ScanOptions options;
  options.DecodeWhenNoPreview = true;
  options.Workers = state.range(0) == 0 ? photo::processorCount() : photo::PhotoAIWorkers();
  options.OnLook = [](const photo::Photo&, const photo::Image& picture) { benchmark::DoNotOptimize(picture.pix.data()); };
  scanRates rates;
  timedScans(state, options, rates);
}

void BM_Vipsthumbnail1600(benchmark::State& state) {
  if (!ensure_photos(state)) return;
  auto list = photo::listImageFiles(folder());
  if (!list) {
    state.SkipWithError(list.error().message().c_str());
    return;
  }
  auto out = std::filesystem::temp_directory_path() / ("tessavine-bench-thumbs-" + std::to_string(getpid()));
  std::filesystem::create_directories(out);
  int threads = photo::processorCount();
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    double c0 = cpu_seconds(RUSAGE_CHILDREN);
    std::vector<pid_t> pids;
    bool ok = true;
    for (int t = 0; t < threads; ++t) {
      // At the scan workers' own priority (nice 10, the utility class): on a busy machine a
      // comparison at unequal priorities would measure the scheduler, not the work.
      std::vector<std::string> args = {"nice", "-n", "10", "vipsthumbnail", "--size", "1600", "-o",
                                       (out / "%s.jpg").string()};
      for (size_t i = static_cast<size_t>(t); i < list->size(); i += static_cast<size_t>(threads)) args.push_back((*list)[i]);
      pid_t pid;
      if (!run(args, {"VIPS_CONCURRENCY=1"}, &pid)) {
        ok = false;
        break;
      }
      pids.push_back(pid);
    }
    for (pid_t p : pids) ok = wait_ok(p) && ok;
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!ok) {
      state.SkipWithError("vipsthumbnail failed (apt-get install libvips-tools)");
      break;
    }
    vips_rate = static_cast<double>(list->size()) / s;
    vips_cpu_rate = static_cast<double>(list->size()) / (cpu_seconds(RUSAGE_CHILDREN) - c0);
  }
  std::filesystem::remove_all(out);
  state.counters["photos_per_second"] = vips_rate;
  state.counters["photos_per_cpu_second"] = vips_cpu_rate;
  state.counters["threads"] = threads;
}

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
    auto opened = handler(studio::NewRequest("POST", "/api/folder/open", R"({"folder":")" + folder() + R"("})"));
    if (opened.status != 202) {
      state.SkipWithError("the folder did not open");
      return;
    }
    core::json::Value st;
    do {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      st = core::json::parse(handler(studio::NewRequest("GET", "/api/state")).body).value();
    } while (st["scan"]["running"].get<bool>());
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
  if (intake_rate <= 0 || (as_intake_rates.wall <= 0 && yunet_rates.wall <= 0)) {
    state.SkipWithError("the intake and a bare scan are needed for the ratio");
    return;
  }
  // The same scan, options and threads as the intake's, called bare: what the service adds.
  if (as_intake_rates.wall > 0) {
    state.counters["intake_per_scan_as_intake"] = intake_rate / as_intake_rates.wall;
    // By processor time: the work each photo costs, which a busy machine disturbs less.
    if (as_intake_rates.cpu > 0 && intake_cpu_rate > 0) {
      state.counters["intake_per_scan_as_intake_cpu"] = intake_cpu_rate / as_intake_rates.cpu;
    }
  }
  // Against the default scan on every processor.
  if (yunet_rates.wall > 0) state.counters["intake_per_scan"] = intake_rate / yunet_rates.wall;
  if (yunet_rates.cpu > 0 && intake_cpu_rate > 0) state.counters["intake_per_scan_cpu"] = intake_cpu_rate / yunet_rates.cpu;
  double load[3] = {0, 0, 0};
  if (getloadavg(load, 3) == 3) state.counters["load_average_1min"] = load[0];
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
    auto opened = handler(studio::NewRequest("POST", "/api/folder/open", R"({"folder":")" + folder() + R"("})"));
    if (opened.status != 202) {
      state.SkipWithError("the folder did not open");
      return;
    }
    core::json::Value st;
    do {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      st = core::json::parse(handler(studio::NewRequest("GET", "/api/state")).body).value();
    } while (st["scan"]["running"].get<bool>());
    if (st["scan"]["error"] != "") {
      state.SkipWithError(st["scan"]["error"].get<std::string>().c_str());
      return;
    }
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
    road_rate = static_cast<double>(photos) / s;
    road_cpu_rate = static_cast<double>(photos) / cpu;
    state.PauseTiming();
    // The passes the scan started run on after the build; they are not part of the road.
    service.reset();
    state.ResumeTiming();
  }
  std::filesystem::remove_all(home);
  state.counters["photos_per_second"] = road_rate;
  state.counters["photos_per_cpu_second"] = road_cpu_rate;
  state.counters["photos"] = static_cast<double>(photos);
  state.counters["spreads"] = static_cast<double>(spreads);
}

void BM_RoadOverVips(benchmark::State& state) {
  for (auto _ : state) {
  }
  if (road_rate <= 0 || vips_rate <= 0) {
    state.SkipWithError("the road and the thumbnail pass are both needed for the ratio");
    return;
  }
  state.counters["road_per_vips"] = road_rate / vips_rate;
  // The same ratio by processor time, which a busy machine disturbs less.
  if (road_cpu_rate > 0 && vips_cpu_rate > 0) state.counters["road_per_vips_cpu"] = road_cpu_rate / vips_cpu_rate;
  state.counters["threads"] = photo::processorCount();
  double load[3] = {0, 0, 0};
  if (getloadavg(load, 3) == 3) state.counters["load_average_1min"] = load[0];
}

void BM_ScanOverVips(benchmark::State& state) {
  for (auto _ : state) {
  }
  if (yunet_rates.wall <= 0 || vips_rate <= 0) {
    state.SkipWithError("both runs are needed for the ratio");
    return;
  }
  state.counters["scan_per_vips"] = yunet_rates.wall / vips_rate;
  // The same ratio by processor time, which a busy machine disturbs less.
  if (yunet_rates.cpu > 0 && vips_cpu_rate > 0) state.counters["scan_per_vips_cpu"] = yunet_rates.cpu / vips_cpu_rate;
  if (cascade_rates.wall > 0) state.counters["cascade_per_vips"] = cascade_rates.wall / vips_rate;
  if (cascade_rates.cpu > 0 && vips_cpu_rate > 0) {
    state.counters["cascade_per_vips_cpu"] = cascade_rates.cpu / vips_cpu_rate;
  }
  double load[3] = {0, 0, 0};
  if (getloadavg(load, 3) == 3) state.counters["load_average_1min"] = load[0];
}

}  // namespace

BENCHMARK(BM_Scan)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_ScanCascade)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_ScanWithLook)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_Vipsthumbnail1600)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_ScanOverVips)->Iterations(1);
BENCHMARK(BM_ScanAsIntake)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_Intake)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_IntakeOverScan)->Iterations(1);
BENCHMARK(BM_FolderToAlbum)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_RoadOverVips)->Iterations(1);

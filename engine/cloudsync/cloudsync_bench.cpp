// A pass of 300 photos against an online storage capped at 50 MiB/s that takes 30 ms for every
// answer, with four upload workers and with one. The storage takes the bodies as a stream, so the
// process's memory shows what the sending side holds. Counters: "capShare" (photo bytes a second
// over the cap), "MiBps", and "rssGrowMiB" (growth of the process's peak memory during the run).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <httplib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "certpin/testcert.h"
#include "cloudsync/cloudsync.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

constexpr int64_t kCap = int64_t{50} << 20;  // bytes a second
constexpr auto kAnswer = 30ms;
constexpr int kPhotos = 300;

// The online service and its storage on one TLS server: send hands out addresses, sent confirms,
// the storage reads every body as a stream through one shared bandwidth cap.
class storageDesk {
 public:
  storageDesk() : chain_(certpin::testing::MakeChain(dir_.path())) {
    server_ = std::make_unique<httplib::SSLServer>(chain_.chainFile.c_str(), chain_.keyFile.c_str());
    server_->new_task_queue = [] { return new httplib::ThreadPool(16); };
    server_->Get("/v1/cloud", [](const httplib::Request&, httplib::Response& w) {
      std::this_thread::sleep_for(kAnswer);
      w.set_content(R"({"used":0,"limit":1099511627776,"files":[],"removed":[]})", "application/json");
    });
    server_->Post("/v1/cloud/send", [this](const httplib::Request& r, httplib::Response& w) {
      std::this_thread::sleep_for(kAnswer);
      auto body = *core::json::parse(r.body);
      core::json::Value out = {{"used", 0}, {"limit", int64_t{1} << 40}, {"addresses", core::json::Value::array()}};
      for (const auto& f : body["files"]) {
        std::string path = f["path"];
        out["addresses"].push_back({{"path", path}, {"url", base() + "/store/" + path}, {"full", false}, {"refused", false}});
      }
      w.set_content(out.dump(), "application/json");
    });
    server_->Post("/v1/cloud/sent", [](const httplib::Request&, httplib::Response& w) {
      std::this_thread::sleep_for(kAnswer);
      w.set_content(R"({"used":0,"limit":1099511627776,"files":[]})", "application/json");
    });
    server_->Put("/store/.*", [this](const httplib::Request&, httplib::Response&, const httplib::ContentReader& read) {
      read([this](const char*, size_t n) {
        pace(static_cast<int64_t>(n));
        return true;
      });
      std::this_thread::sleep_for(kAnswer);
    });
    server_->set_tcp_nodelay(true);
    port_ = server_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::sleep_for(1ms);
  }
  ~storageDesk() {
    server_->stop();
    thread_.join();
  }
  std::string base() const { return "https://127.0.0.1:" + std::to_string(port_); }
  certpin::HTTPTransport transport() const {
    certpin::HTTPTransport trust;
    trust.caFile = chain_.rootFile;
    return certpin::TransportWithPins("127.0.0.1", &trust, {certpin::spkiHash(chain_.root.get())});
  }

 private:
  // One link for every upload: each piece books its share of the cap, and a reader sleeps only
  // once the link is booked a few milliseconds ahead (a sleep for every small piece would slow
  // the link below its cap on its own).
  void pace(int64_t n) {
    Steady::time_point until;
    const auto now = Steady::now();
    {
      std::lock_guard lock(mu_);
      if (next_ < now) next_ = now;
      next_ += std::chrono::nanoseconds(n * 1000000000 / kCap);
      until = next_;
    }
    if (until - now > 4ms) std::this_thread::sleep_until(until);
  }

  certpin::testing::TempDir dir_;
  certpin::testing::Chain chain_;
  std::unique_ptr<httplib::SSLServer> server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mu_;
  Steady::time_point next_{};
};

int64_t peakRSS() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<int64_t>(u.ru_maxrss) * 1024;
}

void BM_SyncPass(benchmark::State& state) {
  const int64_t photoBytes = state.range(0) << 20;
  const int workers = static_cast<int>(state.range(1));
  storageDesk desk;
  certpin::testing::TempDir dir;
  const std::string folder = dir.path() + "/shoot";
  fs::create_directories(folder);
  std::vector<cloudsync::keptPhoto> photos;
  for (int i = 0; i < kPhotos; ++i) {
    // Sparse files: the disk plays no part in what is measured.
    const std::string path = folder + "/IMG_" + std::to_string(1000 + i) + ".JPG";
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::ftruncate(fd, photoBytes) != 0) state.SkipWithError("no photo file");
    ::close(fd);
    photos.push_back({.id = i, .path = path});
  }
  std::ofstream(folder + "/shoot") << "remembered";
  auto lib = projects::Store::inMemory();
  (void)lib->Create("Ana & Leo", "", folder, "12x12");
  const auto transport = desk.transport();

  cloudsync::syncer sync;
  sync.workers = workers;
  sync.tie(cloudsync::Ties{
      .data = dir.path() + "/data",
      .library = [lib] { return lib; },
      .online = [&] {
        online::Caller c;
        c.base = desk.base();
        c.ordinary = online::Client{transport};
        c.upload = online::Client{transport, online::kUploadLimit};
        return c;
      },
      .storage = [&] {
        online::Client c{transport, 0ms};
        c.stall = online::kStorageStall;
        return c;
      },
      .app = [] { return cloudsync::appView{"t-1", cloudsync::ModeAuto}; },
      .shootFile = [](const std::string& f) { return f + "/shoot"; },
      .readShoot = [&](const std::string&) { return std::optional(photos); },
      // Photos only: small copies are not what this measures.
      .copyPlace = [&](const std::string&, const std::string&, int) { return dir.path() + "/none"; },
  });

  const int64_t before = peakRSS();
  double seconds = 0;
  for (auto _ : state) {
    fs::remove(dir.path() + "/data/sync-sent.json");
    const auto start = Steady::now();
    if (!sync.syncRound() || sync.now().state != "done") state.SkipWithError(("the pass ended " + sync.now().state + ": " + sync.now().message).c_str());
    seconds += std::chrono::duration<double>(Steady::now() - start).count();
  }
  const double bytes = static_cast<double>(photoBytes) * kPhotos * static_cast<double>(state.iterations());
  state.counters["MiBps"] = bytes / seconds / (1 << 20);
  state.counters["capShare"] = bytes / seconds / static_cast<double>(kCap);
  state.counters["rssGrowMiB"] = static_cast<double>(peakRSS() - before) / (1 << 20);
}
// {photo MiB, workers}: a smaller photo first (the first run also pays for what is set up once),
// then four workers against one beside.
BENCHMARK(BM_SyncPass)->Args({1, 4})->Args({4, 4})->Args({4, 1})->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

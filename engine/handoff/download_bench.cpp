// A selection's download against a stand-in photo host that serves at most 50 MiB/s in all and
// answers each request 30 ms late: four workers should keep the line near its cap.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "certpin/testcert.h"
#include "core/json.h"
#include "handoff/waiting.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// 100 photos of 8 MiB are 800 MiB, so at 50 MiB a second one iteration takes at least 16 seconds.
constexpr int kPhotos = 100;
constexpr size_t kPhotoBytes = 8u << 20;
constexpr double kCap = 50.0 * (1 << 20);  // bytes a second
constexpr size_t kPiece = 64u << 10;
const std::string kList = "0123456789abcdef01234567";

// Hands out the line's bytes at the cap, whichever request asks.
class Line {
 public:
  // Each caller reserves its stretch of time under the lock and sleeps outside it, so requests
  // queue without blocking one another's reservations. On an idle line, two pieces of 64 KiB asked
  // for together end 1.25 ms and 2.5 ms later.
  void take(size_t n) {
    std::chrono::steady_clock::time_point at;
    {
      std::lock_guard lock(mu_);
      auto now = std::chrono::steady_clock::now();
      // Idle time is not saved up: without this, a quiet spell would let later pieces through in a
      // burst above the cap.
      if (next_ < now) next_ = now;
      next_ += std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(n / kCap));
      at = next_;
    }
    std::this_thread::sleep_until(at);
  }

 private:
  std::mutex mu_;
  std::chrono::steady_clock::time_point next_{};
};

// Both servers are set up once and serve every iteration; the connection, the selection and the
// folders are made anew each time, outside the measured time.
void download(benchmark::State& state) {
  certpin::testing::TempDir dir;
  certpin::testing::Chain chain = certpin::testing::MakeChain(dir.path());
  const std::string photo(kPhotoBytes, 'p');
  Line line;
  httplib::SSLServer files(chain.chainFile.c_str(), chain.keyFile.c_str());
  files.Get(R"(/files/(\d+))", [&](const httplib::Request&, httplib::Response& w) {
    std::this_thread::sleep_for(30ms);
    w.set_content_provider(photo.size(), "application/octet-stream",
                           [&](size_t offset, size_t length, httplib::DataSink& sink) {
                             // httplib calls the provider again with a higher offset until the
                             // whole length is sent, so small pieces let parallel requests share
                             // the line in turn.
                             size_t n = std::min(length, kPiece);
                             line.take(n);
                             sink.write(photo.data() + offset, n);
                             return true;
                           });
  });
  int filesPort = files.bind_to_any_port("127.0.0.1");
  httplib::Server api;
  // One route serves both calls. The second group matches only for the originals, and only then
  // does each photo get its url.
  api.Get(R"(/api/integrations/tessavine/selections/([^/]+)(/originals)?)", [&](const httplib::Request& r, httplib::Response& w) {
    std::this_thread::sleep_for(30ms);
    core::json::Value photos = core::json::Value::array();
    for (int i = 0; i < kPhotos; i++) {
      core::json::Value p = {{"name", "p" + std::to_string(i) + ".jpg"}, {"size", int64_t(kPhotoBytes)}};
      if (r.matches[2].matched) p["url"] = "https://127.0.0.1:" + std::to_string(filesPort) + "/files/" + std::to_string(i);
      photos.push_back(p);
    }
    w.set_content(core::json::dump(core::json::Value{{"name", "Bench"}, {"photos", photos}}), "application/json");
  });
  int apiPort = api.bind_to_any_port("127.0.0.1");
  std::thread t1([&] { files.listen_after_bind(); }), t2([&] { api.listen_after_bind(); });
  while (!files.is_running() || !api.is_running()) std::this_thread::sleep_for(1ms);

  for (auto _ : state) {
    state.PauseTiming();
    fs::path data = fs::path(dir.path()) / "data", into = fs::path(dir.path()) / "photos";
    // Photos left from the previous iteration would count as present, and startDownload would
    // refuse with nothing to fetch.
    fs::remove_all(data);
    fs::remove_all(into);
    fs::create_directories(data);
    fs::create_directories(into);
    // No code is exchanged in this benchmark, so the token comes from this file, which must exist
    // before the connection is tied to the folder. startDownload refuses without a connection.
    std::ofstream(data / "galvoren.json") << R"({"token":"bench","account":"","owner":""})";
    handoff::galvorenConnection g;
    handoff::waitingSelection w(g);
    g.tie(handoff::Ties{.data = data.string()});
    online::Client dl = handoff::plainClient(30min);
    dl.transport.caFile = chain.rootFile;
    g.replace(handoff::Client{"http://127.0.0.1:" + std::to_string(apiPort), std::nullopt}, "", nullptr, dl);
    std::mutex mu;
    std::condition_variable changed;
    // The notifier does not take mu, so a wake-up can fall between the check and the wait. The 50
    // ms timeout in waitFor bounds that delay.
    w.SetSelectionNotifier([&] { changed.notify_all(); });
    auto pending = [&] { return *core::json::parse(w.pendingJSON()); };
    auto waitFor = [&](auto done) {
      std::unique_lock lock(mu);
      while (!done()) changed.wait_for(lock, 50ms);
    };
    w.openSelection(kList);
    waitFor([&] { return pending()["state"] != "loading"; });
    state.ResumeTiming();
    auto start = std::chrono::steady_clock::now();
    if (auto refused = w.startDownload(into.string())) {
      state.SkipWithError(refused->sentence.c_str());
      break;
    }
    waitFor([&] { return pending()["download"]["state"] != "running"; });
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    core::json::Value d = pending()["download"];
    if (d["state"] != "done") state.SkipWithError(d["problem"].get<std::string>().c_str());
    // Computed from the nominal size of all photos. The time also holds the 30 ms list request,
    // the disk syncs and the last wait, so of_cap stays somewhat below 1.
    double rate = double(kPhotos) * kPhotoBytes / seconds;
    state.counters["MiB_per_s"] = rate / (1 << 20);
    state.counters["of_cap"] = rate / kCap;
    state.PauseTiming();
    w.shutdown();
    g.shutdown();
    state.ResumeTiming();
  }
  files.stop();
  api.stop();
  t1.join();
  t2.join();
}
// Wall-clock time is what counts, because the work runs on other threads while this one mostly
// waits. The iteration count is fixed because each moves 800 MiB.
BENCHMARK(download)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();

}  // namespace

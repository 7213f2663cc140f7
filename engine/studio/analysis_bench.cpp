// The shoot's AI cache on large shoots with embeddings, in one part (no capture times), so that
// the whole shoot is one look table: the full rebuild beside filling the look table alone, and
// what a photographer's edit waits while a 5,000-photo cache is made.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

#include "studio/edit/analysis.h"
#include "studio/analysis_testing.h"
#include "studio/open_album_testing.h"

namespace studio {
namespace {

using clock_type = std::chrono::steady_clock;

double msSince(clock_type::time_point t) { return std::chrono::duration<double, std::milli>(clock_type::now() - t).count(); }

// A shoot of scenes of 25 photos: each photo leans on its scene's direction with some noise, and
// shows one or two of 30 guests.
std::vector<photo::Photo> bigShoot(int64_t n) {
  std::mt19937 rng(7);
  std::normal_distribution<float> noise(0, 1);
  std::vector<float> scene(768);
  std::vector<photo::Photo> photos;
  for (int64_t i = 0; i < n; ++i) {
    if (i % 25 == 0) {
      for (float& x : scene) x = noise(rng);
    }
    std::vector<float> v(768);
    double len = 0;
    for (size_t k = 0; k < v.size(); ++k) v[k] = scene[k] + 0.5f * noise(rng), len += v[k] * v[k];
    for (float& x : v) x = static_cast<float>(x / std::sqrt(len) * 8);  // the packed form's usual spread
    photo::Photo p = analysistest::photoOf(i);
    p.Picture = analysistest::packed(v);
    p.Looked = true;
    p.Faces = {analysistest::faceOf(static_cast<size_t>(i % 30))};
    if (i % 3 == 0) p.Faces.push_back(analysistest::faceOf(static_cast<size_t>((i / 3) % 30 + 40)));
    photos.push_back(std::move(p));
  }
  return photos;
}

void useShoot(Studio& s, int64_t n) {
  std::lock_guard lock(s.mu);
  s.sess.shoot = bigShoot(n);
  s.sess.shootKey = "big";
  s.sess.photoAI.looked = n;
  s.sess.kind = "wedding";
}

void BM_RefreshAICache(benchmark::State& state) {
  albumtest::Service svc;
  useShoot(*svc.s, state.range(0));
  for (auto _ : state) {
    std::lock_guard lock(svc.s->mu);
    refreshAICache(svc.s->sess, editContextOf(*svc.s));
    benchmark::DoNotOptimize(svc.s->sess.aiCache.chapters.list.data());
  }
  state.counters["chapters"] = static_cast<double>(svc.s->sess.aiCache.chapters.list.size());
  state.counters["people"] = static_cast<double>(svc.s->sess.aiCache.people.list.size());
}
BENCHMARK(BM_RefreshAICache)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FillTheLookTable(benchmark::State& state) {
  std::vector<photo::Photo> photos = bigShoot(state.range(0));
  embeddings pictures = unpackEmbeddings(photos);
  std::vector<int64_t> members(photos.size());
  for (size_t i = 0; i < members.size(); ++i) members[i] = static_cast<int64_t>(i);
  for (auto _ : state) {
    lookTable t = newLookTable(members, pictures);
    benchmark::DoNotOptimize(t.like.data());
  }
}
BENCHMARK(BM_FillTheLookTable)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(3);

// One edit (moving a spread) through the whole handler, timed call by call: on an idle service,
// and while another request keeps making the 5,000-photo cache again (the album lock is held
// only to copy the shoot and to put the cache in place).
void BM_EditWhileTheCacheRebuilds(benchmark::State& state) {
  const bool busy = state.range(0) != 0;
  albumtest::Service svc;
  svc.open(albumtest::albumOf(std::vector<std::string>(30, "")));
  useShoot(*svc.s, 5000);
  std::atomic<bool> stop{false};
  std::atomic<int64_t> rebuilds{0};
  std::thread rebuilder;
  if (busy) {
    rebuilder = std::thread([&] {
      while (!stop) {
        {
          std::lock_guard lock(svc.s->mu);
          svc.s->sess.aiCache.filled = false;  // as a look-closer merge leaves it
        }
        svc.get("/api/people");
        ++rebuilds;
        // Look-closer merges come apart in time; back-to-back rebuilds would only measure how
        // unfair the lock is.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    });
    while (rebuilds == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::vector<double> ms;
  int64_t i = 0;
  for (auto _ : state) {
    std::string body = "{\"to\":" + std::to_string(1 + (i * 7) % 28) + "}";
    auto t = clock_type::now();
    Response r = svc.post("/api/spreads/" + std::to_string(1 + i % 28) + "/move", body);
    ms.push_back(msSince(t));
    if (r.status != 200) state.SkipWithError(("edit answered " + std::to_string(r.status)).c_str());
    ++i;
    // The idle edits pause as long as the busy ones: an edit after a pause runs on a cold core
    // and caches, and comparing it with edits run back to back measured that, not the rebuild.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
  }
  stop = true;
  if (rebuilder.joinable()) rebuilder.join();
  std::sort(ms.begin(), ms.end());
  state.counters["p50 ms"] = ms[ms.size() / 2];
  state.counters["p90 ms"] = ms[std::min(ms.size() - 1, ms.size() * 9 / 10)];
  state.counters["max ms"] = ms.back();
}
BENCHMARK(BM_EditWhileTheCacheRebuilds)->Arg(0)->Arg(1)->ArgNames({"busy"})->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
}  // namespace studio

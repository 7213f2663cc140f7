// Photos joining and leaving spreads of the large album (3000 photo records, 60 spreads of 8
// photos laid out by the engine), each call through the service's handler to the album view it
// answers with, and the preview of a dragged order, which answers only boxes. Every call is timed
// so that the slowest show; the album view alone is timed the same way to compare.
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "studio/open_album_testing.h"
#include "studio/edit/arrangement.h"
#include "studio/edit/joining.h"
#include "studio/edit/layout_choice.h"

namespace studio {
namespace {

struct laidAlbum {
  album::Album album;
  std::vector<int64_t> closing;  // per spread a photo whose neighbours close its gap; -1: none
};

const laidAlbum& laid() {
  static const laidAlbum out = [] {
    session s = freshSession();
    s.startAlbum(albumtest::bigAlbum());
    const auto n = static_cast<int64_t>(s.design->spreads.size());
    for (int64_t i = 0; i < n; ++i) {
      auto ids = photoIDsOn(s, i);
      relayout(s, i, ids);
    }
    laidAlbum l{*s.design, {}};
    for (int64_t i = 0; i < n; ++i) {
      int64_t found = -1;
      for (int64_t id : photoIDsOn(s, i)) {
        if (closeGap(s, i, id)) {
          found = id;
          s.design->spreads[i] = l.album.spreads[i];
          break;
        }
      }
      l.closing.push_back(found);
    }
    return l;
  }();
  return out;
}

void report(benchmark::State& state, std::vector<double>& ms) {
  std::sort(ms.begin(), ms.end());
  if (ms.empty()) return;
  state.counters["p50 ms"] = ms[ms.size() / 2];
  state.counters["p99 ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
  state.counters["max ms"] = ms.back();
}

// The spread as it was laid out, its options to be asked again.
void putBack(albumtest::Service& svc, int64_t i) {
  std::lock_guard lock(svc.s->mu);
  svc.s->sess.design->spreads[i] = laid().album.spreads[i];
  resetLayoutOptions(svc.s->sess, i);
}

template <class Call>
void timedCalls(benchmark::State& state, Call call) {
  albumtest::Service svc;
  svc.open(laid().album);
  std::vector<double> ms;
  int64_t k = 0;
  for (auto _ : state) {
    const int64_t i = k++ % 60;
    putBack(svc, i);
    auto start = std::chrono::steady_clock::now();
    Response res = call(svc, i, k);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    if (res.status != 200) state.SkipWithError(("answered " + std::to_string(res.status) + " " + res.body).c_str());
    benchmark::DoNotOptimize(res.body.data());
  }
  report(state, ms);
}

void BM_AlbumViewOfTheLaidAlbum(benchmark::State& state) {
  session s = freshSession();
  s.startAlbum(laid().album);
  std::vector<double> ms;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(s.albumView());
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  report(state, ms);
}
BENCHMARK(BM_AlbumViewOfTheLaidAlbum)->Unit(benchmark::kMillisecond)->Iterations(300);

// One photo off a full page whose neighbours grow over its hole.
void BM_RemoveClosingTheGap(benchmark::State& state) {
  int64_t closed = 0;
  timedCalls(state, [&](albumtest::Service& svc, int64_t i, int64_t) {
    int64_t id = laid().closing[static_cast<size_t>(i)];
    if (id < 0) id = laid().album.spreads[i].boxes[0].photoId;
    Response res = svc.post("/api/spreads/" + std::to_string(i) + "/remove", "{\"photoId\":" + std::to_string(id) + "}");
    std::lock_guard lock(svc.s->mu);
    if (svc.s->sess.design->spreads[i].layoutName == "Custom") ++closed;
    return res;
  });
  state.counters["gap closed"] = static_cast<double>(closed);
}
BENCHMARK(BM_RemoveClosingTheGap)->Unit(benchmark::kMillisecond)->Iterations(300);

// A photo from elsewhere in the shoot joins: one ask of the layout engine for nine photos.
void BM_AddAPhoto(benchmark::State& state) {
  timedCalls(state, [](albumtest::Service& svc, int64_t i, int64_t k) {
    return svc.post("/api/spreads/" + std::to_string(i) + "/add", "{\"photoId\":" + std::to_string(2000 + k) + "}");
  });
}
BENCHMARK(BM_AddAPhoto)->Unit(benchmark::kMillisecond)->Iterations(300);

// The preview of the spread's eight photos in reverse order, answered with boxes only.
void BM_ArrangePreview(benchmark::State& state) {
  timedCalls(state, [](albumtest::Service& svc, int64_t i, int64_t) {
    std::string order;
    const auto& boxes = laid().album.spreads[i].boxes;
    for (auto it = boxes.rbegin(); it != boxes.rend(); ++it)
      order += (order.empty() ? "" : ",") + std::to_string(it->photoId);
    return svc.post("/api/spreads/" + std::to_string(i) + "/arrange", "{\"order\":[" + order + "],\"preview\":true}");
  });
}
BENCHMARK(BM_ArrangePreview)->Unit(benchmark::kMillisecond)->Iterations(300);

}  // namespace
}  // namespace studio

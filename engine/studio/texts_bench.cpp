// Adding a long text to a spread through the service's handler, with no fitted size known yet:
// the whole request runs under the album lock, so its time is how long every other request waits.
// Words of five letters and a space; the argument is the text's length in characters, up to the
// longest a text box holds. The thread's processor time is reported beside the wall time, which a
// loaded machine stretches.
#include <string>

#include <time.h>

#include <benchmark/benchmark.h>

#include "printfile/texts.h"
#include "studio/open_album_testing.h"
#include "studio/texts.h"

namespace studio {
namespace {

double threadMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

void BM_AddLongText(benchmark::State& state) {
  albumtest::Service svc;
  svc.open(albumtest::albumOf({"", ""}));
  std::string text;
  while (text.size() < static_cast<size_t>(state.range(0))) text += "words ";
  text.resize(static_cast<size_t>(state.range(0)));
  const std::string body = R"({"text":")" + text + R"(","size":12,"area":{"x":1,"y":1,"width":10,"height":6}})";
  double ms = 0;
  for (auto _ : state) {
    state.PauseTiming();
    printfile::forgetFittedSizes();
    state.ResumeTiming();
    double start = threadMs();
    Response res = svc.post("/api/spreads/0/texts", body);
    ms += threadMs() - start;
    if (res.status != 200) state.SkipWithError(res.body.c_str());
  }
  state.counters["thread_ms"] = ms / static_cast<double>(state.iterations());
}
BENCHMARK(BM_AddLongText)
    ->Arg(1000)
    ->Arg(static_cast<int64_t>(kMostTextCharacters))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace studio

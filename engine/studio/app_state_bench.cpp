// Reading app.json happens on every call that needs a setting or the token, so its cost is
// one file read, one base64 decoding, one GCM opening and one keychain lookup for the token.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "secrets/keychain.h"
#include "studio/app_state.h"

namespace {

void BM_LoadEncipheredAppState(benchmark::State& state) {
  auto dir = std::filesystem::temp_directory_path() / ("appstate-bench-" + std::to_string(::getpid()));
  secrets::useKeychain(std::make_shared<secrets::FakeKeychain>());
  studio::appState s;
  s.onboarded = true;
  s.token = "token";
  s.account.id = "acc";
  s.theme = "warm";
  if (!studio::saveAppStateAt(dir.string(), s)) state.SkipWithError("save failed");
  for (auto _ : state) benchmark::DoNotOptimize(studio::loadAppStateAt(dir.string()));
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_LoadEncipheredAppState);

}  // namespace

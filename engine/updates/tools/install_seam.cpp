// A test program (never installed) that plays the installed program around an update: copied as
// bin/tessavine into a temporary install tree, it installs a ready archive on request ("install")
// or on quitting ("close"), and, started with no arguments (as the swap script reopens it), notes
// whether it came by an update. Its version is the tree's share/tessavine/version; the data folder
// and the release key come from TV_SEAM_DATA and TV_SEAM_KEY.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "core/json.h"
#include "core/text.h"
#include "updates/updater.h"

namespace fs = std::filesystem;

static std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

int main(int argc, char** argv) {
  const char* data = std::getenv("TV_SEAM_DATA");
  const char* key = std::getenv("TV_SEAM_KEY");
  if (data == nullptr || key == nullptr) return 2;
  updates::testing::useReleaseKey(key);
  const fs::path prefix = fs::canonical("/proc/self/exe").parent_path().parent_path();
  const std::string version = core::trim_space(readAll(prefix / "share/tessavine/version"));

  updates::updater u;
  u.tie(updates::Ties{.data = data, .online = [] { return online::Caller{}; },
                      .releaseClient = [] { return online::Client{}; }, .app = [] { return updates::appView{}; }});
  u.firstWait = std::chrono::hours(1);
  if (argc < 2) {
    const bool updated = u.cameByUpdate(version);
    std::ofstream(fs::path(data) / ("reopened-" + version + ".txt")) << "updated=" << (updated ? "true" : "false");
    return 0;
  }
  const std::string how = argv[1];
  updates::Release r;
  auto parsed = core::json::parse(readAll(argv[2]));
  if (!parsed || !core::json::read_value(*parsed, r)) return 2;
  u.EnableUpdates(version, [] { std::_Exit(0); });
  // The archive already sits complete in the updates folder: this takes it as ready.
  if (!u.fetchUpdate("", r)) {
    std::fprintf(stderr, "not ready: %s\n", u.now().message.c_str());
    return 3;
  }
  if (how == "close") {
    u.InstallUpdateOnClose();
    return 0;
  }
  if (auto put = u.installNow(); !put) {
    std::fprintf(stderr, "%s\n", put.error().message().c_str());
    return 4;
  }
  for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

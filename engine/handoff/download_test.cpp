// A selection's download into the photographer's folder: each photo is on the disk before it
// takes its name, and the folder's entry after, so that a power cut leaves no short photo.
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>

#include "atomicfile/atomicfile.h"
#include "handoff/fake_service_testing.h"
#include "handoff/waiting.h"

namespace handoff {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using atomicfile::testing::diskStep;

TEST(SelectionDownload, EachPhotoIsOnTheDiskBeforeItTakesItsNameAndItsFolderAfter) {
  testing::FakeGalvoren galvoren;
  galvoren.setSelection("Smiths", "Weddings", {{"a.jpg", "photo a"}, {"b.jpg", "photo bb"}, {"c.jpg", "photo ccc"}});
  certpin::testing::TempDir dir;
  const fs::path data = fs::path(dir.path()) / "data", shoot = fs::path(dir.path()) / "shoot";
  fs::create_directories(data);
  fs::create_directories(shoot);
  galvorenConnection g;
  waitingSelection w(g);
  g.tie(Ties{.data = data.string(), .accountID = [] { return std::string("A"); }});
  g.replace(galvoren.client(), "", nullptr, galvoren.downloads());
  std::mutex mu;
  std::condition_variable changed;
  w.SetSelectionNotifier([&] { changed.notify_all(); });
  auto pending = [&] { return *core::json::parse(w.pendingJSON()); };
  // Waits for the state; a state that never comes fails the test rather than hanging it.
  auto waitFor = [&](auto done) {
    std::unique_lock lock(mu);
    for (auto until = std::chrono::steady_clock::now() + 20s; !done();) {
      if (std::chrono::steady_clock::now() > until) return false;
      changed.wait_for(lock, 50ms);
    }
    return true;
  };
  g.swapGalvorenCode("code", "verifier", "");
  ASSERT_TRUE(waitFor([&] { return g.galvorenToken().second; }));
  w.openSelection("0123456789abcdef01234567");
  ASSERT_TRUE(waitFor([&] { return pending()["state"] != "loading"; }));
  ASSERT_EQ(pending()["state"], "ready");

  // For each step in the folder: what the photo's name and the file synced held at that moment.
  std::mutex seenMu;
  std::map<std::string, std::string> synced;   // photo → what its name held when its bytes were synced
  std::map<std::string, std::string> folders;  // photo → its bytes when its folder entry was synced
  const std::map<std::string, std::string> bytes = {{"a.jpg", "photo a"}, {"b.jpg", "photo bb"}, {"c.jpg", "photo ccc"}};
  auto read = [](const fs::path& p) { return atomicfile::ReadWhole(p.string()).value_or("<none>"); };
  {
    atomicfile::testing::diskWatch watch([&](diskStep step, const std::string& path) {
      const fs::path p(path);
      if (p.parent_path() != shoot) return;
      std::lock_guard lock(seenMu);
      if (step == diskStep::syncFile) {
        const std::string whole = read(p);
        for (const auto& [name, b] : bytes) {
          if (b == whole) synced[name] = read(shoot / name);
        }
      } else if (step == diskStep::syncFolder) {
        folders[p.filename().string()] = read(p);
      }
    });
    ASSERT_FALSE(w.startDownload(shoot.string()));
    ASSERT_TRUE(waitFor([&] { return pending()["download"]["state"] != "running"; }));
  }
  ASSERT_EQ(pending()["download"]["state"], "done");
  const std::map<std::string, std::string> nothingYet = {{"a.jpg", "<none>"}, {"b.jpg", "<none>"}, {"c.jpg", "<none>"}};
  std::lock_guard lock(seenMu);
  EXPECT_EQ(synced, nothingYet);
  EXPECT_EQ(folders, bytes);
  for (const auto& [name, b] : bytes) EXPECT_EQ(read(shoot / name), b);
  w.shutdown();
  g.shutdown();
}

}  // namespace
}  // namespace handoff

// The tray's quit with an album the photographer has not saved: clicked as a tray host clicks it,
// over the session bus, it ends the event loop with 0 and the album is on disk afterwards.
// Runs on a display of its own inside a session bus of its own (with_display.sh).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "atomicfile/atomicfile.h"
#include "core/home_testing.h"
#include "core/json.h"
#include "desktop/shell.h"
#include "desktop/start.h"
#include "secrets/keychain.h"
#include "studio/folders.h"
#include "studio/saving.h"
#include "studio/studio.h"

namespace {

namespace fs = std::filesystem;

const coretest::TemporaryHome* home = coretest::useTemporaryHome("tray-quit");

// Standard output of a command line (fixed text of this test only, never outside input).
std::string output(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  int st = ::pclose(p);
  if (status != nullptr) *status = st;
  return out;
}

// Clicks the tray's item with the label as the tray host does: the item's id from the menu's
// layout, then a "clicked" event. Waits (up to 60 s) for the menu to answer on the bus.
bool clickTrayItem(const std::string& label) {
  const std::string owner = output(
      std::string("gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus "
                  "--method org.freedesktop.DBus.GetNameOwner ") + desktop::applicationID + " 2>/dev/null");
  std::smatch m;
  if (!std::regex_search(owner, m, std::regex(R"(:[0-9.]+)"))) return false;
  const std::string menu = "gdbus call --session --dest " + m.str() +
                           " --object-path /org/ayatana/NotificationItem/tessavine/Menu --method com.canonical.dbusmenu.";
  const std::regex item("\\((\\d+), \\{'label': <'" + label + "'>");
  for (int i = 0; i < 600; ++i) {
    std::string layout = output(menu + "GetLayout -- 0 -1 '[]' 2>/dev/null");
    if (std::regex_search(layout, m, item)) {
      int status = -1;
      output(menu + "Event -- " + m[1].str() + " clicked '<0>' 0 >/dev/null 2>&1", &status);
      return status == 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

TEST(TrayQuit, SavesTheUnsavedAlbumAndEndsWithZero) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run through with_display.sh";
  // Start at sign-in writes into the configuration folder: this run's own.
  ::setenv("XDG_CONFIG_HOME", (home->root / "config").c_str(), 1);
  secrets::useKeychain(std::make_shared<secrets::FakeKeychain>());
  const std::string photos = (home->root / "Pictures" / "Garden").string();
  fs::create_directories(photos);
  for (auto& f : fs::directory_iterator(TV_PHOTO_TESTDATA "/shoot")) fs::copy(f.path(), photos);

  studio::Folders folders = desktop::usableFolders(studio::DefaultFolders());
  std::unique_ptr<studio::Studio> s = desktop::startService(folders, "");
  studio::HTTPHandler handler = s->Handler();
  auto call = [&](const char* method, const std::string& target, const std::string& body = {}) {
    return handler(studio::NewRequest(method, target, body));
  };

  // An album built from a folder and not saved: auto-save far away, so only the quit can save it.
  ASSERT_EQ(call("POST", "/api/account/signup",
                 R"({"name":"Ana Reyes","studio":"Reyes Photography","email":"ana@example.com",)"
                 R"("password":"Lantern-Fields-42","country":"GB","phone":"07700 900123"})")
                .status,
            200);
  ASSERT_EQ(call("POST", "/api/app/autosave", R"({"seconds":300})").status, 204);
  ASSERT_EQ(call("POST", "/api/folder/open", R"({"folder":")" + photos + R"("})").status, 202);
  core::json::Value state;
  for (int i = 0; i < 3000; ++i) {
    state = *core::json::parse(call("GET", "/api/state").body);
    if (!state["scan"]["running"].get<bool>()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_EQ(state["scan"]["error"], "");
  core::json::Value build = core::json::Value::object();
  build["guidelines"] = state["recommended"]["guidelines"];
  auto built = call("POST", "/api/build", build.dump());
  ASSERT_EQ(built.status, 200) << built.body;
  const size_t spreads = (*core::json::parse(built.body))["spreads"].size();
  ASSERT_GT(spreads, 0u);
  ASSERT_EQ(call("GET", "/api/album/saved").body, "{\"saved\":false}\n");
  const std::string saved = studio::autosavePath(folders.data, studio::shortHash(photos));
  ASSERT_FALSE(fs::exists(saved));

  // The shell as the program starts it at sign-in (no window), then the tray's quit.
  std::string program = "tray_quit_test";
  char* argv[] = {program.data(), nullptr};
  std::shared_ptr<desktop::Shell> shell = desktop::openShell(1, argv);
  ASSERT_TRUE(shell) << "no display";
  ASSERT_FALSE(desktop::passedToRunning(*shell, {}));
  desktop::ShellStart start;
  start.background = true;
  start.iconFolder = (home->root / "icon").string();
  desktop::startShell(*shell, *s, start);
  desktop::ShutdownAction shutdown([&s] { desktop::saveBeforeExit(*s); });

  bool clicked = false;
  std::thread tray([&clicked] {
    clicked = clickTrayItem("Quit Tessavine");
    // Without a click the loop would never end: end it so the failure is reported.
    if (!clicked) desktop::closeNow();
  });
  EXPECT_EQ(desktop::loopUntilQuit(shell.get(), *s, shutdown), 0);
  tray.join();
  EXPECT_TRUE(clicked) << "the tray's quit item could not be clicked";
  EXPECT_TRUE(desktop::quitting());

  // The album is on disk as it was in the program.
  ASSERT_TRUE(fs::is_regular_file(saved));
  std::optional<std::string> text = atomicfile::ReadWhole(saved);
  ASSERT_TRUE(text);
  auto written = core::json::parse(*text);
  ASSERT_TRUE(written);
  EXPECT_EQ((*written)["spreads"].size(), spreads);
  EXPECT_EQ(call("GET", "/api/album/saved").body, "{\"saved\":true}\n");

  secrets::useKeychain(nullptr);
}

}  // namespace

/*
 * Tests the build version, the consent dialog without a display, the recording of fatal window
 * messages and the start-up path that offers old crash logs. The fatal case ends its process, so
 * it runs in a forked child and the parent examines the exit status and the log left on disk. The
 * CrashStart tests share a fixture that plants one old crash log and replaces the dialog with a
 * counting answer, so they can tell whether anyone was asked and what was uploaded.
 */
#include "desktop/crash_steps.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "accounts/testing.h"
#include "desktop/program_testing.h"
#include "secrets/keychain.h"
#include "studio/app_state.h"

namespace {

namespace fs = std::filesystem;

// An earlier run's log: version, platform and time on a line each, then "---" and the crash text.
const std::string kCrash = "0.5.20\nlinux/amd64\n2026-12-16T07:19:17Z\n---\npanic: boom\n";

TEST(BuildRecord, TheVersionComesFromInfo) {
  struct Case {
    std::string record, version;
  };
  // Only a string under an "info" object counts; the other records, with a missing key, a wrong
  // type or no JSON at all, give the empty text.
  const Case cases[] = {
      {R"({"info": {"productVersion": "0.5.21", "other": 1}})", "0.5.21"},
      {R"({"info": {}})", ""},
      {R"({"info": "0.5.21"})", ""},
      {R"({"info": {"productVersion": 5}})", ""},
      {"not json", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(desktop::versionOf(c.record), c.version) << c.record;
  // This is the version compiled into the program, so the expected text has to change together
  // with it.
  EXPECT_EQ(desktop::productVersion(), "0.5.21");
  EXPECT_EQ(desktop::crashFolder("/home/ann/.local/share/Tessavine/data"), "/home/ann/.local/share/Tessavine/crashes");
}

TEST(CrashDialog, WithoutADisplayNothingIsSent) {
  // The answer that deletes the new logs unsent: no display could ask.
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  EXPECT_EQ(desktop::askToSendCrash(), (std::pair{false, false}));
}

TEST(CrashInWindow, AFatalMessageOfTheWindowLayerIsRecordedAndEndsWithTwo) {
  desktoptest::Home home;
  std::string dir = home.path + "/crashes";
  // The child shares the crash folder through the file system only, so what the parent reads below
  // was really written to disk.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The log is started before the handler is installed, so the failure has a file to go to.
    crashreport::Start(dir, "0.5.21");
    desktop::watchWindowFailures();
    // Messages that are not fatal go on as before.
    g_log("Gtk", G_LOG_LEVEL_MESSAGE, "%s", "just a note");
    g_log("Gtk", G_LOG_LEVEL_ERROR, "%s", "the window's drawing area is gone");
    // Reached only if the fatal message came back; status 0 then fails the check for 2. _Exit
    // keeps the child from running the rest of the test program.
    std::_Exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // False if a signal ended the child, as GLib's own abort on a fatal message would.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
  std::vector<fs::path> logs;
  for (const auto& e : fs::directory_iterator(dir)) logs.push_back(e.path());
  ASSERT_EQ(logs.size(), 1u);
  std::ifstream in(logs[0]);
  std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto report = crashreport::crashIn(log);
  ASSERT_TRUE(report) << log;
  EXPECT_TRUE(report->trace.starts_with("panic: Gtk: the window's drawing area is gone\n\n")) << log;
  // The blank line after the message accounts for two line breaks, so more than three means that
  // at least two came from the stack.
  EXPECT_GT(std::count(report->trace.begin(), report->trace.end(), '\n'), 3) << log;
  EXPECT_EQ(report->trace.find("just a note"), std::string::npos);
}

// The members depend on their order: data and crashes are built from home.
struct CrashStart : ::testing::Test {
  desktoptest::Home home;
  std::string data = home.path + "/Tessavine/data";
  fs::path crashes = fs::path(home.path) / "Tessavine" / "crashes";
  int asked = 0;
  // Stands in for the dialog: agrees to send this time, without agreeing to automatic reports, and
  // counts how often it was asked.
  crashreport::Ask ask = [this] {
    ++asked;
    return std::pair{true, false};
  };
  void SetUp() override {
    // Keeps the token that a test stores out of the user's own keyring.
    secrets::useKeychain(std::make_shared<secrets::FakeKeychain>());
    fs::create_directories(data);
    fs::create_directories(crashes);
    std::ofstream(crashes / "20261216-071917.000-12.log") << kCrash;
  }
  void TearDown() override {
    secrets::useKeychain(nullptr);
    crashreport::useFolder("");
  }
  std::vector<std::string> logs() {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(crashes)) out.push_back(e.path().filename().string());
    // A directory is listed in no fixed order, so the names are sorted to make comparisons stable.
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST_F(CrashStart, WithoutAnOnlineServiceTheLogsWaitUnasked) {
  desktop::reportCrashesTo(data, "", online::Client{}, ask);
  EXPECT_EQ(asked, 0);
  std::vector<std::string> names = logs();
  // The old log, still waiting, and the one this run started.
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0], "20261216-071917.000-12.log");
  std::string own = crashreport::logPath();
  EXPECT_EQ(fs::path(own).parent_path(), crashes);
  std::ifstream in(own);
  std::string version;
  // A log begins with the version on its first line, as in kCrash.
  std::getline(in, version);
  EXPECT_EQ(version, "0.5.21");
}

TEST_F(CrashStart, TheUploadCarriesTheStoredSignIn) {
  // Stored before the call, because reportCrashesTo is given no token and reads it from the app
  // state in the data folder.
  ASSERT_TRUE(studio::changeAppStateAt(data, [](studio::appState& st) { st.token = "tok-9"; }));
  accounts::testing::FakeService service;
  service.answer(200, "{}");
  online::Client client;
  // The client has to accept the fake service's connection, which the default transport is not set
  // up for.
  client.transport = service.trust();
  desktop::reportCrashesTo(data, service.base(), client, ask);
  EXPECT_EQ(asked, 1);
  // Stops here if nothing arrived, since the checks below read the last request.
  ASSERT_EQ(service.count(), 1);
  EXPECT_EQ(service.last().header("Authorization"), "Bearer tok-9");
  EXPECT_EQ(service.last().path, "/v1/crashes");
  // Only this run's log is left.
  EXPECT_EQ(logs(), std::vector<std::string>{fs::path(crashreport::logPath()).filename().string()});
}

}  // namespace

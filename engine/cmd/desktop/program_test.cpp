// Runs the built program as a photographer's computer would: under its own home folder, with no
// display, stopped by its process id.
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>

#include "desktop/program_testing.h"

namespace {

namespace fs = std::filesystem;

using desktoptest::Home;
using desktoptest::Program;

const std::regex kDoorLine(R"(served to this computer's browser at http://127\.0\.0\.1:(\d+))");
const std::regex kDoorAddress(R"(served to this computer's browser at (\S+))");

// Every file under a folder with its size, modification time and content.
std::map<std::string, std::string> filesUnder(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& f : fs::recursive_directory_iterator(folder)) {
    if (!f.is_regular_file()) continue;
    std::ifstream in(f.path(), std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    files[f.path().string()] = std::to_string(f.last_write_time().time_since_epoch().count()) + " " + content.str();
  }
  return files;
}

TEST(Program, StartsServesTheDoorAndStopsCleanlyOnSigterm) {
  Home home;
  Program p(home);
  auto address = p.waitFor(kDoorAddress);
  ASSERT_TRUE(address) << p.said();
  std::smatch parts;
  ASSERT_TRUE(std::regex_match(*address, parts, std::regex(R"(http://127\.0\.0\.1:(\d+)(/.*))"))) << *address;
  int port = std::stoi(parts[1].str());

  httplib::Client door("127.0.0.1", port);
  // The address the log gives a photographer opens a page, not a refusal.
  auto logged = door.Get(parts[2].str());
  ASSERT_TRUE(logged);
  EXPECT_EQ(logged->status, 200) << *address;
  EXPECT_TRUE(logged->get_header_value("Content-Type").starts_with("text/html")) << logged->get_header_value("Content-Type");
  auto page = door.Get("/proof.html");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  // The full interface is never on the network: only the client page and its calls.
  auto api = door.Get("/api/album/saved");
  ASSERT_TRUE(api);
  EXPECT_NE(api->status, 200);

  ASSERT_EQ(kill(p.pid(), SIGTERM), 0);
  EXPECT_EQ(p.exitStatus(std::chrono::seconds(60)), 0) << p.said();
  // The data folder was made for the service, private to the user.
  EXPECT_TRUE(fs::is_directory(home.path + "/data/Tessavine/data"));
  auto perms = fs::status(home.path + "/data/Tessavine/data").permissions();
  EXPECT_EQ(perms & fs::perms::all, fs::perms::owner_all);
}

TEST(Program, TakesAnotherPortWhenTheDoorsPortIsTaken) {
  int holder = socket(AF_INET, SOCK_STREAM, 0);
  // Connections of an earlier test may linger on the port; they must not stop this holder.
  int yes = 1;
  setsockopt(holder, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(7420);
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // When another program holds 7420 already, that is just as good.
  if (bind(holder, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0) listen(holder, 1);

  Home home;
  Program p(home);
  auto m = p.waitFor(kDoorLine);
  ASSERT_TRUE(m) << p.said();
  EXPECT_NE(std::stoi(*m), 7420);
  httplib::Client door("127.0.0.1", std::stoi(*m));
  auto page = door.Get("/proof.html");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  kill(p.pid(), SIGINT);
  EXPECT_EQ(p.exitStatus(std::chrono::seconds(60)), 0) << p.said();
  close(holder);
}

TEST(Program, ASecondStartOnTheSameDataFolderSaysSoAndLeavesTheFirstAndTheDataAlone) {
  Home home;
  Program first(home);
  ASSERT_TRUE(first.waitFor(kDoorLine)) << first.said();
  const std::string data = home.path + "/data/Tessavine/data";
  const auto before = filesUnder(data);
  ASSERT_FALSE(before.empty());

  // Without a display there is no session bus to hand over through.
  Program second(home);
  int status = second.exitStatus(std::chrono::seconds(60));
  EXPECT_NE(status, 0);
  EXPECT_GT(status, 0) << "still running";
  EXPECT_LT(status, 128) << "ended by a signal";
  const std::string said = second.said();
  EXPECT_NE(said.find("Tessavine is already running for this user."), std::string::npos) << said;
  EXPECT_EQ(said.find("served to this computer's browser"), std::string::npos) << said;
  EXPECT_EQ(filesUnder(data), before);

  EXPECT_TRUE(first.running());
  ASSERT_EQ(kill(first.pid(), SIGTERM), 0);
  EXPECT_EQ(first.exitStatus(std::chrono::seconds(60)), 0) << first.said();

  // Once the first has ended, the next start runs.
  Program third(home);
  ASSERT_TRUE(third.waitFor(kDoorLine)) << third.said();
  ASSERT_EQ(kill(third.pid(), SIGTERM), 0);
  EXPECT_EQ(third.exitStatus(std::chrono::seconds(60)), 0) << third.said();
}

TEST(Program, AnUnknownOptionIsRefusedBeforeTheFoldersOrADisplay) {
  Home home;
  // A display that is not there: a start that got as far as opening one would say so, or hand the
  // option on to a running program on it.
  Program p(home, {"DISPLAY=:4242", "DBUS_SESSION_BUS_ADDRESS=unix:path=" + home.path + "/no-bus"}, TV_PROGRAM,
            {"tessavine://selection/x", "--self-test"});
  EXPECT_EQ(p.exitStatus(std::chrono::seconds(60)), 2);
  EXPECT_EQ(p.said(), "tessavine: unknown option --self-test\n");
  EXPECT_TRUE(fs::is_empty(home.path)) << "the start touched the home folder";
}

TEST(Program, CloseTestQuitsByItselfAfterFiveSeconds) {
  Home home;
  auto start = std::chrono::steady_clock::now();
  Program p(home, {"TESSAVINE_CLOSE_TEST=x"});
  EXPECT_EQ(p.exitStatus(std::chrono::seconds(30)), 0);
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, std::chrono::milliseconds(4900));
  EXPECT_NE(p.said().find("close test (x): closing"), std::string::npos) << p.said();
}

}  // namespace

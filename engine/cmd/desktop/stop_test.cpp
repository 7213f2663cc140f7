// The program stopped by SIGTERM or Ctrl-C long after it started, with and without a display: it
// says so in its log, saves the open album with its last edit and ends with 0. The album is made
// and edited through the test program's seam (the browser door refuses edits).
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "desktop/program_testing.h"

namespace {

namespace fs = std::filesystem;
using desktoptest::Home;
using desktoptest::Program;

struct StopCase {
  int sig;
  const char* name;
  const char* words;
};

// One program with its own home and its own copy of the sample shoot.
struct StoppedProgram {
  explicit StoppedProgram(const StopCase& c, bool display) : stop(c) {
    const std::string photos = home.path + "/Pictures/Garden";
    fs::create_directories(photos);
    for (auto& f : fs::directory_iterator(TV_PHOTO_TESTDATA "/shoot")) fs::copy(f.path(), photos);
    std::vector<std::string> env = {"TV_SEAM_PHOTOS=" + photos, std::string("TV_SEAM_WORDS=") + c.words};
    if (display) {
      for (auto& e : desktoptest::displayEnvironment()) env.push_back(e);
    }
    program = std::make_unique<Program>(home, env, TV_SEAM_PROGRAM);
  }
  StopCase stop;
  Home home;
  std::unique_ptr<Program> program;
  std::string saved;  // where the edited album is to be saved
};

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(Stop, AStopLongAfterTheStartSavesTheEditedAlbumAndEndsWithZero) {
  const bool display = std::getenv("TV_STOP_WITH_DISPLAY") != nullptr;
  if (display) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run through with_display.sh";
  }
  const StopCase cases[] = {
      {SIGTERM, "SIGTERM", "Kept through a SIGTERM"},
      {SIGINT, "SIGINT", "Kept through a Ctrl-C"},
  };
  // Without a display the cases run side by side. On one session bus a second start would only
  // hand over to the first, so there they run one after the other.
  std::vector<std::vector<StopCase>> rounds;
  if (display) {
    for (const auto& c : cases) rounds.push_back({c});
  } else {
    rounds.push_back({std::begin(cases), std::end(cases)});
  }
  const std::regex edited("test seam: the album was edited and saves to (.+)");
  for (const auto& round : rounds) {
    std::vector<std::unique_ptr<StoppedProgram>> runs;
    for (const auto& c : round) runs.push_back(std::make_unique<StoppedProgram>(c, display));
    for (auto& r : runs) {
      auto at = r->program->waitFor(edited);
      ASSERT_TRUE(at) << r->stop.name << ": " << r->program->said();
      r->saved = *at;
      ASSERT_FALSE(fs::exists(r->saved)) << r->stop.name << ": saved before the stop";
    }
    // The fault this guards against showed about eight seconds after the start, once the last
    // thread that a library had started before the program's own code went idle and ended.
    std::this_thread::sleep_for(std::chrono::seconds(15));
    for (auto& r : runs) {
      ASSERT_TRUE(r->program->running()) << r->stop.name << ": " << r->program->said();
      ASSERT_EQ(kill(r->program->pid(), r->stop.sig), 0);
    }
    for (auto& r : runs) {
      const char* name = r->stop.name;
      EXPECT_EQ(r->program->exitStatus(std::chrono::seconds(120)), 0) << name << ": " << r->program->said();
      const std::string said = r->program->said();
      EXPECT_NE(said.find(std::string("stopping on ") + name), std::string::npos) << said;
      ASSERT_TRUE(fs::is_regular_file(r->saved)) << name << ": " << said;
      EXPECT_NE(slurp(r->saved).find(r->stop.words), std::string::npos) << name << ": the edit is not in the saved album";
    }
  }
}

}  // namespace

// The whole install, with real processes: a program in a temporary install tree installs a
// ready version and ends; the swap script puts the new tree in its place (and reopens it when
// asked), and the new program says once that it came by an update.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "certpin/testcert.h"
#include "updates/release_testing.h"
#include "updates/updater.h"

extern char** environ;

namespace updates {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::entry;

using testing::readAll;
// Into a folder of the tree that may not be there yet.
void writeAll(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  testing::writeAll(path, bytes);
}

struct InstallTree : ::testing::Test {
  certpin::testing::TempDir dir;
  testing::signer keys;
  // A folder name with a space: the script must keep it one argument.
  std::string prefix = dir.path() + "/My Apps/Tessavine";
  std::string data = dir.path() + "/data";
  std::string seam = readAll(TV_INSTALL_SEAM);

  void SetUp() override {
    writeAll(prefix + "/bin/tessavine", seam);
    fs::permissions(prefix + "/bin/tessavine", fs::perms::owner_all);
    writeAll(prefix + "/share/tessavine/self-contained", "");
    writeAll(prefix + "/share/tessavine/version", "0.5.21");
    const std::string archive = testing::tarball({
        {"Tessavine-0.6.0/bin/tessavine", entry::file, seam, 0755},
        {"Tessavine-0.6.0/share/tessavine/self-contained", entry::file, ""},
        {"Tessavine-0.6.0/share/tessavine/version", entry::file, "0.6.0"},
    });
    writeAll(data + "/updates/Tessavine-linux-0.6.0.tar.gz", archive);
    writeAll(dir.path() + "/release.json", core::json::to_text(keys.release("0.6.0", archive)));
  }

  // Runs the tree's program with the arguments and gives its exit status.
  int run(std::vector<std::string> args) {
    args.insert(args.begin(), prefix + "/bin/tessavine");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = {"TV_SEAM_DATA=" + data, "TV_SEAM_KEY=" + keys.publicHex, "PATH=/usr/bin:/bin"};
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds most = 20s) {
    for (auto until = std::chrono::steady_clock::now() + most; std::chrono::steady_clock::now() < until;) {
      if (done()) return true;
      std::this_thread::sleep_for(50ms);
    }
    return done();
  }
  std::string treeVersion() { return readAll(prefix + "/share/tessavine/version"); }
};

TEST_F(InstallTree, OnRequestTheTreeIsSwappedOnceTheProgramEndsAndTheNewOneSaysSoOnce) {
  ASSERT_EQ(run({"install", dir.path() + "/release.json"}), 0);
  const std::string reopened = data + "/reopened-0.6.0.txt";
  ASSERT_TRUE(waitFor([&] { return fs::exists(reopened) && !readAll(reopened).empty(); })) << "never reopened";
  EXPECT_EQ(readAll(reopened), "updated=true");
  EXPECT_EQ(treeVersion(), "0.6.0");
  EXPECT_FALSE(fs::exists(prefix + ".updating"));
  EXPECT_FALSE(fs::exists(data + "/updates/install-problem.txt"));
  EXPECT_TRUE(fs::is_regular_file(prefix + "/share/tessavine/self-contained"));

  ASSERT_EQ(run({}), 0);
  EXPECT_EQ(readAll(reopened), "updated=false") << "said once";
}

TEST_F(InstallTree, QuittingWithAVersionReadyInstallsWithoutReopening) {
  ASSERT_EQ(run({"close", dir.path() + "/release.json"}), 0);
  ASSERT_TRUE(waitFor([&] { return treeVersion() == "0.6.0"; }));
  std::this_thread::sleep_for(1s);
  EXPECT_FALSE(fs::exists(data + "/reopened-0.6.0.txt"));
  EXPECT_FALSE(fs::exists(prefix + ".updating"));
}


// The swap script on its own, after a program that has already ended: a move that fails leaves
// the tree where it was and its words in the problem file for the next run.
TEST(SwapScript, AFailedMoveLeavesTheTreeAndAProblemForTheNextRun) {
  struct {
    const char* what;
    bool treeThere, newThere;
  } cases[] = {
      {"no tree to move aside", false, true},
      {"no new tree to move in", true, false},
  };
  for (const auto& c : cases) {
    certpin::testing::TempDir dir;
    const std::string app = dir.path() + "/My Apps/Tessavine", fresh = dir.path() + "/unpacked/Tessavine-0.6.0";
    if (c.treeThere) writeAll(app + "/share/tessavine/version", "0.5.21");
    if (c.newThere) writeAll(fresh + "/share/tessavine/version", "0.6.0");
    const std::string problem = dir.path() + "/install-problem.txt";
    // A process that has ended: the script does not wait for it.
    pid_t ended = 0;
    char* trueArgv[] = {const_cast<char*>("/bin/true"), nullptr};
    ASSERT_EQ(posix_spawn(&ended, "/bin/true", nullptr, nullptr, trueArgv, environ), 0);
    ::waitpid(ended, nullptr, 0);
    std::vector<std::string> args = {"/bin/sh", "-c", std::string(swapScript()), "tessavine-update", std::to_string(ended),
                                     app, fresh, "stay closed", problem};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv.data(), environ), 0);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_FALSE(readAll(problem).empty()) << c.what;
    EXPECT_EQ(readAll(app + "/share/tessavine/version"), c.treeThere ? "0.5.21" : "") << c.what;
    EXPECT_FALSE(fs::exists(app + ".updating")) << c.what;

    // The next run says so while a version waits.
    updater next;
    next.tie(Ties{.data = dir.path() + "/data", .app = [] { return appView{}; }});
    writeAll(next.folder() + "/install-problem.txt", readAll(problem));
    next.firstWait = std::chrono::hours(1);
    next.EnableUpdates("0.5.21", [] {});
    next.set([](updateStatus& s) { s.state = "ready"; });
    EXPECT_EQ(next.updateNow().message, kLastProblem) << c.what;
    EXPECT_FALSE(fs::exists(next.folder() + "/install-problem.txt")) << c.what;
  }
}

}  // namespace
}  // namespace updates

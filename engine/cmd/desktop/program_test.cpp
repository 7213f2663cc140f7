// Runs the built program as a photographer's computer would: under its own home folder, with no
// display, stopped by its process id.
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>

namespace {

namespace fs = std::filesystem;

struct Home {
  Home() {
    std::string tmpl = (fs::temp_directory_path() / "program-XXXXXX").string();
    path = mkdtemp(tmpl.data());
  }
  ~Home() { fs::remove_all(path); }
  std::string path;
};

// The running program with its standard error read line by line.
class Program {
 public:
  explicit Program(const Home& home, std::vector<std::string> extraEnv = {}) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    pid_ = fork();
    if (pid_ == 0) {
      dup2(fds[1], 2);
      close(fds[0]);
      close(fds[1]);
      std::vector<std::string> env = {"HOME=" + home.path, "XDG_DATA_HOME=" + home.path + "/data",
                                      "XDG_CACHE_HOME=" + home.path + "/cache", "PATH=/usr/bin:/bin"};
      for (auto& e : extraEnv) env.push_back(e);
      std::vector<char*> envp;
      for (auto& e : env) envp.push_back(e.data());
      envp.push_back(nullptr);
      char* argv[] = {const_cast<char*>(TV_PROGRAM), nullptr};
      execve(TV_PROGRAM, argv, envp.data());
      _exit(127);
    }
    close(fds[1]);
    err_ = fdopen(fds[0], "r");
  }
  ~Program() {
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (err_) fclose(err_);
  }

  // Reads standard error until a line matches and gives its first group; none when the program
  // ended first.
  std::optional<std::string> waitFor(const std::regex& re) {
    char line[4096];
    while (fgets(line, sizeof line, err_) != nullptr) {
      said_ += line;
      std::string l = line;
      std::smatch m;
      if (std::regex_search(l, m, re)) return m[1].str();
    }
    return std::nullopt;
  }

  // The exit status, waiting at most `limit`.
  int exitStatus(std::chrono::seconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        reaped_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
  }

  // Everything read from standard error so far, and the rest until the program ends.
  std::string said() {
    char line[4096];
    while (fgets(line, sizeof line, err_) != nullptr) said_ += line;
    return said_;
  }

  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  FILE* err_ = nullptr;
  std::string said_;
};

const std::regex kDoorLine(R"(served to this computer's browser at http://127\.0\.0\.1:(\d+))");

TEST(Program, StartsServesTheDoorAndStopsCleanlyOnSigterm) {
  Home home;
  Program p(home);
  auto m = p.waitFor(kDoorLine);
  ASSERT_TRUE(m) << p.said();
  int port = std::stoi(*m);

  httplib::Client door("127.0.0.1", port);
  auto page = door.Get("/proof.html");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  // The full interface is never on the network: only the client page and its calls.
  auto api = door.Get("/api/album/saved");
  ASSERT_TRUE(api);
  EXPECT_NE(api->status, 200);

  ASSERT_EQ(kill(p.pid(), SIGTERM), 0);
  EXPECT_EQ(p.exitStatus(std::chrono::seconds(20)), 0) << p.said();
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
  EXPECT_EQ(p.exitStatus(std::chrono::seconds(20)), 0) << p.said();
  close(holder);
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

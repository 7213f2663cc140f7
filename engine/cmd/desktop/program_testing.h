#pragma once
// The built program run as a photographer's computer would run it: under a home folder of its
// own (so that nothing it writes, its autostart entry included, lands in the tester's folders),
// its standard error read line by line, stopped by its process id.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace desktoptest {

struct Home {
  Home() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "program-XXXXXX").string();
    path = mkdtemp(tmpl.data());
  }
  ~Home() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  Home(const Home&) = delete;
  Home& operator=(const Home&) = delete;
  std::string path;
};

// The display's and the session bus's variables of this process, for a program that is to use
// the same display; none are passed otherwise, so a program started without them has no display.
inline std::vector<std::string> displayEnvironment() {
  std::vector<std::string> env;
  for (const char* name : {"DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"}) {
    if (const char* v = std::getenv(name)) env.push_back(std::string(name) + "=" + v);
  }
  return env;
}

class Program {
 public:
  // `args` follow the program's own path.
  explicit Program(const Home& home, std::vector<std::string> extraEnv = {}, std::string exe = TV_PROGRAM,
                   std::vector<std::string> args = {}) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    std::vector<std::string> env = {"HOME=" + home.path, "XDG_DATA_HOME=" + home.path + "/data",
                                    "XDG_CACHE_HOME=" + home.path + "/cache",
                                    "XDG_CONFIG_HOME=" + home.path + "/config", "PATH=/usr/bin:/bin"};
    // A sanitized run's options (its leak suppressions among them) hold for the program as well.
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
      if (const char* v = std::getenv(name)) env.push_back(std::string(name) + "=" + v);
    }
    for (auto& e : extraEnv) env.push_back(e);
    pid_ = fork();
    if (pid_ == 0) {
      dup2(fds[1], 2);
      close(fds[0]);
      close(fds[1]);
      std::vector<char*> envp;
      for (auto& e : env) envp.push_back(e.data());
      envp.push_back(nullptr);
      std::vector<char*> argv = {exe.data()};
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execve(exe.c_str(), argv.data(), envp.data());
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
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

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

  // The exit status, waiting at most `limit`; -1 when it was still running, and it is then
  // killed, so that what it said can be read to the end.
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
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    reaped_ = true;
    return -1;
  }

  // Whether the program still runs (without reaping it).
  bool running() const { return !reaped_ && kill(pid_, 0) == 0 && !exited(); }

  // Everything read from standard error so far, and the rest until the program ends.
  std::string said() {
    char line[4096];
    while (fgets(line, sizeof line, err_) != nullptr) said_ += line;
    return said_;
  }

  pid_t pid() const { return pid_; }

 private:
  bool exited() const {
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid_;
  }

  pid_t pid_ = -1;
  bool reaped_ = false;
  FILE* err_ = nullptr;
  std::string said_;
};

}  // namespace desktoptest

/*
 * Starts real programs through core::startChild and checks what they inherit, print and report.
 * runAndRead ties the child's output to a pipe and reaps the child; maskLine reads a signal mask
 * out of the child's own /proc status. The signal test changes this process's signal state and
 * puts it back before asserting, as a failed ASSERT returns from the test at once.
 */
#include "core/child.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace {

// What the child printed, and how it ended.
struct Ran {
  std::string out;
  int status = -1;
};

Ran runAndRead(const std::vector<std::string>& argv) {
  int fds[2];
  // Close-on-exec keeps the pipe ends out of the child apart from its output; a write end left
  // open would keep the read loop from ending.
  EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  auto pid = core::startChild(argv, fds[1]);
  ::close(fds[1]);
  Ran r;
  if (!pid) {
    ::close(fds[0]);
    return r;
  }
  char buf[512];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) r.out.append(buf, static_cast<size_t>(n));
  ::close(fds[0]);
  ::waitpid(*pid, &r.status, 0);
  return r;
}

// The hex mask a /proc status line such as "SigBlk:\t0000000000004002" holds.
unsigned long long maskLine(const std::string& status, const std::string& key) {
  auto at = status.find(key + ":");
  // All bits set makes the blocked and the ignored check fail when the line is absent.
  if (at == std::string::npos) return ~0ull;
  return std::stoull(status.substr(at + key.size() + 1), nullptr, 16);
}

TEST(StartChild, ChildCanBeStoppedThoughThisThreadBlocksAndIgnoresStopSignals) {
  sigset_t stops, before;
  sigemptyset(&stops);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGTERM);
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &stops, &before), 0);
  auto oldPipe = ::signal(SIGPIPE, SIG_IGN);

  Ran r = runAndRead({"cat", "/proc/self/status"});

  ::signal(SIGPIPE, oldPipe);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  ASSERT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0) << r.out;
  EXPECT_EQ(maskLine(r.out, "SigBlk"), 0u) << r.out;
  unsigned long long ignored = maskLine(r.out, "SigIgn");
  // Signal s sits at bit s - 1: SIGTERM, 15, is 0x4000.
  for (int s : {SIGINT, SIGTERM, SIGPIPE}) EXPECT_EQ(ignored & (1ull << (s - 1)), 0u) << "signal " << s;
}

TEST(StartChild, NamesThatCannotStartGiveNone) {
  for (const std::vector<std::string>& argv :
       {std::vector<std::string>{}, {""}, {"tessavine-no-such-program-here"}}) {
    EXPECT_FALSE(core::startChild(argv).has_value()) << (argv.empty() ? "(empty)" : argv[0]);
  }
}

TEST(StartChild, OutputGoesNowhereUnlessAsked) {
  auto pid = core::startChild({"echo", "hello"});
  ASSERT_TRUE(pid.has_value());
  int status = 0;
  ::waitpid(*pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(runAndRead({"echo", "hello"}).out, "hello\n");
}

}  // namespace

/*
 * Exercises the desktop program's start-up and shutdown steps one at a time, without a window.
 * Tests that need folders make their own temporary ones, and those that set the quitting flag,
 * which the whole process shares, clear it again so that later tests start from an unset flag.
 * Timed behaviour is driven by short real waits or by made-up times passed in. The stop signal
 * scenarios run in forked children, which report through their exit status. Most of the other
 * tests walk a table of cases and name the failing one in the message.
 */
#include "desktop/start.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "accounts/client.h"
#include "core/log.h"
#include "desktop/shell.h"
#include "desktop/start_testing.h"

namespace {

namespace fs = std::filesystem;

// A fresh folder for one test, removed with all its contents at the end of the scope. mkdtemp
// replaces the X's inside `tmpl` itself, so it needs a writable buffer; `path` then keeps a copy
// of the finished name.
struct TempDir {
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "desktop-XXXXXX").string();
    path = mkdtemp(tmpl.data());
  }
  ~TempDir() {
    // Gives the owner full rights on the folder first, since one left without write permission
    // could not be emptied. The rights are added to those it has and go no deeper than the folder
    // itself.
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(path);
  }
  std::string path;
};

TEST(ShutdownAction, RunsItsWorkOnceHoweverOftenCalled) {
  std::atomic<int> runs{0};
  desktop::ShutdownAction action([&] {
    // Holds the work open so that the other callers arrive while it still runs. The count goes up
    // only after the sleep, so a caller let through too early would read 0 instead of 1.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    runs++;
  });
  std::vector<std::thread> callers;
  for (int i = 0; i < 4; i++) callers.emplace_back([&] {
    action();
    // A second caller returns only once the first has finished the work.
    EXPECT_EQ(runs.load(), 1);
  });
  for (auto& t : callers) t.join();
  // A late call, after the work is long done, must not run it again either.
  action();
  EXPECT_EQ(runs.load(), 1);
}

TEST(Service, OnlyAnOnlineAddressBringsTheOnlineAccounts) {
  TempDir d;
  studio::Folders f{d.path + "/cache", d.path + "/data"};
  auto local = desktop::startService(f, "");
  ASSERT_NE(local->accounts, nullptr);
  // The cast gives null when the account service is of another type, which is how the local one is
  // told from the online client.
  EXPECT_EQ(std::dynamic_pointer_cast<accounts::Client>(local->accounts), nullptr);
  EXPECT_EQ(local->online, "");
  // Nothing was asked of this computer either: the online client names it.
  EXPECT_EQ(local->loadAppState().computer, "");

  auto online = desktop::startService(f, "https://accounts.example.com");
  auto client = std::dynamic_pointer_cast<accounts::Client>(online->accounts);
  ASSERT_NE(client, nullptr);
  EXPECT_EQ(client->URL, "https://accounts.example.com");
  EXPECT_EQ(online->online, "https://accounts.example.com");
}

TEST(Folders, UsableFoldersAreMadePrivateAndKeptWhenTheyCanBe) {
  TempDir d;
  // Not even the parents of these two folders exist yet, so the whole chain has to be made.
  studio::Folders want{d.path + "/cache/Tessavine/thumbnails", d.path + "/data/Tessavine/data"};
  auto got = desktop::usableFolders(want);
  EXPECT_EQ(got.cacheRoot, want.cacheRoot);
  EXPECT_EQ(got.data, want.data);
  struct stat st {};
  ASSERT_EQ(::stat(want.data.c_str(), &st), 0);
  // The mask drops the file type bits that stat puts in the same field; what remains must be
  // access for the owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(Folders, AFolderThatCannotBeMadeFallsBackUnderTmpdirWithALogLine) {
  TempDir d;
  TempDir tmp;
  // A plain file where a folder should be: no mode stops root, this does.
  std::string blocker = d.path + "/blocked";
  { FILE* f = std::fopen(blocker.c_str(), "w"); std::fclose(f); }
  const char* oldTmp = std::getenv("TMPDIR");
  // Copied before setenv below, because the text getenv points to may change or go away once the
  // variable is set anew.
  std::string keep = oldTmp ? oldTmp : "";
  setenv("TMPDIR", tmp.path.c_str(), 1);
  // Empties the log tail so that the line looked for below can only come from this call.
  core::log_tail_reset();
  studio::Folders want{d.path + "/cache/Tessavine/thumbnails", blocker + "/Tessavine/data"};
  auto got = desktop::usableFolders(want);
  // Restored before the first check, so a failing check can't leave later tests with a TMPDIR that
  // is about to be deleted.
  if (oldTmp) setenv("TMPDIR", keep.c_str(), 1); else unsetenv("TMPDIR");
  // Each folder is judged by itself: the cache folder can be made and stays where it was wanted,
  // while only the data folder moves.
  EXPECT_EQ(got.cacheRoot, want.cacheRoot);
  EXPECT_EQ(got.data, tmp.path + "/Tessavine/data");
  EXPECT_TRUE(fs::is_directory(got.data));
  EXPECT_NE(core::log_tail().find("the data folder can't be used"), std::string::npos) << core::log_tail();
}

// The quitting flag as the process had it before, given back when the test ends.
struct ClearsQuitting {
  ~ClearsQuitting() { desktop::clearQuittingForTests(); }
};

TEST(CloseTest, QuitsAfterItsTimeWithTheLogLine) {
  ClearsQuitting clears;
  setenv("TESSAVINE_CLOSE_TEST", "x", 1);
  core::log_tail_reset();
  // Taken before the timer is set, so the time measured at the end can't come out shorter than the
  // 100 ms asked for.
  auto start = std::chrono::steady_clock::now();
  desktop::closeTest(std::chrono::milliseconds(100));
  // The variable goes away while the timer is still running, yet the log line must name its value.
  unsetenv("TESSAVINE_CLOSE_TEST");
  EXPECT_FALSE(desktop::quitting());
  desktop::waitUntilQuitting();
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
  EXPECT_NE(core::log_tail().find("close test (x): closing"), std::string::npos);
}

// A run of close attempts: seconds after the first, and whether each is held back.
struct CloseCase {
  const char* name;
  std::vector<std::pair<double, bool>> attempts;
};

TEST(CloseGuard, AsksOnceThenLetsASecondCloseThroughWithinFourSeconds) {
  // Times count from the first attempt, but the 4 s count from the last ask. In the last row the
  // close at 10 s is 10 s after the ask at 0 and asks again; the one at 12 s is only 2 s after
  // that new ask and goes through.
  const CloseCase cases[] = {
      {"second close soon goes through", {{0, true}, {1, false}}},
      {"just under 4 s still goes through", {{0, true}, {3.999, false}}},
      {"at 4 s it asks again", {{0, true}, {4, true}}},
      {"after a late ask the window again waits 4 s", {{0, true}, {10, true}, {12, false}}},
  };
  for (const auto& c : cases) {
    int asked = 0;
    desktop::CloseGuard guard([&asked] { ++asked; });
    auto start = std::chrono::system_clock::now();
    int wantAsks = 0;
    for (auto [after, held] : c.attempts) {
      // The offset is in fractional seconds and has to be cast to the clock's own whole ticks
      // before it can be added to a time point. Passing the time in spares the test the real
      // waits.
      auto at = start + std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(after));
      EXPECT_EQ(guard.beforeClose(at), held) << c.name << " at " << after;
      wantAsks += held ? 1 : 0;
    }
    // A held close must ask exactly once and one let through not at all, so the two counts agree.
    EXPECT_EQ(asked, wantAsks) << c.name;
  }
}

TEST(CloseGuard, AnOrderedCloseGoesThroughWithoutAsking) {
  int asked = 0;
  desktop::CloseGuard guard([&asked] { ++asked; });
  guard.orderByInterface();
  EXPECT_FALSE(guard.beforeClose());
  guard.clearOrder();
  // The ordered close before it must not have counted as an ask; otherwise this one would pass as
  // a second close within 4 s.
  EXPECT_TRUE(guard.beforeClose());
  EXPECT_EQ(asked, 1);
}

TEST(CloseGuard, ACloseWhileQuittingGoesThroughWithoutAsking) {
  ClearsQuitting clears;
  int asked = 0;
  desktop::CloseGuard guard([&asked] { ++asked; });
  // Sets the flag for the whole process, which is why `clears` stands above it. No window or event
  // loop is needed for the guard to see it.
  desktop::closeNow();
  EXPECT_FALSE(guard.beforeClose());
  EXPECT_EQ(asked, 0);
}

// Runs `scenario` in a child process, where no thread exists but the one that forked, and gives
// its exit status (-1 when it did not end within two minutes).
int inChild(const std::function<int()>& scenario) {
  // A stop signal with its default action would end the test program itself, and the scenarios
  // also change signal masks and handlers. In a child, both stay away from the other tests.
  pid_t pid = ::fork();
  // _exit leaves at once, without the exit handlers and buffered output the child inherited from
  // the test program, which would otherwise run or be written twice.
  if (pid == 0) ::_exit(scenario());
  // 6000 rounds of 20 ms make the two minutes; after that the child is killed and reaped, so none
  // is left behind.
  for (int i = 0; i < 6000; i++) {
    int status = 0;
    // With WNOHANG waitpid answers 0 while the child still runs. A child ended by a signal gives
    // 128 plus its number, 143 for SIGTERM (15), which can't be mistaken for a success or for one
    // of the Fault values.
    if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  return -1;
}

// Where a stop lands: in no thread (every thread of the process leaves it to the watch, as when
// the library's thread below has ended), or in a thread that a library started before the watch
// and that keeps the stops open.
enum class Lands { nowhere, afterTheLibrarysThreadEnded, inTheLibrarysThread };

struct StopCase {
  const char* name;
  int sig;
  Lands lands;
  bool secondStop;  // another stop comes while the program is stopping
};

// What the child reports besides 0.
enum Fault { noStop = 10, wrongSignal, stoppedTwice, stillBlocked, otherHandler };

int stopScenario(const StopCase& c) {
  std::mutex mu;
  std::condition_variable cv;
  bool end = false;
  // Safe to call twice, or for a thread that was not started, thanks to the joinable test. `end`
  // is set under the mutex so that the thread can't miss the change between testing it and going
  // to sleep.
  auto endLibrary = [&](std::thread& t) {
    {
      std::lock_guard lock(mu);
      end = true;
    }
    cv.notify_all();
    if (t.joinable()) t.join();
  };
  std::thread library;
  // This thread must start before the watch: a new thread inherits the mask of the one that starts
  // it, so only an earlier one still has the stops open.
  if (c.lands != Lands::nowhere) {
    library = std::thread([&] {
      std::unique_lock lock(mu);
      cv.wait(lock, [&] { return end; });
    });
  }
  if (c.lands == Lands::afterTheLibrarysThreadEnded) endLibrary(library);
  std::promise<int> first;
  std::future<int> got = first.get_future();
  std::atomic<int> stops{0};
  {
    desktop::StopWatch watch([&](int sig) {
      // A promise takes a value only once and throws on the second, so later stops are merely
      // counted here and reported as stoppedTwice below.
      if (stops++ == 0) first.set_value(sig);
    });
    // pthread_kill aims at that one thread, whereas kill addresses the process and leaves the
    // choice of thread to the kernel.
    if (c.lands == Lands::inTheLibrarysThread) {
      ::pthread_kill(library.native_handle(), c.sig);
    } else {
      ::kill(::getpid(), c.sig);
    }
    if (got.wait_for(std::chrono::seconds(60)) != std::future_status::ready) return noStop;
    if (got.get() != c.sig) return wrongSignal;
    // Sent while the watch still lives; after its end the default action would kill the child.
    if (c.secondStop) ::kill(::getpid(), c.sig);
  }
  endLibrary(library);
  // Read only after the watch's scope has closed, so a second stop handled late would be counted
  // too.
  if (stops.load() != 1) return stoppedTwice;
  // The process as it was before the watch: the stops open here, handled as before.
  sigset_t mask;
  ::pthread_sigmask(SIG_SETMASK, nullptr, &mask);
  if (sigismember(&mask, c.sig) == 1) return stillBlocked;
  struct sigaction now {};
  ::sigaction(c.sig, nullptr, &now);
  // The scenario installs no handler of its own, so the one given back has to be the default.
  if (now.sa_handler != SIG_DFL) return otherHandler;
  return 0;
}

TEST(StopWatch, TakesTheFirstStopWhereverItLandsAndGivesTheProcessBack) {
  const StopCase cases[] = {
      {"SIGTERM that no thread takes", SIGTERM, Lands::nowhere, false},
      {"SIGINT that no thread takes", SIGINT, Lands::nowhere, false},
      {"SIGTERM after the library's thread ended", SIGTERM, Lands::afterTheLibrarysThreadEnded, false},
      {"SIGTERM in the library's thread", SIGTERM, Lands::inTheLibrarysThread, false},
      {"SIGINT in the library's thread", SIGINT, Lands::inTheLibrarysThread, false},
      {"a second SIGTERM while stopping", SIGTERM, Lands::nowhere, true},
      {"a second SIGINT while stopping", SIGINT, Lands::afterTheLibrarysThreadEnded, true},
  };
  for (const auto& c : cases) {
    // A new child for each case, so every one starts with the test program's own mask and
    // handlers, whatever the case before did.
    EXPECT_EQ(inChild([&c] { return stopScenario(c); }), 0) << c.name;
  }
}

TEST(StopWatch, NamesTheStops) {
  EXPECT_EQ(desktop::signalName(SIGTERM), "SIGTERM");
  EXPECT_EQ(desktop::signalName(SIGINT), "SIGINT");
}

TEST(FolderLock, OneHolderPerDataFolderUntilItLetsGo) {
  TempDir d;
  {
    desktop::FolderLock first = desktop::FolderLock::take(d.path);
    EXPECT_TRUE(first.held());
    EXPECT_FALSE(first.takenElsewhere());
    struct stat st {};
    ASSERT_EQ(::stat((d.path + "/" + desktop::kRunningLock).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Asked for by the same process that holds the first lock, so the lock has to keep two holders
    // apart even within one process.
    desktop::FolderLock second = desktop::FolderLock::take(d.path);
    EXPECT_FALSE(second.held());
    EXPECT_TRUE(second.takenElsewhere());
    EXPECT_EQ(second.problem(), "");
    // Another data folder is another program's.
    TempDir other;
    EXPECT_TRUE(desktop::FolderLock::take(other.path).held());
  }
  // Both objects above are gone by now, and the lock file that may remain in the folder doesn't
  // count as a holder.
  EXPECT_TRUE(desktop::FolderLock::take(d.path).held());
  // A folder where no lock can be made is said so, and is not taken for another program's.
  desktop::FolderLock none = desktop::FolderLock::take(d.path + "/missing");
  EXPECT_FALSE(none.held());
  EXPECT_FALSE(none.takenElsewhere());
  EXPECT_NE(none.problem().find("missing"), std::string::npos) << none.problem();
}

// The process arguments of a start, the program's own path first.
struct Args {
  // `pointers` refers into the strings of `text`, as main's argv would, so `text` must not change
  // afterwards, and a copied Args would still point into the one it was copied from.
  explicit Args(std::vector<std::string> a) : text(std::move(a)) {
    for (auto& t : text) pointers.push_back(t.data());
  }
  int argc() const { return static_cast<int>(pointers.size()); }
  char** argv() { return pointers.data(); }
  std::vector<std::string> text;
  std::vector<char*> pointers;
};

TEST(Start, LinksAreTextsOfTheProgramsSchemeInAnyLetterCase) {
  const std::pair<const char*, bool> cases[] = {
      {"tessavine://connected?code=1", true},
      {"TESSAVINE://Connected", true},
      {"TessaVine://x", true},
      {"tessavine://", true},       // 12 bytes, nothing after the scheme
      {"tessavine:/", false},       // 11 bytes
      {"tessavine:x", false},
      {"xtessavine://connected", false},
      {"tessavine-app://app/", false},
      {"", false},
  };
  for (auto [text, want] : cases) EXPECT_EQ(desktop::isLink(text), want) << text;

  Args a({"/usr/bin/tessavine", "--background", "tessavine://b", "/tmp/x", "TESSAVINE://a"});
  // The links come out in their order and with their letter case as given; the option and the
  // plain path between them are skipped.
  EXPECT_EQ(desktop::linksIn(a.argc(), a.argv()), (std::vector<std::string>{"tessavine://b", "TESSAVINE://a"}));
  // The program's own path is never a link, whatever it is called.
  Args own({"tessavine://own"});
  EXPECT_TRUE(desktop::linksIn(own.argc(), own.argv()).empty());
}

TEST(Start, OnlyTheExactBackgroundArgumentCounts) {
  const std::pair<std::vector<std::string>, bool> cases[] = {
      {{"tessavine", "--background"}, true},
      {{"tessavine", "tessavine://x", "--background"}, true},
      {{"tessavine", "--Background"}, false},
      {{"tessavine", "-background"}, false},
      {{"tessavine", "--background=1"}, false},
      {{"--background"}, false},  // the program's own path
      {{"tessavine"}, false},
  };
  for (const auto& [args, want] : cases) {
    Args a(args);
    EXPECT_EQ(desktop::startedInBackground(a.argc(), a.argv()), want) << args.back();
  }
}

TEST(Start, OnlyLinksAndTheProgramsOwnOptionsAreTaken) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> links;  // when taken
    bool background = false;
    std::string refusal;  // empty: taken
  };
  const Case cases[] = {
      {{"tessavine"}, {}, false, ""},
      {{"tessavine", "--background"}, {}, true, ""},
      {{"tessavine", "tessavine://b", "--background", "TESSAVINE://a"}, {"tessavine://b", "TESSAVINE://a"}, true, ""},
      {{"tessavine", "tessavine://"}, {"tessavine://"}, false, ""},
      {{"tessavine", "--self-test"}, {}, false, "tessavine: unknown option --self-test"},
      {{"tessavine", "--Background"}, {}, false, "tessavine: unknown option --Background"},
      {{"tessavine", "-background"}, {}, false, "tessavine: unknown option -background"},
      {{"tessavine", "--background=1"}, {}, false, "tessavine: unknown option --background=1"},
      {{"tessavine", "-"}, {}, false, "tessavine: unknown option -"},
      {{"tessavine", "--"}, {}, false, "tessavine: unknown option --"},
      {{"tessavine", "/tmp/x"}, {}, false, "tessavine: unknown argument /tmp/x"},
      {{"tessavine", "background"}, {}, false, "tessavine: unknown argument background"},
      {{"tessavine", "tessavine:/"}, {}, false, "tessavine: unknown argument tessavine:/"},
      {{"tessavine", ""}, {}, false, "tessavine: unknown argument "},
      // Mixed: the first word refused is the one named, whatever surrounds it.
      {{"tessavine", "tessavine://a", "--background", "photos", "--x"}, {}, false, "tessavine: unknown argument photos"},
      {{"tessavine", "--help", "tessavine://a"}, {}, false, "tessavine: unknown option --help"},
      // The program's own path is never looked at.
      {{"--self-test", "tessavine://a"}, {"tessavine://a"}, false, ""},
  };
  for (const Case& c : cases) {
    Args a(c.args);
    auto got = desktop::readArguments(a.argc(), a.argv());
    // Names the arguments of the case in any failure below, which the checks themselves would not.
    SCOPED_TRACE(::testing::PrintToString(c.args));
    if (c.refusal.empty()) {
      // Must stop the test here on a refusal, since the lines below reach into a value that a
      // refused result doesn't hold.
      ASSERT_TRUE(got) << got.error().message();
      EXPECT_EQ(got->links, c.links);
      EXPECT_EQ(got->background, c.background);
    } else {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error().message(), c.refusal);
    }
  }
  EXPECT_EQ(desktop::kRefusedArguments, 2);
}

TEST(WindowRequest, CarriesTheTargetMethodAndBody) {
  struct Case {
    const char* uri;
    const char* path;
    const char* query;
  };
  // A missing path becomes "/", the part after "#" is dropped, and escapes are decoded in the path
  // ("a%2Fb" gives "a/b") but left as they are in the query ("a%20b").
  const Case cases[] = {
      {"tessavine-app://app/", "/", ""},
      {"tessavine-app://app", "/", ""},
      {"tessavine-app://app/api/spreads/3?x=1&y=a%20b", "/api/spreads/3", "x=1&y=a%20b"},
      {"tessavine-app://app/photos/a%2Fb.jpg#top", "/photos/a/b.jpg", ""},
  };
  for (const auto& c : cases) {
    studio::Request r = desktop::windowRequest("POST", c.uri, "{\"a\":1}");
    EXPECT_EQ(r.method, "POST") << c.uri;
    EXPECT_EQ(r.path, c.path) << c.uri;
    EXPECT_EQ(r.query, c.query) << c.uri;
    EXPECT_EQ(r.body, "{\"a\":1}") << c.uri;
    // The body {"a":1} is 7 bytes long; the backslashes belong to the C++ literal only.
    EXPECT_EQ(r.contentLength, 7) << c.uri;
  }
  // rawPath keeps the escape, so a slash inside a name can still be told from one between folders,
  // which `path` no longer shows.
  EXPECT_EQ(desktop::windowRequest("POST", "tessavine-app://app/photos/a%2Fb.jpg", "").rawPath, "/photos/a%2Fb.jpg");
}

}  // namespace

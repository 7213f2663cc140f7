#pragma once
// The program's start-up and shutdown: everything that runs once per process between `main`
// and the event loop. Kept apart from main.cpp so that tests can drive each step.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "studio/folders.h"
#include "studio/studio.h"

namespace desktop {

// The online service's base address, a setting of the build; empty: no online service, and the
// local account service answers sign-in.
std::string onlineAddress();

// The service over the folders; only a non-empty online address brings the online accounts
// (otherwise the local account service answers sign-in).
std::unique_ptr<studio::Studio> startService(const studio::Folders& folders, const std::string& online);

// The data and cache folders. A folder that cannot be made is replaced by the same folder under
// the fallback base ($TMPDIR, else /tmp), with a log line, so the program still starts.
studio::Folders usableFolders(studio::Folders wanted);

// Whether a text is a link of the program's own scheme ("tessavine://…", the scheme in any letter
// case). "tessavine://" alone counts.
bool isLink(std::string_view text);

// The links among the arguments after the program's own path, in their order.
std::vector<std::string> linksIn(int argc, char** argv);

// Whether the program was started at sign-in: an argument after the program's own path is exactly
// "--background" (letter case counts).
bool startedInBackground(int argc, char** argv);

// What the command line asks of a start: the links to take, in their order, and whether it is the
// start at sign-in.
struct Arguments {
  std::vector<std::string> links;
  bool background = false;
};

// The options the program has; every other argument that is not a link is refused.
inline constexpr std::string_view kOptions[] = {"--background"};

// The arguments after the program's own path. One that is neither a link nor one of kOptions
// (exactly, letter case counts) is refused with the sentence to print: "tessavine: unknown option
// <it>" for one that starts with "-", else "tessavine: unknown argument <it>". The first refused
// one is named.
core::Result<Arguments> readArguments(int argc, char** argv);

// The exit status of a start whose arguments were refused.
inline constexpr int kRefusedArguments = 2;

// Process-wide shell state.
// Sets the quitting flag and wakes whatever runs the event loop. Without a shell, setting the
// flag and waking the service loop is all it does.
void closeNow();
bool quitting();
// Blocks until the quitting flag is set.
void waitUntilQuitting();
// What `closeNow` wakes besides the service loop (the window's event loop); set before the loop
// runs, cleared after it ends. It may be called from any thread.
void setQuitWaker(std::function<void()> wake);

// Whether a close of the window is held back so that the page can ask the user first. A close the
// interface ordered, or any close while quitting, goes through; so does a second close less than
// 4 s after an ask. Otherwise the close is held back and `ask` tells the page.
class CloseGuard {
 public:
  explicit CloseGuard(std::function<void()> ask) : ask_(std::move(ask)) {}
  bool beforeClose(std::chrono::system_clock::time_point now = std::chrono::system_clock::now());
  void orderByInterface() { interfaceOrdered_.store(true); }
  void clearOrder() { interfaceOrdered_.store(false); }

 private:
  std::function<void()> ask_;
  // Both are touched from the close route's own task as well as the window's thread.
  std::atomic<bool> interfaceOrdered_{false};
  std::atomic<int64_t> lastAskMs_{0};
};

// The shutdown action: its work runs at most once however often it is called; a second call
// returns once the first has finished.
class ShutdownAction {
 public:
  explicit ShutdownAction(std::function<void()> work) : work_(std::move(work)) {}
  void operator()() { std::call_once(once_, work_); }

 private:
  std::function<void()> work_;
  std::once_flag once_;
};

// The shutdown action's work: the open album saved; a failure is logged, the exit goes on.
void saveBeforeExit(studio::Studio& s);

// SIGINT and SIGTERM for the whole process, taken by a thread of its own that runs `onStop` with
// the signal's number, once, for the first stop that comes. The signals are blocked in the thread
// that makes the watch and so in every thread started from it afterwards. Threads that libraries
// started before `main` keep them open and may end at any time: a stop that lands in one of them
// is handed to the watch, and one that no thread takes waits for the watch. While the watch
// lives nothing else may take these signals. Its end gives the process back the mask and the
// handlers it had (a stop that came after the first is dropped: the program is stopping).
class StopWatch {
 public:
  explicit StopWatch(std::function<void(int)> onStop);
  ~StopWatch();
  StopWatch(const StopWatch&) = delete;
  StopWatch& operator=(const StopWatch&) = delete;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The name a stop signal is known by ("SIGTERM").
std::string signalName(int sig);

// One program per data folder: an exclusive lock on kRunningLock in the folder, held while the
// object lives. `held` is false when another process holds it; `problem` is set when the lock
// could not be tried at all (the folder is not writable, say).
inline constexpr const char* kRunningLock = "running.lock";
class FolderLock {
 public:
  static FolderLock take(const std::string& folder);
  FolderLock(FolderLock&& o) noexcept;
  FolderLock& operator=(FolderLock&&) = delete;
  ~FolderLock();
  bool held() const { return fd_ >= 0; }
  bool takenElsewhere() const { return elsewhere_; }
  const std::string& problem() const { return problem_; }

 private:
  FolderLock() = default;
  int fd_ = -1;
  bool elsewhere_ = false;
  std::string problem_;
};

// What a second start says when another process already runs on the same data folder.
inline constexpr const char* kAlreadyRunning = "Tessavine is already running for this user.";

class Shell;

// The event loop: the window's when there is a shell, else a wait; it ends on a quit from the
// window, the tray, the close test or a stop signal. Then the shutdown action runs. Answers the
// program's exit status.
int loopUntilQuit(Shell* shell, studio::Studio& s, ShutdownAction& shutdown);

// TESSAVINE_CLOSE_TEST: when set, quits the program 5 s after start (through `closeNow`), with a
// log line naming the value. `after` is settable for tests.
void closeTest(std::chrono::milliseconds after = std::chrono::seconds(5));

// The whole program: start-up in its order, the event loop, and the exit status. `started`, when
// given, runs once the service and its browser door are up, before the window and the event loop:
// a test program works the service through it as the window would.
int run(int argc, char** argv, const std::function<void(studio::Studio&)>& started = {});

}  // namespace desktop

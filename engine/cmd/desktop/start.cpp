#include "desktop/start.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "core/format.h"
#include "core/log.h"
#include "core/thread.h"
#include "crashreport/crashreport.h"
#include "desktop/crash_steps.h"
#include "desktop/selftest.h"
#include "desktop/shell.h"
#include "desktop/start_testing.h"
#include "safego/safego.h"
#include "studio/proofserver.h"
#include "studio/studio.h"

#ifndef TV_ONLINE_ADDRESS
#define TV_ONLINE_ADDRESS ""
#endif

namespace desktop {
namespace {

namespace fs = std::filesystem;

std::atomic<bool> quittingFlag{false};
std::mutex quitMu;
std::condition_variable quitCv;
std::function<void()> quitWaker;  // guarded by quitMu

// Carries a stop that landed in a thread with the signals open to the watch. Made once and
// never closed, so that a handler running late never writes into a descriptor that has since
// become another file.
int stopPipe[2] = {-1, -1};
std::once_flag stopPipeMade;

// A stop signal's handler: only what is safe inside one.
void noteStop(int sig) {
  int saved = errno;
  unsigned char b = static_cast<unsigned char>(sig);
  [[maybe_unused]] ssize_t n = ::write(stopPipe[1], &b, 1);
  errno = saved;
}

constexpr int kStops[] = {SIGINT, SIGTERM};

sigset_t stopSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kStops) sigaddset(&set, sig);
  return set;
}

// Reads whatever waits on a descriptor that does not block.
void drain(int fd) {
  if (fd < 0) return;
  char buf[256];
  while (::read(fd, buf, sizeof buf) > 0) {
  }
}

// Makes a folder and its missing parents private to the user; folders that exist keep their mode.
core::Status makeFolder(const std::string& path) {
  std::error_code ec;
  fs::path p(path);
  std::vector<fs::path> missing;
  for (fs::path at = p; !at.empty() && !fs::exists(at, ec); at = at.parent_path()) {
    missing.push_back(at);
    if (at == at.parent_path()) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST) {
      return core::fail(core::errorf("making {}: {}", core::quote(it->string()), std::strerror(errno)));
    }
  }
  if (!fs::is_directory(p, ec)) return core::fail(core::errorf("{} is not a folder", core::quote(path)));
  return {};
}

std::string fallbackBase() {
  const char* tmp = std::getenv("TMPDIR");
  return (tmp != nullptr && *tmp != '\0') ? tmp : "/tmp";
}

// The folder as it would be under the fallback base: the same last two names (Tessavine/<leaf>).
std::string underFallback(const std::string& path) {
  fs::path p(path);
  return (fs::path(fallbackBase()) / p.parent_path().filename() / p.filename()).string();
}

std::string usable(const std::string& wanted, const char* what) {
  auto made = makeFolder(wanted);
  if (made) return wanted;
  std::string instead = underFallback(wanted);
  core::logf("the {} folder can't be used ({}); using {} instead", what, made.error().message(), instead);
  if (auto again = makeFolder(instead); !again) {
    core::logf("the {} folder can't be made either: {}", what, again.error().message());
  }
  return instead;
}

}  // namespace

std::string onlineAddress() { return TV_ONLINE_ADDRESS; }

bool isLink(std::string_view text) {
  constexpr std::string_view scheme = "tessavine://";
  if (text.size() < scheme.size()) return false;
  for (size_t i = 0; i < scheme.size(); i++) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != scheme[i]) return false;
  }
  return true;
}

std::vector<std::string> linksIn(int argc, char** argv) {
  std::vector<std::string> links;
  for (int i = 1; i < argc; i++) {
    if (isLink(argv[i])) links.emplace_back(argv[i]);
  }
  return links;
}

bool startedInBackground(int argc, char** argv) {
  for (int i = 1; i < argc; i++) {
    if (std::string_view(argv[i]) == "--background") return true;
  }
  return false;
}

core::Result<Arguments> readArguments(int argc, char** argv) {
  for (int i = 1; i < argc; i++) {
    const std::string_view arg = argv[i];
    if (isLink(arg) || std::find(std::begin(kOptions), std::end(kOptions), arg) != std::end(kOptions)) continue;
    return core::fail(core::errorf("tessavine: unknown {} {}", arg.starts_with("-") ? "option" : "argument", arg));
  }
  return Arguments{linksIn(argc, argv), startedInBackground(argc, argv)};
}

std::unique_ptr<studio::Studio> startService(const studio::Folders& folders, const std::string& online) {
  std::unique_ptr<studio::Studio> s = studio::New(folders.cacheRoot, folders.data);
  if (!online.empty()) s->UseOnlineAccounts(online);
  return s;
}

studio::Folders usableFolders(studio::Folders wanted) {
  studio::Folders f;
  f.cacheRoot = usable(wanted.cacheRoot, "cache");
  f.data = usable(wanted.data, "data");
  return f;
}

void closeNow() {
  std::function<void()> wake;
  {
    std::lock_guard lock(quitMu);
    quittingFlag.store(true);
    wake = quitWaker;
  }
  quitCv.notify_all();
  if (wake) wake();
}

void setQuitWaker(std::function<void()> wake) {
  std::lock_guard lock(quitMu);
  quitWaker = std::move(wake);
}

bool CloseGuard::beforeClose(std::chrono::system_clock::time_point now) {
  if (quitting() || interfaceOrdered_.load()) return false;
  int64_t nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  if (nowMs - lastAskMs_.load() < 4000) return false;
  lastAskMs_.store(nowMs);
  if (ask_) ask_();
  return true;
}

bool quitting() { return quittingFlag.load(); }

void clearQuittingForTests() { quittingFlag.store(false); }

void waitUntilQuitting() {
  std::unique_lock lock(quitMu);
  quitCv.wait(lock, [] { return quittingFlag.load(); });
}

void closeTest(std::chrono::milliseconds after) {
  const char* v = std::getenv("TESSAVINE_CLOSE_TEST");
  if (v == nullptr || *v == '\0') return;
  std::string label = v;
  safego::Go("close test", [label, after] {
    std::this_thread::sleep_for(after);
    core::logf("close test ({}): closing", label);
    closeNow();
  });
}

struct StopWatch::State {
  std::function<void(int)> onStop;
  sigset_t oldMask{};
  struct sigaction oldActions[std::size(kStops)]{};
  int signals = -1;  // the stops that no thread took
  int end = -1;      // tells the thread to end without a stop
  core::Thread thread;

  void watch() {
    for (;;) {
      pollfd fds[3] = {{signals, POLLIN, 0}, {stopPipe[0], POLLIN, 0}, {end, POLLIN, 0}};
      if (::poll(fds, 3, -1) < 0) {
        if (errno == EINTR) continue;
        core::logf("stop signals can't be watched any longer: {}", std::strerror(errno));
        return;
      }
      int sig = 0;
      if ((fds[0].revents & POLLIN) != 0) {
        signalfd_siginfo info{};
        if (::read(signals, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) sig = static_cast<int>(info.ssi_signo);
      } else if ((fds[1].revents & POLLIN) != 0) {
        unsigned char b = 0;
        if (::read(stopPipe[0], &b, 1) == 1) sig = b;
      } else if (fds[2].revents != 0) {
        return;
      }
      if (sig != 0) {
        onStop(sig);
        return;
      }
    }
  }
};

StopWatch::StopWatch(std::function<void(int)> onStop) : state_(std::make_unique<State>()) {
  state_->onStop = std::move(onStop);
  std::call_once(stopPipeMade, [] {
    if (::pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) core::logf("stop signals can't be passed on: {}", std::strerror(errno));
  });
  sigset_t stops = stopSet();
  // Blocked before the thread starts, so that it and every thread started from here on leave the
  // stops to the watch.
  pthread_sigmask(SIG_BLOCK, &stops, &state_->oldMask);
  state_->signals = ::signalfd(-1, &stops, SFD_CLOEXEC | SFD_NONBLOCK);
  if (state_->signals < 0) core::logf("stop signals can't be watched: {}", std::strerror(errno));
  state_->end = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  struct sigaction onStopSignal {};
  onStopSignal.sa_handler = noteStop;
  // The thread a stop lands in is a library's: what it was waiting for goes on.
  onStopSignal.sa_flags = SA_RESTART;
  sigemptyset(&onStopSignal.sa_mask);
  for (size_t i = 0; i < std::size(kStops); i++) sigaction(kStops[i], &onStopSignal, &state_->oldActions[i]);
  state_->thread = core::Thread([st = state_.get()] { st->watch(); });
}

StopWatch::~StopWatch() {
  uint64_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(state_->end, &one, sizeof one);
  if (state_->thread.joinable()) state_->thread.join();
  for (size_t i = 0; i < std::size(kStops); i++) sigaction(kStops[i], &state_->oldActions[i], nullptr);
  // Stops that came after the first belong to this watch, not to whatever the process does next.
  drain(state_->signals);
  drain(stopPipe[0]);
  pthread_sigmask(SIG_SETMASK, &state_->oldMask, nullptr);
  if (state_->signals >= 0) ::close(state_->signals);
  if (state_->end >= 0) ::close(state_->end);
}

std::string signalName(int sig) {
  if (const char* abbrev = ::sigabbrev_np(sig)) return std::string("SIG") + abbrev;
  return "signal " + std::to_string(sig);
}

FolderLock FolderLock::take(const std::string& folder) {
  FolderLock lock;
  std::string path = (fs::path(folder) / kRunningLock).string();
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    lock.problem_ = fmt::format("opening {}: {}", core::quote(path), std::strerror(errno));
    return lock;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) {
      lock.elsewhere_ = true;
    } else {
      lock.problem_ = fmt::format("locking {}: {}", core::quote(path), std::strerror(err));
    }
    return lock;
  }
  lock.fd_ = fd;
  return lock;
}

FolderLock::FolderLock(FolderLock&& o) noexcept : fd_(o.fd_), elsewhere_(o.elsewhere_), problem_(std::move(o.problem_)) {
  o.fd_ = -1;
}

FolderLock::~FolderLock() {
  if (fd_ >= 0) ::close(fd_);
}

void saveBeforeExit(studio::Studio& s) {
  if (auto saved = s.autosaveNow(); !saved) core::logf("the open album couldn't be saved: {}", saved.error().message());
  // A version that came down goes in as the program quits, without reopening it.
  s.InstallUpdateOnClose();
}

int loopUntilQuit(Shell* shell, studio::Studio& s, ShutdownAction& shutdown) {
  // Without a window the service runs until it is told to stop.
  if (shell != nullptr) {
    runShell(*shell, s);
  } else {
    waitUntilQuitting();
  }
  shutdown();
  return 0;
}

int run(int argc, char** argv, const std::function<void(studio::Studio&)>& started) {
  // 1. The self-test, when asked for, ends the process here: before the display, so that a
  // program already running on it cannot take the start over and leave the test unrun.
  selfTest();

  // A word the program does not know is most likely a mistyped option: refused before it could be
  // handed to a running program as a start without arguments, or reach the folders or a display.
  auto arguments = readArguments(argc, argv);
  if (!arguments) {
    std::fprintf(stderr, "%s\n", arguments.error().message().c_str());
    return kRefusedArguments;
  }

  // Ctrl-C and SIGTERM end the program as the tray's quit does, at any moment and with or without
  // a display. The watch comes before any thread of ours, so that every one of them leaves the
  // stops to it.
  StopWatch stops([](int sig) {
    if (!quitting()) core::logf("stopping on {}", signalName(sig));
    closeNow();
  });

  // Read before the display opens, which may rearrange the list.
  const std::vector<std::string>& links = arguments->links;
  const bool background = arguments->background;

  // With a display the program is one application on the session bus: a second start only hands
  // the first its links, or asks it to show its window. Without one the service runs alone.
  std::shared_ptr<Shell> shell = openShell(argc, argv);
  if (shell && passedToRunning(*shell, links)) return 0;

  // 2. The standard log already writes every line to standard error and to the log tail.
  // 3. The data and cache folders.
  studio::Folders folders = usableFolders(studio::DefaultFolders());
  // One program per data folder: two would each keep the accounts in memory and save the same
  // album over each other. A second start that could not hand over to the first above stops here,
  // before it reads or writes anything in the folder.
  FolderLock running = FolderLock::take(folders.data);
  if (running.takenElsewhere()) {
    std::fprintf(stderr, "%s\n", kAlreadyRunning);
    return 1;
  }
  if (!running.held()) core::logf("the data folder can't be locked, so a second start could use it too: {}", running.problem());
  // 4. Crash reports: this run's log, and the reports of earlier runs offered and sent.
  reportCrashes(folders.data);
  // 5. The service.
  // 6. The online accounts, only when the build names an online service.
  std::unique_ptr<studio::Studio> s = startService(folders, onlineAddress());
  // 7. The shutdown action.
  ShutdownAction shutdown([&s] { saveBeforeExit(*s); });
  // 8. The browser door.
  std::unique_ptr<studio::ProofServer> door;
  if (auto started = studio::ProofServer::Start(*s); started) {
    door = std::move(*started);
    s->browserAddress = door->address();
    // The door never serves "/": the address logged is the page it does serve.
    core::logf("the proof page is served to this computer's browser at {}/proof.html", s->browserAddress);
  } else {
    core::logf("the proof page won't open in the browser: {}", started.error().message());
  }
  if (started) started(*s);
  // 9. The start's links go to the service (read above, before the display took its arguments).
  for (const std::string& link : links) s->selectionWait.ReceiveLink(link);
  // 10. The background flag, read above.
  // 11–20. The window state, the application's events, the network watch, the tray, start at
  // sign-in, the window unless in the background, and the service's shell callbacks.
  // 13. Logs of earlier runs that hold no crash go before the window opens.
  crashreport::Tidy();
  if (shell) {
    watchWindowFailures();
    ShellStart start;
    start.background = background;
    start.iconFolder = (fs::path(folders.cacheRoot).parent_path() / "icon").string();
    startShell(*shell, *s, start);
  }
  // 21. Updates: the running version from the build record; an install on request quits as the
  // tray does.
  s->EnableUpdates(productVersion(), closeNow);
  // 22. The close test.
  closeTest();

  // 23. The event loop, until a quit from the window, the tray, the close test or a stop signal;
  // then the shutdown action.
  int status = loopUntilQuit(shell.get(), *s, shutdown);
  if (door) door->stop();
  return status;
}

}  // namespace desktop

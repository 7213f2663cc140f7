#include "desktop/start.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#include <sys/stat.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "core/format.h"
#include "core/log.h"
#include "desktop/shell.h"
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

int stopPipe[2] = {-1, -1};
// A stop signal's handler: only what is safe inside one.
void noteStop(int sig) {
  int saved = errno;
  unsigned char b = static_cast<unsigned char>(sig);
  [[maybe_unused]] ssize_t n = ::write(stopPipe[1], &b, 1);
  errno = saved;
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

void saveBeforeExit(studio::Studio& s) {
  if (auto saved = s.autosaveNow(); !saved) core::logf("the open album couldn't be saved: {}", saved.error().message());
  // Installing a downloaded update comes with the updates.
}

int loopUntilQuit(Shell* shell, studio::Studio& s, ShutdownAction& shutdown) {
  // Without a window the service runs until it is told to stop.
  std::thread signals([] {
    unsigned char sig = 0;
    ssize_t n = 0;
    do {
      n = ::read(stopPipe[0], &sig, 1);
    } while (n < 0 && errno == EINTR);
    if (n != 1 || sig == 0) return;  // the run ended without a stop
    if (!quitting()) core::logf("stopping on signal {}", int{sig});
    closeNow();
  });
  if (shell != nullptr) {
    runShell(*shell, s);
  } else {
    waitUntilQuitting();
  }
  shutdown();
  // The signal thread may still wait when the run ended without a signal: wake it with none.
  if (signals.joinable()) {
    noteStop(0);
    signals.join();
  }
  return 0;
}

int run(int argc, char** argv) {
  // Threads started below inherit a mask that keeps stops from the terminal or the session away
  // from them. Threads the window's libraries start before `main` do not, so a stop may land in
  // any thread: its handler only writes the signal's number to a pipe that one thread of ours
  // reads.
  if (::pipe2(stopPipe, O_CLOEXEC) != 0) core::logf("stop signals can't be watched: {}", std::strerror(errno));
  struct sigaction onStop {};
  onStop.sa_handler = noteStop;
  sigemptyset(&onStop.sa_mask);
  sigset_t stops;
  sigemptyset(&stops);
  for (int sig : {SIGINT, SIGTERM}) {
    sigaction(sig, &onStop, nullptr);
    sigaddset(&stops, sig);
  }
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);

  // The display's own arguments are taken out of the list when it opens: read ours first.
  std::vector<std::string> links = linksIn(argc, argv);
  bool background = startedInBackground(argc, argv);

  // With a display the program is one application on the session bus: a second start only hands
  // the first its links, or asks it to show its window. Without one the service runs alone.
  std::shared_ptr<Shell> shell = openShell(argc, argv);
  if (shell && passedToRunning(*shell, links)) return 0;

  // 1. The self-test: comes with its own issue.
  // 2. The standard log already writes every line to standard error and to the log tail.
  // 3. The data and cache folders.
  studio::Folders folders = usableFolders(studio::DefaultFolders());
  // 4. Crash reports: come with their own issue.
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
    core::logf("the proof page is served to this computer's browser at {}", s->browserAddress);
  } else {
    core::logf("the proof page won't open in the browser: {}", started.error().message());
  }
  // 9. Handing the start's links to the service (ReceiveLink) comes with the links of the
  // program's scheme; they are read above.
  // 10. The background flag, read above.
  // 11–20. The window state, the application's events, the network watch, the tray, start at
  // sign-in, the window unless in the background, and the service's shell callbacks.
  if (shell) {
    ShellStart start;
    start.background = background;
    start.iconFolder = (fs::path(folders.cacheRoot).parent_path() / "icon").string();
    startShell(*shell, *s, start);
  }
  // 21. Updates come with their own issue.
  // 22. The close test.
  closeTest();

  // 23. The event loop, until a quit from the window, the tray, the close test or a stop signal;
  // then the shutdown action.
  int status = loopUntilQuit(shell.get(), *s, shutdown);
  if (door) door->stop();
  return status;
}

}  // namespace desktop

// Installing a ready version: the running tree found and tested, the archive checked again and
// unpacked, and the swap handed to a script that outlives this process.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "atomicfile/atomicfile.h"
#include "core/log.h"
#include "core/text.h"
#include "core/thread.h"
#include "safego/safego.h"
#include "updates/updater.h"

extern char** environ;

namespace updates {
namespace fs = std::filesystem;

namespace {

// Waits for the program to end, moves the old tree aside and the new one in (putting the old one
// back when the second move fails), notes a failed move for the next run and reopens the tree
// when asked.
constexpr std::string_view kSwapScript = R"sh(pid="$1"; app="$2"; new="$3"; how="$4"; problem="$5"
while kill -0 "$pid" 2>/dev/null; do sleep 0.3; done
old="$app.updating"
rm -rf -- "$old" 2>/dev/null
err=""
if err=$(mv -- "$app" "$old" 2>&1); then
  if ! err=$(mv -- "$new" "$app" 2>&1); then
    mv -- "$old" "$app" 2>/dev/null
  fi
fi
if [ -n "$err" ]; then
  printf '%s\n' "$err" > "$problem"
else
  rm -rf -- "$old"
fi
if [ "$how" = "reopen" ]; then
  "$app/bin/tessavine" </dev/null >/dev/null 2>&1 &
fi
)sh";

const char* kInstalledMarker = "share/tessavine/self-contained";

core::Status startSwap(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  // A session of its own, so that it outlives the program and its terminal.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  for (int fd : {0, 1, 2}) posix_spawn_file_actions_addopen(&files, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, "/bin/sh", &files, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return core::fail(core::os_error("start", "/bin/sh", rc));
  // Reaped whenever it ends, should this process still run then.
  core::Thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
  return {};
}

std::optional<std::string> readText(const std::string& path) { return atomicfile::ReadWhole(path); }

}  // namespace

std::string_view swapScript() { return kSwapScript; }

core::Result<std::string> runningApp(const std::string& exe) {
  std::error_code ec;
  fs::path p = fs::canonical(exe, ec);
  if (ec) {
    if (exe == "/proc/self/exe") return core::fail(core::os_error("readlink", exe, ec.value()));
    p = fs::absolute(exe, ec);
  }
  fs::path app = p.parent_path().parent_path();
  if (p.parent_path().filename() != "bin" || !fs::is_regular_file(app / kInstalledMarker, ec)) {
    return core::fail(kNotFromApp);
  }
  return app.string();
}

std::string realApp(const std::string& app) { return app; }

core::Status canReplace(const std::string& app) {
  const std::string parent = fs::path(app).parent_path().string();
  struct stat st {};
  if (::lstat(app.c_str(), &st) != 0 || st.st_uid != ::geteuid()) {
    core::logf("update: {} can't take the new version: {}", parent, "the program's folder isn't the user's own");
    return core::fail(kCantReplace);
  }
  std::string probe = (fs::path(parent) / ".tessavine-update-XXXXXX").string();
  int fd = ::mkstemp(probe.data());
  if (fd < 0) {
    core::logf("update: {} can't take the new version: {}", parent, core::errno_text(errno));
    return core::fail(kCantReplace);
  }
  ::close(fd);
  if (::unlink(probe.c_str()) != 0) return core::fail(core::os_error("remove", probe, errno));
  return {};
}

core::Status canUpdateItself(const std::string& exe) {
  auto app = runningApp(exe);
  if (!app) return core::fail(app.error());
  return canReplace(realApp(*app));
}

core::Status installUpdate(const std::string& archive, bool reopen, const std::string& exe) {
  auto app = runningApp(exe);
  if (!app) return core::fail(app.error());
  std::string real = realApp(*app);
  if (real != *app) core::logf("update: running from a copy; the new version goes where the app really is, {}", real);
  if (auto ok = canReplace(real); !ok) return ok;
  const fs::path beside = fs::path(archive).parent_path();
  auto tree = UnpackApp(archive, (beside / "unpacked").string());
  if (!tree) return core::fail(tree.error());
  core::logf("update: {} goes in once Tessavine has closed", *tree);
  return startSwap({"/bin/sh", "-c", std::string(kSwapScript), "tessavine-update", std::to_string(::getpid()), real,
                    *tree, reopen ? "reopen" : "stay closed", (beside / "install-problem.txt").string()});
}

bool updater::canInstallNow() const {
  std::lock_guard lock(mu_);
  return !ready_.empty() && quit_;
}

core::Status updater::install(const std::string& archive, bool reopen) {
  Release r;
  std::string kind;
  {
    std::lock_guard lock(mu_);
    r = readyRelease_;
    kind = readyKind_;
  }
  core::Status checked = kind.empty() ? core::Status{} : CheckFile(archive, kind, r);
  core::Status put = checked ? installer(archive, reopen) : checked;
  // An archive refused for what it holds would only fail the same way at every quit: gone from
  // disk and no longer ready, it is fetched anew at the next check. The tree, the disk or the
  // process failing keeps it for the next try.
  if (!put && refusedForWhatItHolds(put.error())) {
    std::error_code ec;
    fs::remove(archive, ec);
    std::lock_guard lock(mu_);
    if (ready_ == archive) {
      ready_.clear();
      readyRelease_ = Release{};
      readyKind_.clear();
    }
  }
  return put;
}

core::Error updater::installFailed(const core::Error& e) {
  // The next run didn't come by an update.
  std::error_code ec;
  fs::remove(fs::path(ties_.data) / "updated-from.txt", ec);
  std::string message = "The new version couldn't be installed: " + e.message();
  core::logf("update: {}", message);
  set([&](updateStatus& s) {
    s.state = "failed";
    s.message = message;
  });
  return core::Error(message, e);
}

core::Status updater::installNow() {
  std::string archive;
  std::function<void()> quit;
  {
    std::lock_guard lock(mu_);
    archive = ready_;
    quit = quit_;
  }
  if (archive.empty() || !quit) return core::fail(kNothingReady);
  core::logf("update: putting in {}", fs::path(archive).filename().string());
  noteUpdating();
  if (auto put = install(archive, true); !put) return core::fail(installFailed(put.error()));
  set([](updateStatus& s) { s.state = "installing"; });
  safego::Go("update quit", [quit] {
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    quit();
  });
  return {};
}

void updater::InstallUpdateOnClose() {
  std::string archive;
  bool installing = false;
  {
    std::lock_guard lock(mu_);
    archive = ready_;
    installing = status_.state == "installing";
  }
  if (archive.empty() || installing) return;
  noteUpdating();
  // The program quits whatever happens; the log says why a version didn't go in.
  if (auto put = install(archive, false); !put) (void)installFailed(put.error());
}

void updater::noteUpdating() {
  // Without the note the next run just doesn't say it was updated.
  (void)atomicfile::Write((fs::path(ties_.data) / "updated-from.txt").string(), version(), 0600, 0700);
}

bool updater::cameByUpdate(const std::string& running) {
  const std::string path = (fs::path(ties_.data) / "updated-from.txt").string();
  auto text = readText(path);
  if (!text) return false;
  std::error_code ec;
  fs::remove(path, ec);
  return core::trim_space(*text) != running;
}

std::string updater::lastInstallProblem() {
  const std::string path = (fs::path(folder()) / "install-problem.txt").string();
  auto text = readText(path);
  if (!text) return "";
  std::error_code ec;
  fs::remove(path, ec);
  core::logf("update: the last new version didn't go in: {}", core::trim_space(*text));
  return kLastProblem;
}

}  // namespace updates

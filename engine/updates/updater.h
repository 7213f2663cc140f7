#pragma once
// The application update as the service keeps it: the "updates" loop that asks the online service
// for the current Linux release and downloads a newer one into data/updates, the status the web
// interface reads, the release notes kept in whats-new.json, and installing a ready version
// through a swap script that waits for this process to end. One `updater` per process; the
// service hands it what it needs through `Ties` and keeps the routes itself.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/json.h"
#include "core/timeval.h"
#include "online/caller.h"
#include "online/online.h"
#include "updates/updates.h"

namespace updates {

// The answer of every update route.
struct updateStatus {
  std::string version;  // the running version; empty: updates were never enabled
  std::string mode;     // "" (Ask me) or "auto", from app.json at each answer
  std::string latest;
  std::string state;
  int64_t done = 0;
  int64_t total = 0;
  std::string message;
  core::Time checkedAt;
  core::Time foundAt;
  std::vector<std::string> notes;
  std::vector<std::string> ownNotes;
  bool updated = false;
};
core::json::Value toJSON(const updateStatus& s);

// Texts of the update.
inline constexpr const char* kNotFromApp =
    "Tessavine isn't running from its app, so it can't update itself. Get the new version from the Tessavine website";
inline constexpr const char* kCantReplace =
    "Tessavine can't update itself where it is. Quit Tessavine, move its folder to one you can write to, and open it "
    "from there";
inline constexpr const char* kLastProblem =
    "Last time this computer didn't let it in. Try again, or get it from the Tessavine website.";
inline constexpr const char* kNothingReady = "No new version is available yet.";

// What app.json tells the update.
struct appView {
  std::string token;
  std::string mode;
};

// What the updater is handed by the service that owns it.
struct Ties {
  std::string data;  // the data folder
  // The online calls as the service makes them now (base address empty: no online service).
  std::function<online::Caller()> online;
  // The client of the download: HTTP/1.1, no overall limit, ended by a stall; pinned.
  std::function<online::Client()> releaseClient;
  std::function<appView()> app;
};

// The client the downloads go through, pinned to the online service's host.
online::Client releaseClient(const std::string& host);

// The install tree this program runs from: two folders above /proc/self/exe's target, holding
// the marker share/tessavine/self-contained.
core::Result<std::string> runningApp(const std::string& exe = "/proc/self/exe");
// Where the tree really is (the same on Linux).
std::string realApp(const std::string& app);
// Whether the tree is the user's own and its folder takes a new one.
core::Status canReplace(const std::string& app);
// Whether the running program is a tree that can put a new version in its own place: the
// refusal of runningApp or canReplace otherwise.
core::Status canUpdateItself(const std::string& exe = "/proc/self/exe");
// Puts the archive's tree in place of the running one once this process has ended (reopening
// it when asked): checks, unpacks and starts the swap script in a session of its own.
core::Status installUpdate(const std::string& archive, bool reopen, const std::string& exe = "/proc/self/exe");
// The swap script's text; its arguments are the process to wait for, the tree, the new tree,
// "reopen" or "stay closed" and the problem file.
std::string_view swapScript();

class updater {
 public:
  updater() = default;
  // Ends the loop's waits and any download, and waits for the turn under way.
  ~updater();
  updater(const updater&) = delete;
  updater& operator=(const updater&) = delete;

  void tie(Ties ties);

  // ---- the status ----
  updateStatus now() const;
  void set(const std::function<void(updateStatus&)>& change);
  // The running version; empty before EnableUpdates.
  std::string version() const;
  // The status as the web interface reads it: the mode from app.json, "off" without a version,
  // the last install problem while a version is ready.
  updateStatus updateNow();

  // ---- the loop ----
  // Notes the running version and the quit callback and starts the "updates" loop, once; an
  // empty version does nothing.
  void EnableUpdates(std::string version, std::function<void()> quit);
  // Wakes the loop without waiting; nothing before it runs.
  void wake();
  // One check; true when it went through (nothing newer, or a newer version ready).
  bool lookForUpdate();
  bool fetchUpdate(const std::string& token, const Release& r);
  void updateFailed(const core::Error& e);
  // Removes every entry of the updates folder but `keep` and its ".part" file.
  void tidyUpdates(const std::string& keep);
  // The pauses: before the first check, after a check that went through and after one that did not.
  std::chrono::milliseconds firstWait{std::chrono::seconds(20)};
  std::chrono::milliseconds wellPause{std::chrono::hours(2)};
  std::chrono::milliseconds badPause{std::chrono::minutes(10)};
  // How many checks have ended (read by tests).
  int64_t checks() const;

  // ---- release notes (whats-new.json) ----
  std::map<std::string, std::vector<std::string>> savedNotes() const;
  void hearNotes(const Release& r);

  // ---- installing ----
  // The installer: installUpdate unless a test puts another in.
  std::function<core::Status(const std::string& archive, bool reopen)> installer;
  // Asked before a newer version is fetched: canUpdateItself unless a test puts another in. A
  // copy that can't put a version in place fetches none to promise it.
  std::function<core::Status()> replaceable;
  // Whether a version is ready and the program can be quit for it.
  bool canInstallNow() const;
  // Installs the ready version with a restart: notes the running version, checks and installs,
  // sets "installing" and quits 0.7 s later; a failure sets "failed" with
  // "The new version couldn't be installed: …", which is the error given and logged.
  core::Status installNow();
  // On quitting: installs a ready version without reopening, unless one is already going in. A
  // failure is logged and set as installNow's is; the program quits either way.
  void InstallUpdateOnClose();
  // Checks the archive again and installs it. An archive that the check or the installer
  // refuses for what it holds is deleted and no longer ready; a failure of the machine (the
  // file unreadable, the disk full, the tree not replaceable) keeps it for the next try.
  core::Status install(const std::string& archive, bool reopen);
  void noteUpdating();
  bool cameByUpdate(const std::string& running);
  std::string lastInstallProblem();
  // The updates folder.
  std::string folder() const;

 private:
  void found(updateStatus& s, const std::string& version);
  // A failed install, on either road: logged, set as "failed" and given back in its words.
  core::Error installFailed(const core::Error& e);

  Ties ties_;
  mutable std::mutex mu_;
  updateStatus status_;
  std::string ready_;
  Release readyRelease_;
  std::string readyKind_;
  std::string problem_;
  std::function<void()> quit_;
  int64_t checks_ = 0;
  std::once_flag started_;

  struct gate {
    std::mutex mu;
    std::condition_variable cv;
    bool started = false;
    bool woken = false;
    bool closing = false;
    bool busy = false;
  };
  std::shared_ptr<gate> gate_ = std::make_shared<gate>();
  std::stop_source stop_;
  // Waits for a wake or the pause; false when the updater closes.
  bool waitForWake(std::chrono::milliseconds pause, bool wakes);
};

}  // namespace updates

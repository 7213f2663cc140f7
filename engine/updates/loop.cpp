// The "updates" loop, its checks and downloads, the status and the release notes.
#include <sys/stat.h>

#include <filesystem>

#include "atomicfile/atomicfile.h"
#include "certpin/certpin.h"
#include "core/cleanup.h"
#include "core/log.h"
#include "core/text.h"
#include "safego/safego.h"
#include "updates/updater.h"

namespace updates {
namespace fs = std::filesystem;

// A background loop waits out a pause or a call to wake(), asks the service for its latest release
// and fetches a newer one until ready_ names its archive, which the install side later reads.
// EnableUpdates starts that loop, so tie() must come first. Two locks divide the state: mu_ guards
// the status and the ready archive with its release, while gate_->mu guards the flags that start,
// wake and end the loop. Failures become a state and a message in the status, and updateNow lays
// last-minute corrections over a copy of it.
core::json::Value toJSON(const updateStatus& s) {
  core::json::Value v = core::json::Value::object();
  v["version"] = s.version;
  v["mode"] = s.mode;
  // Empty texts, zero times and a false flag are left out, so a reader must take a missing member
  // as unset.
  if (!s.latest.empty()) v["latest"] = s.latest;
  v["state"] = s.state;
  v["done"] = s.done;
  v["total"] = s.total;
  if (!s.message.empty()) v["message"] = s.message;
  if (!s.checkedAt.is_zero()) v["checkedAt"] = core::format_rfc3339(s.checkedAt);
  if (!s.foundAt.is_zero()) v["foundAt"] = core::format_rfc3339(s.foundAt);
  if (!s.notes.empty()) v["notes"] = s.notes;
  if (!s.ownNotes.empty()) v["ownNotes"] = s.ownNotes;
  if (s.updated) v["updated"] = true;
  return v;
}

online::Client releaseClient(const std::string& host) {
  online::Client c;
  c.transport = certpin::Transport(host, nullptr);
  c.limit = std::chrono::milliseconds(0);
  c.stall = std::chrono::seconds(60);
  c.http1 = true;
  return c;
}

// The stop goes out first because a running download holds its token; otherwise the wait for busy
// could last as long as the transfer. The loop uses this object's members, so they may not go
// before busy is false. A loop that hasn't begun yet sees closing and leaves without touching
// them.
updater::~updater() {
  stop_.request_stop();
  std::unique_lock lock(gate_->mu);
  gate_->closing = true;
  gate_->cv.notify_all();
  gate_->cv.wait(lock, [&] { return !gate_->busy; });
}

void updater::tie(Ties ties) {
  ties_ = std::move(ties);
  // An installer or a replaceable set before tie() is kept; the defaults only fill gaps.
  if (!installer) installer = [](const std::string& archive, bool reopen) { return installUpdate(archive, reopen); };
  if (!replaceable) replaceable = [] { return canUpdateItself(); };
}

updateStatus updater::now() const {
  std::lock_guard lock(mu_);
  return status_;
}

// The change runs with mu_ held, so it should work on the status it is given and not call methods
// that take mu_ themselves.
void updater::set(const std::function<void(updateStatus&)>& change) {
  std::lock_guard lock(mu_);
  change(status_);
}

std::string updater::version() const {
  std::lock_guard lock(mu_);
  return status_.version;
}

int64_t updater::checks() const {
  std::lock_guard lock(mu_);
  return checks_;
}

// installUpdate puts its unpacked tree and install-problem.txt beside the archive, so they land in
// this folder too.
std::string updater::folder() const { return (fs::path(ties_.data) / "updates").string(); }

updateStatus updater::updateNow() {
  updateStatus s;
  std::string problem;
  {
    std::lock_guard lock(mu_);
    s = status_;
    problem = problem_;
  }
  // The tied callbacks run after mu_ is released, and what they change goes into the copy alone;
  // status_ keeps its own state.
  s.mode = ties_.app ? ties_.app().mode : std::string();
  // No check can bring a version without one to compare or a service to ask.
  if (s.version.empty() || (ties_.online && ties_.online().base.empty())) s.state = "off";
  if (!problem.empty() && s.state == "ready") s.message = problem;
  return s;
}

void updater::EnableUpdates(std::string running, std::function<void()> quit) {
  if (running.empty()) return;
  std::vector<std::string> own;
  // These three read files, and the last two also remove theirs, so the answers must be kept in
  // members: asking again would find nothing. They come before the loop starts because its tidying
  // can delete install-problem.txt.
  if (auto saved = savedNotes(); saved.contains(running)) own = saved[running];
  const bool updated = cameByUpdate(running);
  std::string problem = lastInstallProblem();
  {
    std::lock_guard lock(mu_);
    status_.version = running;
    status_.state = "checking";
    status_.ownNotes = std::move(own);
    status_.updated = updated;
    quit_ = std::move(quit);
    problem_ = std::move(problem);
  }
  std::call_once(started_, [this] {
    {
      // Set before the thread exists, so a wake() that arrives while it is starting is remembered.
      std::lock_guard lock(gate_->mu);
      gate_->started = true;
    }
    // The gate is captured by value: a thread that gets going after the updater is gone still has
    // a valid lock and flag to look at.
    safego::Forever("updates", [this, g = gate_] {
      {
        std::lock_guard lock(g->mu);
        if (g->closing) return;
        g->busy = true;
      }
      // Clears busy by whatever way the loop is left; the destructor waits for exactly this.
      core::Cleanup left{[g] {
        std::lock_guard lock(g->mu);
        g->busy = false;
        g->cv.notify_all();
      }};
      if (!waitForWake(firstWait, false)) return;
      for (;;) {
        const bool well = lookForUpdate();
        if (!waitForWake(well ? wellPause : badPause, true)) return;
      }
    });
  });
}

void updater::wake() {
  std::lock_guard lock(gate_->mu);
  if (!gate_->started) return;
  gate_->woken = true;
  gate_->cv.notify_all();
}

// Gives false once the updater is closing. With wakes false, a wake neither shortens the pause nor
// is forgotten: it ends the next wait that heeds wakes at once. Several wakes during one check
// count as a single one.
bool updater::waitForWake(std::chrono::milliseconds pause, bool wakes) {
  std::unique_lock lock(gate_->mu);
  gate_->cv.wait_for(lock, pause, [&] { return gate_->closing || (wakes && gate_->woken); });
  if (wakes) gate_->woken = false;
  return !gate_->closing;
}

bool updater::lookForUpdate() {
  // The page follows a check it asked for until "checkedAt" moves: whatever road this one leaves
  // by, one that can't be made or one that fails unexpectedly included, it has ended.
  bool ended = false;
  // Declared after "ended", so it is destroyed first and can still read it. It counts the check on
  // each way out and stamps the time only where end() hasn't.
  core::Cleanup count{[this, &ended] {
    std::lock_guard lock(mu_);
    if (!ended) status_.checkedAt = core::Time::now();
    ++checks_;
  }};
  const auto end = [&] {
    set([](updateStatus& s) { s.checkedAt = core::Time::now(); });
    ended = true;
  };
  // Nothing to compare a release with: the status reads "off" and nothing is asked.
  if (version().empty()) return false;
  const appView app = ties_.app();
  const online::Caller caller = ties_.online();
  if (app.token.empty() || caller.base.empty()) {
    set([](updateStatus& s) {
      // ready_ is left alone: an archive already fetched can still go in, and a later signed-in
      // check offering the same version names it ready again in fetchUpdate.
      s.state = "signedOut";
      s.message.clear();
    });
    return false;
  }
  set([](updateStatus& s) {
    // A version waiting to be installed stays on show while the next check runs.
    if (s.state == "ready") return;
    s.state = "checking";
    s.message.clear();
  });
  core::json::Value reply;
  auto asked = caller.callOnlineVia(caller.ordinary, "GET", "/v1/app/latest", app.token, nullptr, &reply);
  // Stamped as soon as the answer is in, so the check counts as ended before a download that may
  // take long.
  end();
  if (!asked) {
    updateFailed(asked.error().err);
    return false;
  }
  Release r;
  bool announced = false;
  if (const core::json::Value* member = reply.is_object() ? core::json::find(reply, kPlatform) : nullptr) {
    if (auto read = core::json::read_value(*member, r); !read) {
      updateFailed(core::wrapf(read.error(), "the online service's release can't be read"));
      return false;
    }
    announced = true;
  }
  // Heard before the versions are compared, so the running version's own notes are kept too. The
  // empty Release makes hearNotes return at once.
  hearNotes(announced ? r : Release{});
  if (announced && Newer(r.version, version())) {
    // The version names a file: only its plain dotted form is taken.
    if (r.version != core::trim_space(r.version) || r.version.find('/') != std::string::npos) {
      updateFailed(core::Error("the online service's release can't be read"));
      return false;
    }
    // A version this copy can't put in place is not fetched: the bell would promise an install
    // that fails at every quit.
    if (auto can = replaceable(); !can) {
      updateFailed(can.error());
      return false;
    }
    set([&](updateStatus& s) { s.notes = r.notes; });
    return fetchUpdate(app.token, r);
  }
  {
    // Also reached when the service announces no release for this platform or one that isn't
    // newer; a version that was ready is then dropped.
    std::lock_guard lock(mu_);
    status_.state = "upToDate";
    status_.message.clear();
    status_.latest.clear();
    status_.done = status_.total = 0;
    status_.foundAt = core::Time{};
    status_.notes.clear();
    // The folder is emptied below: an archive named ready would be gone.
    ready_.clear();
    readyRelease_ = Release{};
    readyKind_.clear();
  }
  tidyUpdates("");
  return true;
}

void updater::found(updateStatus& s, const std::string& v) {
  // Call it before s.latest is overwritten. A retry of 0.6.0 keeps its first time; 0.6.1 after it
  // gets a new one.
  if (s.latest != v || s.foundAt.is_zero()) s.foundAt = core::Time::now();
}

bool updater::fetchUpdate(const std::string& token, const Release& r) {
  const std::string dest = (fs::path(folder()) / ("Tessavine-linux-" + r.version + ".tar.gz")).string();
  {
    std::lock_guard lock(mu_);
    // This version is already fetched, so nothing is downloaded, but the status is written again
    // since it may have read "signedOut" meanwhile.
    if (ready_ == dest) {
      status_.state = "ready";
      status_.latest = r.version;
      status_.done = status_.total = r.size;
      return true;
    }
  }
  // Clears out other versions' files but spares what an earlier try left under this name or its
  // ".part".
  tidyUpdates(dest);
  if (::mkdir(folder().c_str(), 0700) != 0 && errno != EEXIST) {
    updateFailed(core::os_error("mkdir", folder(), errno));
    return false;
  }
  set([&](updateStatus& s) {
    found(s, r.version);
    s.state = "downloading";
    s.latest = r.version;
    s.total = r.size;
  });
  Download d;
  d.source = ties_.online().base + "/v1/app/download/" + std::string(kPlatform);
  d.token = token;
  d.destination = dest;
  d.release = r;
  d.platform = std::string(kPlatform);
  d.progress = [this](int64_t done, int64_t total) {
    set([&](updateStatus& s) {
      s.done = done;
      s.total = total;
    });
  };
  if (auto ran = d.Run(stop_.get_token(), ties_.releaseClient()); !ran) {
    updateFailed(ran.error());
    return false;
  }
  // The path, release and kind change under one lock, because install() copies the last two
  // together to check the archive against them.
  std::lock_guard lock(mu_);
  ready_ = dest;
  readyRelease_ = r;
  readyKind_ = std::string(kPlatform);
  status_.state = "ready";
  status_.done = r.size;
  return true;
}

void updater::updateFailed(const core::Error& e) {
  const bool offline = e.is(online::ErrNoInternet) || e.is(ErrCantReach);
  // Being offline says nothing worth keeping; a version thrown away or refused is, since the
  // window only shows the latest word.
  if (!offline) core::logf("update: {}", e.message());
  set([&](updateStatus& s) {
    // A failed check doesn't hide an archive that is ready; the log still has the reason unless it
    // was only being offline.
    if (s.state == "ready") return;
    s.state = offline ? "offline" : "failed";
    s.message = offline ? std::string() : e.message();
  });
}

void updater::tidyUpdates(const std::string& keep) {
  std::error_code ec;
  // A folder that isn't there sets ec and the loop never runs. Removals report to an error code of
  // their own, so one stubborn file doesn't end the walk.
  for (fs::directory_iterator it(folder(), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string path = it->path().string();
    if (!keep.empty() && (path == keep || path == keep + ".part")) continue;
    std::error_code removing;
    fs::remove_all(it->path(), removing);
  }
}

// A missing or unreadable file gives an empty map, and an entry that isn't a list of texts is
// skipped without losing the others.
std::map<std::string, std::vector<std::string>> updater::savedNotes() const {
  std::map<std::string, std::vector<std::string>> out;
  auto text = atomicfile::ReadWhole((fs::path(ties_.data) / "whats-new.json").string());
  if (!text) return out;
  auto v = core::json::parse(*text);
  if (!v || !v->is_object()) return out;
  for (auto it = v->begin(); it != v->end(); ++it) {
    std::vector<std::string> notes;
    if (core::json::read(it.value(), notes)) out[it.key()] = std::move(notes);
  }
  return out;
}

void updater::hearNotes(const Release& r) {
  if (r.version.empty() || r.notes.empty()) return;
  // The file is rewritten whole, so the saved notes are read first and one version is replaced
  // among them. EnableUpdates looks up its own version there after an update.
  auto saved = savedNotes();
  saved[r.version] = r.notes;
  core::json::Value v = core::json::Value::object();
  for (const auto& [version, notes] : saved) v[version] = notes;
  // A note that can't be kept is heard again at the next check.
  (void)atomicfile::Write((fs::path(ties_.data) / "whats-new.json").string(), core::json::dump(v), 0600, 0700);
  set([&](updateStatus& s) {
    if (r.version == s.version) s.ownNotes = r.notes;
  });
}

}  // namespace updates

// The sync loop, its modes and the status the web interface polls.
#include "cloudsync/cloudsync.h"
#include "core/cleanup.h"
#include "core/log.h"
#include "safego/safego.h"

namespace cloudsync {

// Empty texts, an unset time and zero counts of own and stuck are left out, so a reader must take
// their absence as empty or zero. The other fields are written even at zero.
core::json::Value toJSON(const syncStatus& s) {
  core::json::Value v = core::json::Value::object();
  v["mode"] = s.mode;
  v["state"] = s.state;
  v["done"] = s.done;
  v["total"] = s.total;
  if (!s.album.empty()) v["album"] = s.album;
  v["used"] = s.used;
  v["limit"] = s.limit;
  if (!s.message.empty()) v["message"] = s.message;
  if (!s.syncedAt.is_zero()) v["syncedAt"] = core::format_rfc3339(s.syncedAt);
  if (!s.kept.empty()) v["kept"] = s.kept;
  if (s.own != 0) v["own"] = s.own;
  if (s.stuck != 0) v["stuck"] = s.stuck;
  return v;
}

// A deleted album doesn't sync whatever its setting. Otherwise "on" wins over ModeOff, "off" wins
// over the other modes, and any other value follows the mode.
bool syncs(const projects::Project& p, const std::string& mode) {
  if (!p.deletedAt.is_zero()) return false;
  return p.sync == "on" || (mode != ModeOff && p.sync != "off");
}

// The stop request comes first so that running transfers can end early. The wait then holds until
// neither the loop nor a task is at work, since they use members of this object.
syncer::~syncer() {
  stop_.request_stop();
  std::unique_lock lock(gate_->mu);
  gate_->closing = true;
  gate_->cv.notify_all();
  gate_->cv.wait(lock, [&] { return !gate_->busy && gate_->tasks == 0; });
}

void syncer::tie(Ties ties) { ties_ = std::move(ties); }

// The change runs with mu_ held, so it must not call methods that take that lock, such as now().
void syncer::set(const std::function<void(syncStatus&)>& change) {
  std::lock_guard lock(mu_);
  change(status_);
}

syncStatus syncer::now() const {
  std::lock_guard lock(mu_);
  return status_;
}

int64_t syncer::passes() const {
  std::lock_guard lock(mu_);
  return passes_;
}

int64_t syncer::ownOnline() {
  int64_t n = 0;
  if (auto lib = ties_.library ? ties_.library() : nullptr) {
    for (const auto& p : lib->All()) {
      if (p.deletedAt.is_zero() && p.sync == "on") ++n;
    }
  }
  return n;
}

// Works on a copy and reads the mode afresh, so a switch shows before the loop's next turn. That
// is why a leftover "off" is shown as "waiting" once something is to be synced.
syncStatus syncer::syncNow() {
  syncStatus s = now();
  s.mode = ties_.app().mode;
  if (s.mode == ModeOff) s.own = ownOnline();
  if (ties_.online().base.empty()) {
    s.state = "notYet";
    s.message = "Keeping albums online needs the Tessavine app from " + ties_.siteHost + ".";
  } else if (s.mode != ModeOff || s.own > 0) {
    if (s.state.empty() || s.state == "off") s.state = "waiting";
  } else {
    s.state = "off";
  }
  return s;
}

// The flag stays set until a wait consumes it, so a wake during a pass isn't lost.
void syncer::wake() {
  std::lock_guard lock(gate_->mu);
  gate_->woken = true;
  gate_->cv.notify_all();
}

// Without a pause it sleeps until woken or closing. The result is false when closing.
bool syncer::waitForWake(std::optional<std::chrono::milliseconds> pause) {
  std::unique_lock lock(gate_->mu);
  auto ready = [&] { return gate_->woken || gate_->closing; };
  if (pause) {
    gate_->cv.wait_for(lock, *pause, ready);
  } else {
    gate_->cv.wait(lock, ready);
  }
  gate_->woken = false;
  return !gate_->closing;
}

void syncer::forgetShoots() {
  std::lock_guard lock(mu_);
  shoots_.clear();
}

void syncer::syncLoop() {
  // The loop holds its own copy of gate_. Once busy is false the destructor may finish, so the
  // cleanup and the next look at closing go through that copy and not through the syncer.
  safego::Forever("sync", [this, g = gate_] {
    for (;;) {
      {
        std::lock_guard lock(g->mu);
        if (g->closing) return;
        g->busy = true;
      }
      core::Cleanup left{[g] {
        std::lock_guard lock(g->mu);
        g->busy = false;
        g->cv.notify_all();
      }};
      turn();
    }
  });
}

void syncer::turn() {
  const std::string mode = ties_.app().mode;
  set([&](syncStatus& s) { s.mode = mode; });
  if (mode == ModeOff && ownOnline() == 0) {
    set([](syncStatus& s) {
      s.state = "off";
      s.done = s.total = 0;
      s.album.clear();
      s.message.clear();
    });
    waitForWake(std::nullopt);
    return;
  }
  const bool well = syncRound();
  // Manual mode runs one round per wake, except when offline: then it tries again by itself after
  // a pause.
  if (mode == ModeManual && now().state != "offline") {
    waitForWake(std::nullopt);
    return;
  }
  waitForWake(well ? wellPause : badPause);
}

}  // namespace cloudsync

/*
 * Runs one job at a time on a detached thread and keeps its state for pollers. The atomic running_
 * is the slot's claim: start takes it, and the thread gives it back once the outcome is stored.
 * The mutex guards the stage, result, error and stop source, while the counts are atomics that
 * report writes without it. A stop is a request, seen through stopped() or the token from
 * context(), and the job itself has to act on it.
 */
#include "studio/jobs.h"

#include <thread>

#include "core/log.h"
#include "core/thread.h"
#include "memory/memory.h"
#include "safego/safego.h"
#include "studio/failure.h"

namespace studio {

core::json::Value jobProgress::json() const {
  core::json::Value v = core::json::Value::object();
  v["running"] = running;
  if (!stage.empty()) v["stage"] = stage;
  v["done"] = done;
  v["total"] = total;
  v["error"] = error;
  v["result"] = result;
  return v;
}

bool backgroundJob::start(JobWork work) {
  bool idle = false;
  // The exchange lets just one of several simultaneous callers through; the others leave before
  // they touch the running job's state.
  if (!running_.compare_exchange_strong(idle, true)) return false;
  // A stop asked of the previous job would otherwise still hold for this one.
  stopping_ = false;
  std::stop_source source;
  {
    std::lock_guard lock(mu_);
    stage_.clear();
    done_ = 0;
    total_ = 0;
    result_.clear();
    err_.clear();
    ctx_ = source;
  }
  // The detached thread uses `this`, so the slot must outlive the job. Its copy of `source` shares
  // its stop state with ctx_.
  core::Thread([this, work = std::move(work), source]() mutable {
    // `running` is cleared on every way out, and only after the result and error are stored, so
    // a poll that sees the slot idle always sees how the job ended.
    struct Idle {
      std::atomic<bool>& running;
      ~Idle() { running = false; }
    } idle{running_};
    auto out = carefully(work, [this](int64_t done, int64_t total) { report(done, total); });
    if (out) {
      finish(std::move(*out), "");
    } else {
      finish("", out.error().message());
    }
    handBackMemory();
    // From here on the tokens of this job read as stopped, even when nobody asked for a stop.
    source.request_stop();
  }).detach();
  return true;
}

jobProgress backgroundJob::progress() const {
  std::lock_guard lock(mu_);
  return jobProgress{running_.load(), stage_, done_.load(), total_.load(), err_, result_};
}

void backgroundJob::setStage(std::string stage) {
  std::lock_guard lock(mu_);
  stage_ = std::move(stage);
  done_ = 0;
  total_ = 0;
}

void backgroundJob::report(int64_t done, int64_t total) {
  done_ = done;
  total_ = total;
}

// Each start makes a new stop source, so a token taken during one job says nothing about the next.
std::stop_token backgroundJob::context() const {
  std::lock_guard lock(mu_);
  return ctx_ ? ctx_->get_token() : std::stop_token();
}

void backgroundJob::finish(std::string result, std::string err) {
  std::lock_guard lock(mu_);
  result_ = std::move(result);
  err_ = std::move(err);
}

void backgroundJob::stop(std::chrono::milliseconds longest) {
  auto from = std::chrono::steady_clock::now();
  stopping_ = true;
  {
    // The lock is let go before the wait, because the job needs it in finish to end.
    std::lock_guard lock(mu_);
    if (ctx_) ctx_->request_stop();
  }
  while (running_.load() && std::chrono::steady_clock::now() - from < longest) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

core::Result<std::string> carefully(const JobWork& work, const Report& report) {
  try {
    return work(report);
  } catch (...) {
    core::log(fmt::format("background work stopped: {}\n{}", failureText(), safego::FailureStack()));
    return core::fail(std::string(kJobWentWrong));
  }
}

void handBackMemory() { memory::HandBack(); }

}  // namespace studio

/*
 * Runs work in counted background tasks: the count rises before a task starts, and the last one
 * notifies under the lock, so a waiter cannot destroy the group too early.
 */
#include "handoff/tasks.h"

#include "safego/safego.h"

namespace handoff {

void taskGroup::go(std::string name, std::function<void()> work) {
  {
    std::lock_guard lock(mu_);
    running_++;
  }
  safego::Go(name, [this, name, work = std::move(work)] {
    safego::Run(name, work);
    std::lock_guard lock(mu_);
    if (--running_ == 0) done_.notify_all();
  });
}

void taskGroup::wait() {
  std::unique_lock lock(mu_);
  done_.wait(lock, [this] { return running_ == 0; });
}

}  // namespace handoff

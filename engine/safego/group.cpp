#include "safego/group.h"

#include "core/cleanup.h"
#include "safego/safego.h"

namespace safego {

void Group::go(std::string name, std::function<void()> work) {
  {
    std::lock_guard lock(mu_);
    ++running_;
  }
  Go(std::move(name), [this, work = std::move(work)] {
    // The count goes down however the work ends, failures included.
    core::Cleanup end{[this] {
      std::lock_guard lock(mu_);
      if (--running_ == 0) done_.notify_all();
    }};
    work();
  });
}

void Group::wait() {
  std::unique_lock lock(mu_);
  done_.wait(lock, [this] { return running_ == 0; });
}

}  // namespace safego

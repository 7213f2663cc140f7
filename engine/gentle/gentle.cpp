#include "gentle/gentle.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <mutex>

namespace gentle {
namespace {

std::mutex mu;
int count = 0;
// Niceness of the background class: heavy enough to give way to the window and the service.
constexpr int kUtilityNice = 10;

pid_t tid() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

}  // namespace

Release Work() {
  {
    std::lock_guard lock(mu);
    ++count;
  }
  auto done = std::make_shared<std::atomic<bool>>(false);
  return [done] {
    if (done->exchange(true)) return;
    std::lock_guard lock(mu);
    --count;
  };
}

int InProgress() {
  std::lock_guard lock(mu);
  return count;
}

int current() {
  errno = 0;
  int p = ::getpriority(PRIO_PROCESS, static_cast<id_t>(tid()));
  return errno == 0 ? p : 0;
}

int utility() {
  int cur = current();
  if (cur >= kUtilityNice) return 0;
  return ::setpriority(PRIO_PROCESS, static_cast<id_t>(tid()), kUtilityNice);
}

void back(int cls) { (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(tid()), cls); }

Restore Thread() {
  // On Linux every worker already runs on its own system thread, so there is nothing to bind.
  int before = current();
  if (utility() != 0) return [] {};
  return [before] { back(before); };
}

}  // namespace gentle

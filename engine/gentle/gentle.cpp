#include "gentle/gentle.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

namespace gentle {
namespace {

std::mutex mu;
int count = 0;
// Niceness of the background class: heavy enough to give way to the window and the service.
constexpr int kUtilityNice = 10;

pid_t tid() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

}  // namespace

WorkHold Work() {
  std::lock_guard lock(mu);
  ++count;
  return WorkHold(endWork{});
}

void endWork::operator()() const {
  std::lock_guard lock(mu);
  --count;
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

ThreadHold Thread() {
  // On Linux every worker already runs on its own system thread, so there is nothing to bind.
  int before = current();
  if (utility() != 0) return ThreadHold();
  return ThreadHold(restorePriority{before});
}

void restorePriority::operator()() const { back(before); }

}  // namespace gentle

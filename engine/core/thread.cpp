#include "core/thread.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace core {

namespace {

// Room for the crash handler: it walks the failing stack (the unwinder takes a few kilobytes)
// and writes what it finds.
constexpr size_t kSignalStack = 64 * 1024;

// The thread's own signal stack, mapped with a guard page below it so that a handler that
// overflows it faults instead of writing over whatever lies beneath; given back at the thread's end.
struct signalStack {
  void* base = nullptr;
  size_t size = 0;
  bool ready = false;

  ~signalStack() {
    if (base == nullptr) return;
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    (void)sigaltstack(&off, nullptr);
    ::munmap(base, size);
  }
};

thread_local signalStack own;

}  // namespace

bool SignalStack() {
  if (own.ready) return true;
  stack_t now{};
  if (sigaltstack(nullptr, &now) == 0 && (now.ss_flags & SS_DISABLE) == 0) {
    own.ready = true;
    return true;
  }
  const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  const size_t room = std::max<size_t>(kSignalStack, static_cast<size_t>(SIGSTKSZ));
  void* p = ::mmap(nullptr, room + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (p == MAP_FAILED) return false;
  (void)::mprotect(p, page, PROT_NONE);
  stack_t ss{};
  ss.ss_sp = static_cast<char*>(p) + page;
  ss.ss_size = room;
  if (sigaltstack(&ss, nullptr) != 0) {
    const int err = errno;  // the caller says why
    ::munmap(p, room + page);
    errno = err;
    return false;
  }
  own.base = p;
  own.size = room + page;
  own.ready = true;
  return true;
}

}  // namespace core

// The calls on release archives and unpacked files, and the tests' stand-ins for them.
#include "updates/archive_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

namespace updates {
namespace {

// Guards the pointer that current() answers; the calls behind it are const and used without the
// lock.
std::mutex callsMu;
std::shared_ptr<const testing::FileCalls>& current() {
  static std::shared_ptr<const testing::FileCalls> calls = std::make_shared<testing::FileCalls>();
  return calls;
}

}  // namespace

void testing::useFileCalls(FileCalls calls) {
  std::lock_guard lock(callsMu);
  // A new object replaces the old one, so work that already holds the earlier calls finishes with
  // them.
  current() = std::make_shared<FileCalls>(std::move(calls));
}

std::shared_ptr<const testing::FileCalls> fileCalls() {
  std::lock_guard lock(callsMu);
  return current();
}

int openForReading(const testing::FileCalls& calls, const char* path) {
  if (calls.open) return calls.open(path);
  return ::open(path, O_RDONLY | O_CLOEXEC);
}

ssize_t readSome(const testing::FileCalls& calls, int fd, void* buf, size_t size) {
  for (;;) {
    ssize_t n = calls.read ? calls.read(fd, buf, size) : ::read(fd, buf, size);
    // An interrupted read has taken nothing, so the same buffer and size can be tried again.
    if (n < 0 && errno == EINTR) continue;
    return n;
  }
}

ssize_t writeSome(const testing::FileCalls& calls, int fd, const void* buf, size_t size) {
  for (;;) {
    // May write less than size; the caller has to go on from the returned count.
    ssize_t n = calls.write ? calls.write(fd, buf, size) : ::write(fd, buf, size);
    if (n < 0 && errno == EINTR) continue;
    return n;
  }
}

}  // namespace updates

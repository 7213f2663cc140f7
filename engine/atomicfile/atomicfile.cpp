#include "atomicfile/atomicfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <random>
#include <utility>
#include <vector>

#include "core/cleanup.h"
#include "core/ids.h"

namespace atomicfile {
namespace {

constexpr std::string_view kTemporaryPrefix = ".tessavine-", kTemporarySuffix = ".new";
constexpr size_t kTemporaryDigits = 16;

core::Status make_folders(const std::filesystem::path& dir, mode_t mode) {
  if (dir.empty()) return {};
  struct stat st {};
  if (::stat(dir.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return {};
    return core::fail(core::os_error("mkdir", dir.string(), ENOTDIR));
  }
  if (auto s = make_folders(dir.parent_path(), mode); !s) return s;
  if (::mkdir(dir.c_str(), mode) != 0) {
    if (errno == EEXIST) return {};  // made by someone else meanwhile: theirs to keep
    return core::fail(core::os_error("mkdir", dir.string(), errno));
  }
  // mkdir leaves out what the umask takes away; the folder this call made gets its mode whole.
  ::chmod(dir.c_str(), mode);
  return {};
}

}  // namespace

core::Status MakeFolders(const std::string& dir, mode_t mode) { return make_folders(std::filesystem::path(dir), mode); }

bool IsTemporaryName(std::string_view name) {
  if (!name.starts_with(kTemporaryPrefix) || !name.ends_with(kTemporarySuffix)) return false;
  name.remove_prefix(kTemporaryPrefix.size());
  name.remove_suffix(kTemporarySuffix.size());
  return core::is_hex(name, kTemporaryDigits);
}

namespace {

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The temporaries this process is writing. Where locks belong to a process rather than to an open
// file (a network folder may emulate them so), a lock keeps other programs off but not this one's
// other threads; this list does. Taking a file for a leftover, and a new temporary's check that its
// name is still its own, each happen under the list's lock.
std::mutex inFlightMu;
std::multiset<std::pair<dev_t, ino_t>> inFlight;  // a number, once renamed, may come back

// Removes the temporaries in the folder that no write holds: those of writes cut off. Each is
// taken under its lock, and removed only while its name still leads to the file that was locked;
// a file system without locks keeps them. Links and anything but plain files are left alone.
void clearLeftovers(const std::filesystem::path& dir) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return;
  core::Cleanup closeDir{[d] { ::closedir(d); }};
  const int dfd = ::dirfd(d);
  while (const struct dirent* e = ::readdir(d)) {
    if (!IsTemporaryName(e->d_name)) continue;
    int fd = ::openat(dfd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat held {}, named {};
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      std::lock_guard lock(inFlightMu);
      if (!inFlight.contains({held.st_dev, held.st_ino}) && ::fstatat(dfd, e->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
          sameFile(held, named)) {
        ::unlinkat(dfd, e->d_name, 0);
      }
    }
    ::close(fd);
  }
}

// A temporary file beside a target (see IsTemporaryName), locked from the moment it is made until
// it has its final name, and removed again unless it got it.
class temporary {
 public:
  static core::Result<temporary> beside(const std::filesystem::path& target) {
    std::filesystem::path dir = target.parent_path();
    clearLeftovers(dir);
    temporary t;
    int err = EEXIST;
    for (int tries = 0; tries < 10000; ++tries) {
      t.path_ = (dir / (std::string(kTemporaryPrefix) + core::random_hex(kTemporaryDigits / 2) + std::string(kTemporarySuffix))).string();
      t.fd_ = ::open(t.path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (t.fd_ < 0) {
        err = errno;
        if (err == EEXIST) continue;
        break;
      }
      // Between its making and its lock another write may have taken the file for a leftover and
      // removed it: then the name is no longer this file's, and another name is tried.
      if (::flock(t.fd_, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        ::close(std::exchange(t.fd_, -1));
        continue;
      }
      struct stat mine {}, named {};
      if (::fstat(t.fd_, &mine) == 0) {
        std::lock_guard lock(inFlightMu);
        if (::lstat(t.path_.c_str(), &named) == 0 && sameFile(mine, named)) {
          t.key_ = {mine.st_dev, mine.st_ino};
          inFlight.insert(*t.key_);
          return t;
        }
      }
      ::close(std::exchange(t.fd_, -1));
    }
    std::string tried = std::move(t.path_);
    t.path_.clear();
    return core::fail(core::os_error("open", tried, err));
  }
  temporary(temporary&& o) noexcept
      : fd_(std::exchange(o.fd_, -1)), path_(std::exchange(o.path_, {})), key_(std::exchange(o.key_, std::nullopt)) {}
  temporary& operator=(temporary&&) = delete;
  ~temporary() {
    // Removed while still locked, so that no other write takes it for a leftover meanwhile.
    if (fd_ >= 0 && !path_.empty()) ::unlink(path_.c_str());
    if (fd_ >= 0) ::close(fd_);
    if (key_) {
      std::lock_guard lock(inFlightMu);
      inFlight.erase(inFlight.find(*key_));
    }
  }

  int fd() const { return fd_; }
  const std::string& path() const { return path_; }

  core::Status write(std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        return core::fail(core::os_error("write", path_, errno));
      }
      done += static_cast<size_t>(n);
    }
    return {};
  }

  // Gives the file its mode, puts it on the disk and renames it over the target.
  core::Status putInPlace(const std::string& target, mode_t mode) {
    if (::fchmod(fd_, mode) != 0) return core::fail(core::os_error("chmod", path_, errno));
    // The lock lasts while any descriptor of the file is open: a second one kept over the rename
    // holds it until the file has its final name, and over its removal when the rename fails.
    const int held = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    core::Cleanup release{[held] {
      if (held >= 0) ::close(held);
    }};
    auto put = SyncAndRename(std::exchange(fd_, -1), path_, target);
    if (!put) ::unlink(path_.c_str());
    path_.clear();
    return put;
  }

 private:
  temporary() = default;
  int fd_ = -1;
  std::string path_;
  std::optional<std::pair<dev_t, ino_t>> key_;  // in inFlight
};

// The process's umask, read without changing it (umask() itself would, for a moment, for every
// thread); the usual 022 when it cannot be read.
mode_t currentUmask() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with("Umask:")) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
  }
  return 022;
}

}  // namespace

core::Status Write(const std::string& path, std::string_view bytes, mode_t mode, mode_t folderMode) {
  std::filesystem::path target(path);
  if (auto s = make_folders(target.parent_path(), folderMode); !s) return s;
  auto tmp = temporary::beside(target);
  if (!tmp) return core::fail(tmp.error());
  if (auto s = tmp->write(bytes); !s) return s;
  return tmp->putInPlace(path, mode);
}

core::Status WriteInFolder(const std::string& path, std::string_view bytes, mode_t mode) {
  std::filesystem::path target(path);
  std::filesystem::path dir = target.parent_path();
  struct stat st {};
  if (::stat(dir.empty() ? "." : dir.c_str(), &st) != 0) return core::fail(core::os_error("open", path, errno));
  if (!S_ISDIR(st.st_mode)) return core::fail(core::os_error("open", path, ENOTDIR));
  auto tmp = temporary::beside(target);
  if (!tmp) return core::fail(tmp.error());
  if (auto s = tmp->write(bytes); !s) return s;
  return tmp->putInPlace(path, mode);
}

core::Status Copy(const std::string& source, const std::string& path, bool keepTimes, mode_t mode) {
  int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (in < 0) return core::fail(core::os_error("open", source, errno));
  core::Cleanup closeIn{[in] { ::close(in); }};
  struct stat st {};
  if (::fstat(in, &st) != 0) return core::fail(core::os_error("stat", source, errno));
  // A pipe or a device would never end or would change under the copy.
  if (!S_ISREG(st.st_mode)) return core::fail(core::errorf("{} is not a file", source));
  auto tmp = temporary::beside(std::filesystem::path(path));
  if (!tmp) return core::fail(tmp.error());
  std::vector<char> buf(1 << 20);
  for (;;) {
    ssize_t n = ::read(in, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return core::fail(core::os_error("read", source, errno));
    if (n == 0) break;
    if (auto s = tmp->write(std::string_view(buf.data(), static_cast<size_t>(n))); !s) return s;
  }
  if (keepTimes) {
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (::futimens(tmp->fd(), times) != 0) return core::fail(core::os_error("utimes", tmp->path(), errno));
  }
  // A copy is a new file in the user's folders: the umask narrows its mode as it would any other.
  return tmp->putInPlace(path, mode & ~currentUmask() & 07777);
}

namespace {

std::mutex watchMu;
std::function<void(testing::diskStep, const std::string&)> watcher;

void tell(testing::diskStep step, const std::string& path) {
  std::lock_guard lock(watchMu);
  if (watcher) watcher(step, path);
}

}  // namespace

core::Status SyncFile(int fd, const std::string& path) {
  if (::fsync(fd) != 0) return core::fail(core::os_error("sync", path, errno));
  tell(testing::diskStep::syncFile, path);
  return {};
}

void SyncFolderOf(const std::string& path) {
  std::filesystem::path dir = std::filesystem::path(path).parent_path();
  int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return;
  ::fsync(dfd);
  ::close(dfd);
  tell(testing::diskStep::syncFolder, path);
}

core::Status SyncAndRename(int fd, const std::string& from, const std::string& to) {
  if (auto synced = SyncFile(fd, from); !synced) {
    ::close(fd);
    return synced;
  }
  if (::close(fd) != 0) return core::fail(core::os_error("close", from, errno));
  if (::rename(from.c_str(), to.c_str()) != 0) {
    return core::fail(core::Error(fmt::format("rename {} {}: {}", from, to, core::errno_text(errno))));
  }
  tell(testing::diskStep::rename, to);
  SyncFolderOf(to);
  return {};
}

namespace testing {

diskWatch::diskWatch(std::function<void(diskStep, const std::string& path)> see) {
  std::lock_guard lock(watchMu);
  watcher = std::move(see);
}

diskWatch::~diskWatch() {
  std::lock_guard lock(watchMu);
  watcher = nullptr;
}

}  // namespace testing

std::optional<std::string> ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream buf;
  buf << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return std::move(buf).str();
}

}  // namespace atomicfile

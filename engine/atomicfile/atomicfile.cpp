#include "atomicfile/atomicfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <random>
#include <utility>
#include <vector>

#include "core/cleanup.h"
#include "core/ids.h"

namespace atomicfile {
namespace {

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

std::string random_digits() {
  auto b = core::random_bytes(4);
  uint32_t v = static_cast<uint32_t>(b[0]) << 24 | static_cast<uint32_t>(b[1]) << 16 | static_cast<uint32_t>(b[2]) << 8 | b[3];
  return std::to_string(v);
}

}  // namespace

core::Status MakeFolders(const std::string& dir, mode_t mode) { return make_folders(std::filesystem::path(dir), mode); }

namespace {

// A temporary file beside a target: "<name>.<digits>.new", always made new and never through a
// link, removed again unless it was renamed into place.
class temporary {
 public:
  static core::Result<temporary> beside(const std::filesystem::path& target) {
    temporary t;
    std::filesystem::path dir = target.parent_path();
    for (int tries = 0; tries < 10000; ++tries) {
      t.path_ = (dir / (target.filename().string() + "." + random_digits() + ".new")).string();
      t.fd_ = ::open(t.path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (t.fd_ >= 0 || errno != EEXIST) break;
    }
    if (t.fd_ < 0) return core::fail(core::os_error("open", t.path_, errno));
    return t;
  }
  temporary(temporary&& o) noexcept : fd_(std::exchange(o.fd_, -1)), path_(std::exchange(o.path_, {})) {}
  temporary& operator=(temporary&&) = delete;
  ~temporary() {
    if (fd_ >= 0) ::close(fd_);
    if (!path_.empty()) ::unlink(path_.c_str());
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
    auto put = SyncAndRename(std::exchange(fd_, -1), path_, target);
    if (put) path_.clear();
    return put;
  }

 private:
  temporary() = default;
  int fd_ = -1;
  std::string path_;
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

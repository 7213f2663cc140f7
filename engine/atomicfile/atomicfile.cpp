#include "atomicfile/atomicfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <random>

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

// The file is made in dir, which is there.
core::Status write_into(const std::filesystem::path& target, const std::filesystem::path& dir, const std::string& path,
                        std::string_view bytes, mode_t mode) {
  std::string tmp;
  int fd = -1;
  for (int tries = 0; tries < 10000; ++tries) {
    tmp = (dir / (target.filename().string() + "." + random_digits() + ".new")).string();
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) break;
  }
  if (fd < 0) return core::fail(core::os_error("open", tmp, errno));

  auto give_up = [&](core::Error e) -> core::Status {
    if (fd >= 0) ::close(fd);
    ::unlink(tmp.c_str());
    return core::fail(std::move(e));
  };
  if (::fchmod(fd, mode) != 0) return give_up(core::os_error("chmod", tmp, errno));
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return give_up(core::os_error("write", tmp, errno));
    }
    done += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0) return give_up(core::os_error("sync", tmp, errno));
  int c = ::close(fd);
  fd = -1;
  if (c != 0) return give_up(core::os_error("close", tmp, errno));
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    return give_up(core::Error(fmt::format("rename {} {}: {}", tmp, path,
                                           core::errno_text(errno))));
  }
  int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return {};
}

}  // namespace

core::Status MakeFolders(const std::string& dir, mode_t mode) { return make_folders(std::filesystem::path(dir), mode); }

core::Status Write(const std::string& path, std::string_view bytes, mode_t mode, mode_t folderMode) {
  std::filesystem::path target(path);
  std::filesystem::path dir = target.parent_path();
  if (auto s = make_folders(dir, folderMode); !s) return s;
  return write_into(target, dir, path, bytes, mode);
}

core::Status WriteInFolder(const std::string& path, std::string_view bytes, mode_t mode) {
  std::filesystem::path target(path);
  std::filesystem::path dir = target.parent_path();
  struct stat st {};
  if (::stat(dir.empty() ? "." : dir.c_str(), &st) != 0) return core::fail(core::os_error("open", path, errno));
  if (!S_ISDIR(st.st_mode)) return core::fail(core::os_error("open", path, ENOTDIR));
  return write_into(target, dir, path, bytes, mode);
}

std::optional<std::string> ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream buf;
  buf << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return std::move(buf).str();
}

}  // namespace atomicfile

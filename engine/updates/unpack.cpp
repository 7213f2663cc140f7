// Unpacking a release tarball into a folder of our own, with nothing landing outside it.
#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "updates/archive_files.h"
#include "updates/updates.h"

namespace updates {
namespace fs = std::filesystem;

const core::Error ErrRefusedArchive("the new version's archive was refused");

namespace {

constexpr size_t kMostLinkText = 4096;

core::Error refused(std::string message) { return core::Error(std::move(message), ErrRefusedArchive); }

// The archive file as libarchive reads it, through the package's file calls; a read that failed
// keeps its errno, so that what the machine did is told apart from what the file holds.
struct archiveFile {
  std::shared_ptr<const testing::FileCalls> calls = fileCalls();
  std::string path;
  int fd = -1;
  int failed = 0;
  std::vector<char> buf = std::vector<char>(64 * 1024);

  ~archiveFile() {
    if (fd >= 0) ::close(fd);
  }

  static la_ssize_t read(archive* a, void* self, const void** out) {
    auto* f = static_cast<archiveFile*>(self);
    ssize_t n = readSome(*f->calls, f->fd, f->buf.data(), f->buf.size());
    if (n < 0) {
      f->failed = errno;
      archive_set_error(a, errno, "%s", core::os_error("read", f->path, errno).message().c_str());
      return ARCHIVE_FATAL;
    }
    *out = f->buf.data();
    return n;
  }
};

// Why libarchive stopped, judged by the cause: the file failing to read or memory running out is
// the machine's doing, and the archive may go in at the next try; anything else is what the file
// holds, and it is refused. `context` leads the message; `fallback` stands for a missing reason.
core::Error stopped(archive* a, const archiveFile& f, const std::string& context, const char* fallback) {
  if (f.failed != 0) return core::wrapf(core::os_error("read", f.path, f.failed), "{}", context);
  const char* why = archive_error_string(a);
  std::string message = context + ": " + (why != nullptr ? why : fallback);
  if (archive_errno(a) == ENOMEM) return core::Error(std::move(message));
  return refused(std::move(message));
}

// Two entries that can't both stand at one path (a file then a folder, a link over a folder or a
// file): the tree unpacked so far is the archive's own, so the clash is in what it holds.
core::Error clash(std::string_view op, const std::string& path, int errnum) {
  return refused(core::os_error(op, path, errnum).message());
}

core::Error outside(std::string_view name) {
  return refused(fmt::format("the new version holds a file outside its folder ({})", name));
}

// Resource forks and their folder that archivers on other systems leave in.
bool appleNote(std::string_view name) {
  size_t start = 0;
  while (start <= name.size()) {
    size_t slash = name.find('/', start);
    std::string_view piece = name.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (piece.starts_with("._") || piece == "__MACOSX") return true;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return false;
}

// The path relative to the destination when the cleaned target stays inside it ("" for the
// destination itself); none when it leaves.
std::optional<std::string> inside(const fs::path& dest, const fs::path& target) {
  std::string d = dest.string();
  std::string t = target.lexically_normal().string();
  while (t.size() > 1 && t.back() == '/') t.pop_back();
  if (t == d) return std::string();
  if (t.size() > d.size() && t.compare(0, d.size(), d) == 0 && t[d.size()] == '/') return t.substr(d.size() + 1);
  return std::nullopt;
}

// Makes the folders of `rel` under the destination one by one, refusing to go through a link.
core::Status makeFolders(const fs::path& dest, const fs::path& rel, std::string_view name) {
  fs::path at = dest;
  for (const auto& piece : rel) {
    at /= piece;
    struct stat st {};
    if (::lstat(at.c_str(), &st) == 0) {
      if (S_ISLNK(st.st_mode)) return core::fail(outside(name));
      if (!S_ISDIR(st.st_mode)) return core::fail(clash("mkdir", at.string(), ENOTDIR));
      continue;
    }
    if (::mkdir(at.c_str(), 0755) != 0 && errno != EEXIST) return core::fail(core::os_error("mkdir", at.string(), errno));
  }
  return {};
}

core::Status writeFile(archive* a, const archiveFile& from, const fs::path& target, mode_t perm) {
  int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, perm);
  if (fd < 0 && errno == EISDIR) return core::fail(clash("open", target.string(), errno));
  if (fd < 0) return core::fail(core::os_error("open", target.string(), errno));
  core::Status copied;
  const void* buf = nullptr;
  size_t size = 0;
  la_int64_t offset = 0;
  for (;;) {
    int r = archive_read_data_block(a, &buf, &size, &offset);
    if (r == ARCHIVE_EOF) break;
    if (r < ARCHIVE_WARN) {
      copied = core::fail(from.failed != 0 ? core::os_error("read", from.path, from.failed)
                                           : stopped(a, from, "read " + target.string(), "damaged"));
      break;
    }
    if (::lseek(fd, offset, SEEK_SET) < 0) {
      copied = core::fail(core::os_error("seek", target.string(), errno));
      break;
    }
    const char* p = static_cast<const char*>(buf);
    size_t left = size;
    while (left > 0) {
      ssize_t n = writeSome(*from.calls, fd, p, left);
      if (n < 0) {
        copied = core::fail(core::os_error("write", target.string(), errno));
        break;
      }
      p += n;
      left -= static_cast<size_t>(n);
    }
    if (!copied) break;
  }
  // The umask must not change what the tree's programs need.
  if (copied && ::fchmod(fd, perm) != 0) copied = core::fail(core::os_error("chmod", target.string(), errno));
  if (::close(fd) != 0 && copied) return core::fail(core::os_error("close", target.string(), errno));
  return copied;
}

// The links unpacked so far and the paths their targets pass through on the way, all relative to
// the destination. A link is judged by its text walked from its own folder, which is sound only
// while nothing it passes through is a link itself: so no link's text passes through a link, and
// no link is made where an earlier link's text passes through, whichever comes first.
class linkWalks {
 public:
  // Notes the link at `rel` with target text `text`; false when its target leaves the
  // destination or the walk and the links meet.
  bool add(const fs::path& rel, std::string_view text) {
    if (text.empty() || text.front() == '/' || passed_.contains(rel.string())) return false;
    std::vector<std::string_view> pieces;
    for (size_t start = 0; start <= text.size();) {
      size_t slash = std::min(text.find('/', start), text.size());
      std::string_view piece = text.substr(start, slash - start);
      if (!piece.empty() && piece != ".") pieces.push_back(piece);
      start = slash + 1;
    }
    std::vector<std::string> at;
    for (const auto& piece : rel.parent_path()) at.push_back(piece.string());
    std::vector<std::string> through;
    for (size_t i = 0; i < pieces.size(); i++) {
      if (pieces[i] == "..") {
        if (at.empty()) return false;
        at.pop_back();
        continue;
      }
      at.emplace_back(pieces[i]);
      if (i + 1 == pieces.size()) break;  // what the link points at, itself judged when it is a link
      std::string path = join(at);
      if (path == rel.string() || links_.contains(path)) return false;
      through.push_back(std::move(path));
    }
    links_.insert(rel.string());
    passed_.insert(through.begin(), through.end());
    return true;
  }

 private:
  static std::string join(const std::vector<std::string>& pieces) {
    std::string out;
    for (const auto& p : pieces) out += (out.empty() ? "" : "/") + p;
    return out;
  }
  std::set<std::string> links_, passed_;
};

core::Status unpackOne(archive* a, const archiveFile& from, archive_entry* e, const fs::path& dest, const std::string& rel,
                       std::string_view name, linkWalks& walks) {
  const mode_t type = archive_entry_filetype(e);
  fs::path relPath(rel);
  if (type == AE_IFDIR) return makeFolders(dest, relPath, name);
  if (rel.empty()) return core::fail(outside(name));
  if (auto made = makeFolders(dest, relPath.parent_path(), name); !made) return made;
  const fs::path target = dest / relPath;
  struct stat st {};
  // A file or link put where a link already stands would be written through it.
  if (::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return core::fail(outside(name));
  if (type == AE_IFLNK) {
    const char* to = archive_entry_symlink(e);
    std::string text = to != nullptr ? std::string(to) : std::string();
    if (text.size() > kMostLinkText) text.resize(kMostLinkText);
    // Only a relative link that stays inside the tree, however it is reached.
    if (!walks.add(relPath, text)) return core::fail(outside(name));
    int r;
    do {
      r = ::symlink(text.c_str(), target.c_str());
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
      std::string message = fmt::format("symlink {} {}: {}", text, target.string(), core::errno_text(errno));
      return core::fail(errno == EEXIST ? refused(std::move(message)) : core::Error(std::move(message)));
    }
    return {};
  }
  const mode_t perm = (archive_entry_perm(e) & 0777) | S_IWUSR;
  return writeFile(a, from, target, perm);
}

}  // namespace

core::Result<std::string> UnpackApp(const std::string& archivePath, const std::string& destination) {
  // Made before the reader, so that it outlives it.
  archiveFile file;
  std::unique_ptr<archive, decltype(&archive_read_free)> a(archive_read_new(), archive_read_free);
  archive_read_support_filter_gzip(a.get());
  archive_read_support_format_tar(a.get());
  archive_read_support_format_gnutar(a.get());
  const std::string cantOpen = fmt::format("the new version {} can't be opened", archivePath);
  file.path = archivePath;
  file.fd = openForReading(*file.calls, archivePath.c_str());
  if (file.fd < 0) return core::fail(core::wrapf(core::os_error("open", archivePath, errno), "{}", cantOpen));
  if (archive_read_open(a.get(), &file, nullptr, archiveFile::read, nullptr) != ARCHIVE_OK) {
    return core::fail(stopped(a.get(), file, cantOpen, "unknown format"));
  }
  const fs::path dest = fs::path(destination).lexically_normal();
  std::error_code ec;
  fs::remove_all(dest, ec);
  if (ec) return core::fail(core::os_error("remove", dest.string(), ec.value()));
  if (::mkdir(dest.c_str(), 0755) != 0) return core::fail(core::os_error("mkdir", dest.string(), errno));

  std::optional<std::string> app;
  linkWalks walks;
  archive_entry* e = nullptr;
  for (;;) {
    int r = archive_read_next_header(a.get(), &e);
    if (r == ARCHIVE_EOF) break;
    if (r < ARCHIVE_WARN) return core::fail(stopped(a.get(), file, cantOpen, "damaged"));
    const char* raw = archive_entry_pathname(e);
    const std::string name = raw != nullptr ? raw : "";
    if (appleNote(name)) continue;
    auto rel = inside(dest, dest / name);
    if (!rel || name.empty() || name.front() == '/') return core::fail(outside(name));
    const mode_t type = archive_entry_filetype(e);
    // A hard link, a device or a pipe has no place in an install tree.
    if (archive_entry_hardlink(e) != nullptr || (type != AE_IFDIR && type != AE_IFREG && type != AE_IFLNK)) {
      return core::fail(outside(name));
    }
    if (auto one = unpackOne(a.get(), file, e, dest, *rel, name, walks); !one) return core::fail(one.error());
    // The install tree is the top folder that holds the program.
    fs::path relPath(*rel);
    auto it = relPath.begin();
    if (type == AE_IFREG && it != relPath.end()) {
      fs::path top = *it;
      if (relPath == top / "bin" / "tessavine") app = (dest / top).string();
    }
  }
  if (!app) return core::fail(refused(fmt::format("the new version {} has no app in it", archivePath)));
  return *app;
}

}  // namespace updates

/*
 * Serves a file's bytes over HTTP, with answers for unchanged copies and partial requests.
 * serveFile reads the whole file into memory and passes it, with its modification time, to
 * serveFileBytes, which picks the status: 304 when the client's copy is current, 206 or 416 for a
 * range, otherwise the full body. When serveFile returns false it has not touched the response, so
 * the caller can still write its own.
 */
#include "studio/static_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string_view>
#include <utility>

#include "studio/answers.h"

namespace studio {
namespace {

std::string httpDate(std::time_t t) {
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[64];
  std::strftime(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S GMT", &tm);
  return buf;
}

std::optional<std::time_t> parseHttpDate(const std::string& text) {
  std::tm tm{};
  const char* end = strptime(text.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &tm);
  // Text after the date makes it invalid too; serveFileBytes then ignores the header and goes on.
  if (end == nullptr || *end != '\0') return std::nullopt;
  return timegm(&tm);
}

// One range of "bytes=first-last", "bytes=first-" or "bytes=-suffix" within a file of `size`
// bytes, as [first, last]; nothing when it asks for no byte of the file.
std::optional<std::pair<size_t, size_t>> oneRange(std::string_view spec, size_t size) {
  // An empty file has no last byte, and size - 1 below would wrap around.
  if (!spec.starts_with("bytes=") || size == 0) return std::nullopt;
  spec.remove_prefix(6);
  auto dash = spec.find('-');
  if (dash == std::string_view::npos || spec.find(',') != std::string_view::npos) return std::nullopt;
  auto first = parseWhole(spec.substr(0, dash));
  auto last = parseWhole(spec.substr(dash + 1));
  if (spec.substr(0, dash).empty()) {
    if (!last || *last <= 0) return std::nullopt;
    // For 1000 bytes, "bytes=-200" gives [800, 999]; a suffix longer than the file gives all of
    // it.
    size_t n = std::min(static_cast<size_t>(*last), size);
    return std::pair{size - n, size - 1};
  }
  if (!first || *first < 0 || static_cast<size_t>(*first) >= size) return std::nullopt;
  size_t to = size - 1;
  if (!spec.substr(dash + 1).empty()) {
    if (!last || *last < *first) return std::nullopt;
    // A last byte past the end is cut back: with 1000 bytes, "bytes=900-5000" gives [900, 999].
    to = std::min(static_cast<size_t>(*last), size - 1);
  }
  return std::pair{static_cast<size_t>(*first), to};
}

}  // namespace

void serveFileBytes(Response& w, const Request& r, std::string bytes, std::time_t modified) {
  w.headers.set("Last-Modified", httpDate(modified));
  w.headers.set("Accept-Ranges", "bytes");
  // Checked before Range, so a current copy gets 304 even when only a part was asked for.
  if (auto since = parseHttpDate(r.headers.get("If-Modified-Since")); since && modified <= *since) {
    w.status = 304;
    return;
  }
  if (std::string range = r.headers.get("Range"); !range.empty()) {
    auto part = oneRange(range, bytes.size());
    if (!part) {
      w.status = 416;
      w.headers.set("Content-Range", "bytes */" + std::to_string(bytes.size()));
      return;
    }
    w.status = 206;
    w.headers.set("Content-Range", "bytes " + std::to_string(part->first) + "-" + std::to_string(part->second) + "/" +
                                       std::to_string(bytes.size()));
    // Both ends are included, hence the + 1: 0-99 is 100 bytes.
    w.body = bytes.substr(part->first, part->second - part->first + 1);
    return;
  }
  w.body = std::move(bytes);
}

bool serveFile(Response& w, const Request& r, const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st{};
  std::string bytes;
  // Read in one go at the size the file has: a picture is served many times over.
  bool read = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (read) {
    const auto size = static_cast<size_t>(st.st_size);
    size_t got = 0;
    // The buffer is filled by the reads, not cleared first.
    bytes.resize_and_overwrite(size, [&](char* buf, size_t n) {
      while (got < n) {
        ssize_t part = ::read(fd, buf + got, n - got);
        if (part < 0 && errno == EINTR) continue;
        if (part <= 0) break;
        got += static_cast<size_t>(part);
      }
      return got;
    });
    // A file that shrank or failed partway gives fewer bytes than fstat reported, and is refused
    // rather than sent cut short.
    read = got == size;
  }
  ::close(fd);
  if (!read) return false;
  serveFileBytes(w, r, std::move(bytes), st.st_mtim.tv_sec);
  return true;
}

}  // namespace studio

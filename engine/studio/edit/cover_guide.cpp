#include "studio/edit/cover_guide.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string_view>

#include "core/cleanup.h"

namespace studio {

namespace {

namespace fs = std::filesystem;

constexpr double kWidestSpine = 4;
// A lab template is a flat picture of one cover; anything larger is no guide picture.
constexpr off_t kLargestGuide = off_t{256} << 20;

bool pictureName(const std::string& path) {
  std::string end = fs::path(path).extension().string();
  std::transform(end.begin(), end.end(), end.begin(), [](unsigned char c) { return std::tolower(c); });
  return end == ".jpg" || end == ".jpeg" || end == ".png";
}

// No part of the path is a symbolic link: the path is absolute, has no "." or ".." in it, and
// resolving it changes nothing.
bool reachedWithoutLinks(const std::string& path) {
  const fs::path p(path);
  if (!p.is_absolute() || p.lexically_normal() != p) return false;
  std::unique_ptr<char, decltype(&::free)> real(::realpath(path.c_str(), nullptr), &::free);
  return real && path == real.get();
}

std::string typeOf(std::string_view head) {
  if (head.starts_with("\xFF\xD8\xFF")) return "image/jpeg";
  if (head.starts_with("\x89PNG\r\n\x1A\n")) return "image/png";
  return {};
}

}  // namespace

double guideSpine(double spine) {
  if (std::isnan(spine)) return 0;
  return std::clamp(spine, 0.0, kWidestSpine);
}

album::CoverGuide changedGuide(const album::CoverGuide& now, double spine, bool clear, const std::string& chosen) {
  album::CoverGuide g = now;
  g.spine = guideSpine(spine);
  if (clear) g.image.clear();
  if (!chosen.empty()) g.image = chosen;
  return g;
}

std::optional<guidePicture> readGuidePicture(const std::string& path) {
  if (path.empty() || !pictureName(path)) return std::nullopt;
  struct stat named{};
  // Only a regular file gets as far as open: opening a FIFO would wait for a writer.
  if (::lstat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) return std::nullopt;
  if (named.st_size > kLargestGuide || !reachedWithoutLinks(path)) return std::nullopt;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  core::Cleanup close{[fd] { ::close(fd); }};
  // The file opened must be the one looked at, not one put in its place since.
  struct stat opened{};
  if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_ino != named.st_ino ||
      opened.st_dev != named.st_dev || opened.st_size > kLargestGuide) {
    return std::nullopt;
  }
  guidePicture out;
  out.bytes.resize(static_cast<size_t>(opened.st_size));
  size_t got = 0;
  while (got < out.bytes.size()) {
    const ssize_t n = ::read(fd, out.bytes.data() + got, out.bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  out.bytes.resize(got);
  out.type = typeOf(out.bytes);
  if (out.type.empty()) return std::nullopt;
  out.modified = opened.st_mtim.tv_sec;
  return out;
}

}  // namespace studio

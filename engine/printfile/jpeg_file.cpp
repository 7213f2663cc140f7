/*
 * Builds the print header (resolution and, if wanted, a colour profile) and puts it into a JPEG
 * that is composed in memory and then written in one go. saveJPEG offers the canvas to libvips
 * first, whose finished bytes pass through withHeader. When libvips does not take the job, the
 * program's own encoder streams through withResolution instead. Both routes end in the same
 * StringSink, so the disk is not touched until the picture is complete.
 */
#include "printfile/jpeg_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "atomicfile/atomicfile.h"
#include "core/format.h"
#include "printfile/colour.h"
#include "vips/vips.h"

namespace printfile {
namespace {

constexpr size_t kChunk = 65519;  // 65535 less the marker's length bytes and the chunk label

struct StringSink : jpeg444::Writer {
  std::string bytes;
  core::Status Write(std::string_view b) override {
    bytes += b;
    return {};
  }
};

// 0666 less the process's file-creation mask, as a file made the ordinary way would have.
mode_t fileMode() {
  // umask gives the current mask only in exchange for a new one, hence the second call to put it
  // back. A mask of 022 gives 0644.
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

std::string headerWith(int dpi, std::string_view profile) {
  int density = std::clamp(dpi, 1, 65535);
  std::string h = {'\xff', '\xe0', '\x00', '\x10', 'J', 'F', 'I', 'F', '\0', '\x01', '\x02', '\x01'};
  // High byte first, across and then down: 300 is written 01 2c 01 2c.
  h.push_back(char(density >> 8));
  h.push_back(char(density));
  h.push_back(char(density >> 8));
  h.push_back(char(density));
  h.push_back('\0');
  h.push_back('\0');
  // Rounds up, so 65520 bytes need two chunks and an empty profile none.
  size_t chunks = (profile.size() + kChunk - 1) / kChunk;
  for (size_t i = 0; i < chunks; i++) {
    std::string_view part = profile.substr(i * kChunk, kChunk);
    size_t len = part.size() + 16;
    h += '\xff';
    h += '\xe2';
    h.push_back(char(len >> 8));
    h.push_back(char(len));
    // The explicit 12 keeps the label's closing zero byte.
    h.append("ICC_PROFILE\0", 12);
    h.push_back(char(i + 1));
    h.push_back(char(chunks));
    h += part;
  }
  return h;
}

std::string spreadHeader(int dpi, bool withProfile) {
  return headerWith(dpi, withProfile ? std::string_view(standardProfile()) : std::string_view());
}

core::Status withHeader(jpeg444::Writer& to, std::string_view jpeg, std::string_view header) {
  // Checked before the first write, so a refusal leaves the writer untouched.
  if (jpeg.size() <= 3 || uint8_t(jpeg[0]) != 0xff || uint8_t(jpeg[1]) != 0xd8) {
    return core::fail("libvips didn't make a JPEG");
  }
  std::string_view rest = jpeg.substr(2);
  if (rest.size() > 3 && uint8_t(rest[0]) == 0xff && uint8_t(rest[1]) == 0xe0) {
    size_t len = size_t(uint8_t(rest[2])) << 8 | uint8_t(rest[3]);
    // The length counts its own two bytes but not the marker's two: a length of 4 drops 6 bytes.
    if (rest.size() >= len + 2) rest.remove_prefix(2 + len);
  }
  if (auto s = to.Write(jpeg.substr(0, 2)); !s) return s;
  if (auto s = to.Write(header); !s) return s;
  return to.Write(rest);
}

core::Status withResolution::Write(std::string_view bytes) {
  if (!headerDone_) {
    // The start marker may arrive split, so passed_ remembers how much of it has gone through.
    // With one-byte pieces the header follows the second call.
    size_t pass = std::min(size_t(2 - passed_), bytes.size());
    if (auto s = to_.Write(bytes.substr(0, pass)); !s) return s;
    passed_ += int(pass);
    bytes.remove_prefix(pass);
    if (passed_ < 2) return {};
    if (auto s = to_.Write(header_); !s) return s;
    header_.clear();
    headerDone_ = true;
  }
  if (bytes.empty()) return {};
  return to_.Write(bytes);
}

core::Status saveJPEG(const picture::RGBA& canvas, picture::Rect area, const std::string& path, int quality, int dpi,
                      bool withProfile) {
  std::string header = spreadHeader(dpi, withProfile);
  StringSink file;
  auto [taken, viaVips] = vips::JPEG(canvas, area, quality, [&](std::string_view jpeg) {
    return withHeader(file, jpeg, header);
  });
  if (taken) {
    if (!viaVips) return viaVips;
  } else {
    // Starts the fallback from an empty sink, whatever the callback may have put there.
    file.bytes.clear();
    withResolution out(file, header);
    jpeg444::Options options{quality};
    if (auto s = jpeg444::Encode(out, canvas.sub(area), &options); !s) return s;
  }
  // Print files are shared with the lab's tools: the ordinary mode, not a private one. The folder
  // is the caller's to make; a missing one is a failure here, not a reason to make folders.
  if (auto s = atomicfile::WriteInFolder(path, file.bytes, fileMode()); !s) {
    return core::fail(core::wrapf(s.error(), "creating {}", path));
  }
  return {};
}

}  // namespace printfile

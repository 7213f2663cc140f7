#include "photo/camera_facts.h"

#include <algorithm>
#include <iterator>
#include <mutex>

#include <exiv2/exiv2.hpp>

#include "photo/camera_settings.h"

namespace photo {

using namespace std::literals;

namespace {

constexpr size_t kSegmentMax = 65535;
// A file that is a bare TIFF/EXIF stream is read only this far; the EXIF tags of a real photo
// sit at its start.
constexpr size_t kBareExifMax = 8 * 1024 * 1024;
constexpr std::string_view kXmpSignature{"http://ns.adobe.com/xap/1.0/\0", 29};

void quietExiv2() {
  static std::once_flag once;
  std::call_once(once, [] { Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute); });
}

// Bounds-checked reading of a TIFF stream.
struct Tiff {
  std::string_view d;
  bool little = true;

  bool u16(size_t at, uint32_t& out) const {
    if (at > d.size() || 2 > d.size() - at) return false;
    auto b = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(d[at + i])); };
    out = little ? (b(0) | b(1) << 8) : (b(0) << 8 | b(1));
    return true;
  }
  bool u32(size_t at, uint32_t& out) const {
    if (at > d.size() || 4 > d.size() - at) return false;
    auto b = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(d[at + i])); };
    out = little ? (b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24) : (b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3));
    return true;
  }
  // A directory is readable when its entry count, all its entries and every value they point
  // to lie inside the data, and every entry has a known type.
  bool readableDir(uint32_t at, uint32_t& count) const {
    static constexpr uint64_t kTypeSize[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
    if (!u16(at, count)) return false;
    size_t rest = d.size() - at - 2;
    if (static_cast<size_t>(count) * 12 > rest) return false;
    for (uint32_t i = 0; i < count; ++i) {
      size_t e = static_cast<size_t>(at) + 2 + static_cast<size_t>(i) * 12;
      uint32_t type = 0, n = 0, off = 0;
      if (!u16(e + 2, type) || !u32(e + 4, n) || !u32(e + 8, off)) return false;
      if (type == 0 || type >= std::size(kTypeSize)) return false;
      uint64_t bytes = kTypeSize[type] * n;
      if (bytes > 4 && (off > d.size() || bytes > d.size() - off)) return false;
    }
    return true;
  }
  // The entry of a tag in a readable directory, or 0.
  size_t entry(uint32_t dir, uint32_t count, uint32_t tag) const {
    for (uint32_t i = 0; i < count; ++i) {
      size_t e = static_cast<size_t>(dir) + 2 + static_cast<size_t>(i) * 12;
      uint32_t t = 0;
      if (u16(e, t) && t == tag) return e;
    }
    return 0;
  }
  // The offset a pointer entry holds: one LONG (or IFD) value.
  bool pointer(size_t e, uint32_t& out) const {
    uint32_t type = 0, n = 0;
    if (!u16(e + 2, type) || !u32(e + 4, n)) return false;
    if ((type != 4 && type != 13) || n != 1) return false;
    return u32(e + 8, out);
  }
};

// Reads up to n bytes; false when the stream ends first.
bool readExactly(std::istream& in, char* out, size_t n) {
  in.read(out, static_cast<std::streamsize>(n));
  return static_cast<size_t>(in.gcount()) == n;
}

// The next JPEG marker: skips to a 0xFF, then past fill bytes. -1 at the end of the stream.
int nextMarker(std::istream& in) {
  int c;
  do {
    c = in.get();
    if (c == std::char_traits<char>::eof()) return -1;
  } while (c != 0xFF);
  do {
    c = in.get();
    if (c == std::char_traits<char>::eof()) return -1;
  } while (c == 0xFF);
  return c;
}

// "2006:01:02 15:04:05" exactly, in the local zone.
bool parseExifTime(std::string_view s, core::Time& out) {
  if (s.size() != 19) return false;
  int f[6];
  const size_t at[6] = {0, 5, 8, 11, 14, 17}, len[6] = {4, 2, 2, 2, 2, 2};
  for (int i = 0; i < 6; ++i) {
    int v = 0;
    for (size_t j = 0; j < len[i]; ++j) {
      char c = s[at[i] + j];
      if (c < '0' || c > '9') return false;
      v = v * 10 + (c - '0');
    }
    f[i] = v;
  }
  if (s[4] != ':' || s[7] != ':' || s[10] != ' ' || s[13] != ':' || s[16] != ':') return false;
  return localTime(f[0], f[1], f[2], f[3], f[4], f[5], out);
}

std::string previewOf(const Exiv2::ExifData& exif, std::string_view tiff) {
  int64_t off = exifNumber(exif, "Exif.Thumbnail.JPEGInterchangeFormat");
  int64_t len = exifNumber(exif, "Exif.Thumbnail.JPEGInterchangeFormatLength");
  if (off <= 0 || len <= 0) return {};
  auto o = static_cast<uint64_t>(off), l = static_cast<uint64_t>(len);
  if (o > tiff.size() || l > tiff.size() - o) return {};
  return std::string(tiff.substr(o, l));
}

}  // namespace

bool decodeExif(std::string_view tiff, Exiv2::ExifData& out) {
  quietExiv2();
  out.clear();
  if (tiff.size() < 8 || tiff.size() > UINT32_MAX) return false;
  Tiff t{tiff};
  if (tiff.starts_with("II*\0"sv)) {
    t.little = true;
  } else if (tiff.starts_with("MM\0*"sv)) {
    t.little = false;
  } else {
    return false;
  }
  uint32_t ifd0 = 0, n0 = 0;
  if (!t.u32(4, ifd0) || !t.readableDir(ifd0, n0)) return false;

  // The copy is what the EXIF reader decodes. Maker notes are never read: their entry is
  // renamed to a tag of no meaning, so that the reader keeps it as plain bytes instead of
  // running a maker's own decoder over outside data.
  std::string data(tiff);
  if (size_t e = t.entry(ifd0, n0, 0x8769); e != 0) {
    uint32_t exifDir = 0, nx = 0;
    if (!t.pointer(e, exifDir) || !t.readableDir(exifDir, nx)) return false;
    if (size_t mn = t.entry(exifDir, nx, 0x927C); mn != 0) {
      data[mn] = '\xFE';
      data[mn + 1] = '\xFE';
    }
  }
  try {
    Exiv2::ExifParser::decode(out, reinterpret_cast<const Exiv2::byte*>(data.data()),
                              static_cast<uint32_t>(data.size()));
  } catch (...) {
    out.clear();
    return false;
  }
  return !out.empty();
}

metadata metadataBlocks(std::istream& in) {
  metadata m;
  char head[2] = {};
  if (!readExactly(in, head, 2)) return m;
  if (static_cast<unsigned char>(head[0]) != 0xFF || static_cast<unsigned char>(head[1]) != 0xD8) {
    // Not a JPEG: the file is offered as EXIF, which only a bare TIFF or EXIF stream
    // survives. A PNG gives nothing here.
    std::string all(6, '\0');
    all[0] = head[0];
    all[1] = head[1];
    if (!readExactly(in, all.data() + 2, 4)) return m;
    bool bareExif = all.starts_with("Exif\0\0"sv);
    if (!bareExif && !all.starts_with("II*\0"sv) && !all.starts_with("MM\0*"sv)) return m;
    std::string chunk(64 * 1024, '\0');
    while (all.size() < kBareExifMax) {
      in.read(chunk.data(), static_cast<std::streamsize>(std::min(chunk.size(), kBareExifMax - all.size())));
      if (in.gcount() <= 0) break;
      all.append(chunk.data(), static_cast<size_t>(in.gcount()));
    }
    m.Exif = bareExif ? all.substr(6) : std::move(all);
    return m;
  }
  std::string payload;
  payload.reserve(kSegmentMax);
  bool haveExif = false, haveXmp = false;
  for (;;) {
    int marker = nextMarker(in);
    if (marker < 0 || marker == 0xDA || marker == 0xD9) break;
    unsigned char len[2];
    if (!readExactly(in, reinterpret_cast<char*>(len), 2)) break;
    size_t n = static_cast<size_t>(len[0]) << 8 | len[1];
    size_t size = n < 3 ? 0 : n - 2;
    if (marker != 0xE1 || (haveExif && haveXmp)) {
      // Skipped unread: only its length is needed.
      in.ignore(static_cast<std::streamsize>(size));
      if (static_cast<size_t>(in.gcount()) != size) break;
      continue;
    }
    payload.resize(size);
    if (!readExactly(in, payload.data(), size)) break;
    std::string_view p = payload;
    if (!haveExif && p.size() >= 6 && p.starts_with("Exif\0\0"sv)) {
      m.Exif = std::string(p.substr(6));
      haveExif = true;
    } else if (!haveXmp && p.size() >= kXmpSignature.size() && p.starts_with(kXmpSignature)) {
      m.Xmp = std::string(p);
      haveXmp = true;
    }
  }
  return m;
}

foundTime exifCaptureTime(const Exiv2::ExifData& exif) {
  for (const char* key : {"Exif.Photo.DateTimeOriginal", "Exif.Photo.DateTimeDigitized"}) {
    std::string s = exifText(exif, key);
    core::Time t;
    if (parseExifTime(s, t) && t.civil().year > 1900) return {t, true};
  }
  return {};
}

std::string cameraName(const Exiv2::ExifData& exif) {
  std::string name = exifText(exif, "Exif.Image.Model");
  if (name.empty()) name = exifText(exif, "Exif.Image.Make");
  std::string serial = exifText(exif, "Exif.Photo.BodySerialNumber");
  if (!name.empty() && !serial.empty()) return name + " #" + serial;
  return name;
}

int64_t uprightTurn(const Exiv2::ExifData& exif) {
  switch (exifNumber(exif, "Exif.Image.Orientation")) {
    case 3:
    case 4:
      return 180;
    case 5:
    case 6:
      return 90;
    case 7:
    case 8:
      return 270;
    default:
      return 0;
  }
}

cameraFacts readCameraFacts(std::istream& file) {
  cameraFacts f;
  metadata blocks = metadataBlocks(file);
  Exiv2::ExifData exif;
  if (decodeExif(blocks.Exif, exif)) {
    f.Turn = uprightTurn(exif);
    foundTime t = exifCaptureTime(exif);
    f.TakenAt = t.At;
    f.HasTime = t.Found;
    f.Preview = previewOf(exif, blocks.Exif);
    f.Camera = cameraName(exif);
    static_cast<cameraSettings&>(f) = readCameraSettings(exif);
  }
  if (!f.HasTime) {
    foundTime t = xmpCaptureTime(blocks.Xmp);
    f.TakenAt = t.At;
    f.HasTime = t.Found;
  }
  return f;
}

}  // namespace photo

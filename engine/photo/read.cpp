#include "photo/read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "photo/faces.h"
#include "photo/photo_ai.h"
#include "photo/measures.h"
#include "photo/upright.h"

namespace photo {

// ---- the file's facts ------------------------------------------------------------------------
//
// A narrow reader of the few EXIF facts that reading needs (turn, capture time, preview) until
// the full metadata reader serves them.

namespace {

struct Tiff {
  std::string_view d;
  bool le = false;
  bool u16(size_t at, uint32_t* v) const {
    if (at > d.size() || 2 > d.size() - at) return false;
    auto b = reinterpret_cast<const uint8_t*>(d.data() + at);
    *v = le ? (b[0] | b[1] << 8) : (b[0] << 8 | b[1]);
    return true;
  }
  bool u32(size_t at, uint32_t* v) const {
    if (at > d.size() || 4 > d.size() - at) return false;
    auto b = reinterpret_cast<const uint8_t*>(d.data() + at);
    *v = le ? (b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24)
            : (static_cast<uint32_t>(b[0]) << 24 | b[1] << 16 | b[2] << 8 | b[3]);
    return true;
  }
  // Calls visit(tag, type, count, value-or-offset field position) for each entry of the IFD.
  template <class Visit>
  bool ifd(uint32_t at, Visit visit, uint32_t* next = nullptr) const {
    uint32_t n;
    if (!u16(at, &n)) return false;
    for (uint32_t i = 0; i < n; ++i) {
      size_t e = at + 2 + static_cast<size_t>(i) * 12;
      uint32_t tag, type, count;
      if (!u16(e, &tag) || !u16(e + 2, &type) || !u32(e + 4, &count)) return false;
      visit(tag, type, count, e + 8);
    }
    if (next) {
      if (!u32(at + 2 + static_cast<size_t>(n) * 12, next)) *next = 0;
    }
    return true;
  }
};

std::string read_exif_block(std::FILE* f) {
  std::rewind(f);
  uint8_t b[4];
  if (std::fread(b, 1, 2, f) != 2 || b[0] != 0xFF || b[1] != 0xD8) return {};
  for (;;) {
    if (std::fread(b, 1, 4, f) != 4 || b[0] != 0xFF) return {};
    uint8_t marker = b[1];
    size_t len = static_cast<size_t>(b[2] << 8 | b[3]);
    if (marker == 0xDA || marker == 0xD9 || len < 2) return {};
    std::string seg(len - 2, '\0');
    if (std::fread(seg.data(), 1, seg.size(), f) != seg.size()) return {};
    if (marker == 0xE1 && seg.size() > 6 && seg.compare(0, 6, std::string("Exif\0\0", 6)) == 0) return seg.substr(6);
  }
}

int turn_of(uint32_t orientation) {
  switch (orientation) {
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

bool parse_time(std::string_view s, core::Time* out) {
  int Y, M, D, h, m, sec;
  std::string z(s.substr(0, std::min<size_t>(s.size(), 19)));
  if (std::sscanf(z.c_str(), "%4d:%2d:%2d %2d:%2d:%2d", &Y, &M, &D, &h, &m, &sec) != 6 || Y < 1 || M < 1 || D < 1) {
    return false;
  }
  std::tm t{};
  t.tm_year = Y - 1900, t.tm_mon = M - 1, t.tm_mday = D, t.tm_hour = h, t.tm_min = m, t.tm_sec = sec, t.tm_isdst = -1;
  std::time_t when = std::mktime(&t);
  std::tm local{};
  localtime_r(&when, &local);
  *out = core::Time::from_civil(Y, M, D, h, m, sec, 0, static_cast<int32_t>(local.tm_gmtoff));
  return true;
}

}  // namespace

FileFacts readFileFacts(std::FILE* f) {
  FileFacts facts;
  std::string block = read_exif_block(f);
  std::rewind(f);
  if (block.size() < 8) return facts;
  Tiff t{block};
  if (block.compare(0, 2, "II") == 0) {
    t.le = true;
  } else if (block.compare(0, 2, "MM") != 0) {
    return facts;
  }
  uint32_t ifd0, next = 0, exif_ifd = 0, orientation = 0, thumb_at = 0, thumb_len = 0;
  if (!t.u32(4, &ifd0)) return facts;
  FileFacts got;
  bool ok = t.ifd(
      ifd0,
      [&](uint32_t tag, uint32_t, uint32_t, size_t field) {
        if (tag == 0x0112) t.u16(field, &orientation);
        if (tag == 0x8769) t.u32(field, &exif_ifd);
      },
      &next);
  if (!ok) return facts;
  got.turn = turn_of(orientation);
  if (exif_ifd) {
    t.ifd(exif_ifd, [&](uint32_t tag, uint32_t type, uint32_t count, size_t field) {
      if (tag != 0x9003 || type != 2 || count < 19) return;
      uint32_t at;
      if (!t.u32(field, &at) || at > block.size() || count > block.size() - at) return;
      got.hasTime = parse_time(std::string_view(block).substr(at, count), &got.takenAt);
    });
  }
  if (next && t.ifd(next, [&](uint32_t tag, uint32_t, uint32_t, size_t field) {
        if (tag == 0x0201) t.u32(field, &thumb_at);
        if (tag == 0x0202) t.u32(field, &thumb_len);
      })) {
    if (thumb_len > 0 && thumb_at <= block.size() && thumb_len <= block.size() - thumb_at) {
      got.preview = block.substr(thumb_at, thumb_len);
    }
  }
  return got;
}

// ---- one photo -------------------------------------------------------------------------------

namespace {

struct File {
  std::FILE* f = nullptr;
  ~File() {
    if (f) std::fclose(f);
  }
};

// Opens only a regular file: a pipe or a device named like a photo must never block a worker.
core::Result<std::FILE*> open_photo(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return core::fail(core::os_error("open", path, errno));
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    int e = errno;
    ::close(fd);
    return core::fail(core::os_error("stat", path, e));
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return core::fail(core::errorf("{} is not a regular file", path));
  }
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  std::FILE* f = ::fdopen(fd, "rb");
  if (!f) {
    int e = errno;
    ::close(fd);
    return core::fail(core::os_error("open", path, e));
  }
  return f;
}

std::optional<Image> small_look(std::FILE* f, const Header& h, bool decode_when_no_preview, const FileFacts& facts) {
  if (auto p = decodeEmbeddedPreview(facts)) return p;
  if (!decode_when_no_preview) return std::nullopt;
  if (auto p = decodeShrunk(f, h, kColourEdge)) return p;
  if (auto p = decodeWhole(f)) return std::move(*p);
  return std::nullopt;
}

// The picture faces are searched on: a larger decode when the small picture is a small preview.
const Image& look_for_faces(std::FILE* f, const Header& h, const Image& s, const ScanOptions& options,
                            std::optional<Image>& larger) {
  if (std::max(s.width, s.height) >= 320 || !options.DecodeWhenNoPreview) return s;
  larger = decodeShrunk(f, h, kColourEdge);
  if (larger) return *larger;
  std::rewind(f);
  if (auto whole = decodeWhole(f)) {
    larger = std::move(*whole);
    return *larger;
  }
  return s;
}

}  // namespace

int64_t openingCost(int64_t w, int64_t h) { return std::max(w, h) < 3200 ? w * h * 2 : w * h / 4; }

int shrinkFactor(int64_t L, int64_t target) {
  int k = 1;
  while (k < 8) {
    if (L / (2 * k) < target) break;
    k *= 2;
  }
  return k;
}

int64_t chargeFor(const Header& h) {
  int64_t cost = openingCost(h.width, h.height);
  int k = h.format == Format::jpeg ? shrinkFactor(std::max(h.width, h.height), kColourEdge) : 1;
  // A picture decoded whole (every PNG, a JPEG too small to shrink, a CMYK JPEG) is charged what
  // its pixels really take.
  if (h.format == Format::png || h.cmyk || k == 1) cost = std::max(cost, DecodedBytes(h, k));
  return cost;
}

std::optional<Image> decodeEmbeddedPreview(const FileFacts& facts) {
  if (facts.preview.empty()) return std::nullopt;
  auto p = DecodeBytes(facts.preview);
  if (!p || p->empty()) return std::nullopt;
  return std::move(*p);
}

std::optional<Image> decodeShrunk(std::FILE* f, const Header& h, int target) {
  if (h.format != Format::jpeg) return std::nullopt;
  int k = shrinkFactor(std::max(h.width, h.height), target);
  if (k == 1) return std::nullopt;
  std::rewind(f);
  auto p = DecodeJpegScaled(f, k);
  std::rewind(f);
  if (!p || p->empty()) return std::nullopt;
  return std::move(*p);
}

std::optional<GrayImage> grayShrunk(std::FILE* f, const Header& h) {
  if (h.format != Format::jpeg || h.cmyk) return std::nullopt;
  int k = shrinkFactor(std::max(h.width, h.height), kColourEdge);
  if (k == 1) return std::nullopt;
  std::rewind(f);
  auto g = DecodeJpegScaledGray(f, k, kGrayEdge);
  std::rewind(f);
  if (!g || g->empty()) return std::nullopt;
  return std::move(*g);
}

core::Result<Image> decodeWhole(std::FILE* f) {
  std::rewind(f);
  auto p = DecodeWholeFile(f);
  std::rewind(f);
  if (!p) return core::fail(p.error());
  return OnWhite(std::move(*p));
}

Photo describe(const std::string& path, int64_t w, int64_t h, const FileFacts& facts) {
  Photo p;
  p.Path = path;
  p.Width = facts.sideways() ? h : w;
  p.Height = facts.sideways() ? w : h;
  p.Aspect = aspectOf(p.Width, p.Height);
  p.Shape = ShapeOf(p.Aspect);
  p.TurnClockwise = facts.turn;
  p.TakenAt = facts.takenAt;
  p.HasTime = facts.hasTime;
  p.Camera = facts.camera;
  p.Lens = facts.lens;
  p.FocalMM = facts.focal;
  p.Aperture = facts.aperture;
  p.ISO = facts.iso;
  p.Flash = facts.flash;
  return p;
}

core::Result<Photo> readPhoto(const std::string& path, const ScanOptions& options) {
  auto opened = open_photo(path);
  if (!opened) return core::fail(opened.error());
  File file{*opened};
  std::FILE* f = file.f;

  auto header = ReadHeader(f);
  if (!header) return core::fail(core::wrapf(header.error(), "{} is not a readable image", path));
  const Header& h = *header;

  memoryBudget::Release release;
  if (options.budget) release = options.budget->take(chargeFor(h));
  struct Giver {
    memoryBudget::Release& r;
    ~Giver() {
      if (r) r();
    }
  } giver{release};

  std::rewind(f);
  FileFacts facts = readFileFacts(f);
  Photo p = describe(path, h.width, h.height, facts);

  std::rewind(f);
  std::optional<Image> small = small_look(f, h, options.DecodeWhenNoPreview, facts);
  if (!small) return p;
  const Image& s = *small;
  const int t = facts.turn;

  p.Sharpness = rawSharpness(s);
  p.Fingerprint = fingerprintOf(s);
  p.Look = lookCode(s, t);
  p.Judged = true;

  // When nobody wants the face picture itself and the faces are looked for on its gray copy,
  // the shrunk decode goes straight into that copy.
  std::optional<GrayImage> gray;
  if (!options.OnLook && !options.LookCloser && std::max(s.width, s.height) < 320 && options.DecodeWhenNoPreview &&
      (options.FacesLater || !theFastFinder())) {
    gray = grayShrunk(f, h);
  }
  std::optional<Image> larger;
  bool closer = false;
  const Image& faces_on = gray ? s : look_for_faces(f, h, s, options, larger);
  if (gray) {
    GrayImage upright = turnedGray(std::move(*gray), t);
    if (options.FacesLater) {
      p.FacesPending = true;
      if (options.OnFaceCopy) options.OnFaceCopy(FaceCopy{path, std::move(upright)});
    } else {
      p.Faces = withoutBodyFinds(facesIn(&upright));
    }
  } else if (options.FacesLater) {
    p.FacesPending = true;
    if (options.OnFaceCopy) options.OnFaceCopy(FaceCopy{path, uprightGray(faces_on, t)});
  } else if (options.LookCloser && seesEnough(faces_on, h)) {
    // Faces and the photo AI's closer look on one upright copy.
    p = facesAndCloserLook(faces_on, t, options.slots.get(), std::move(p));
    closer = true;
  } else {
    p.Faces = findFaces(&faces_on, t);
  }

  p.Mono = isMono(s);
  Light light = lightOf(s);
  p.Brightness = light.brightness;
  p.Warmth = light.warmth;
  p.Palette = paletteOf(s);
  p.Scene = sceneOf(s, t);

  if (options.LookCloser && !options.FacesLater && !closer) {
    p = lookWhileOpen(h, faces_on, options.slots.get(), std::move(p));
  }

  if (options.OnLook) options.OnLook(p, faces_on);
  return p;
}

core::Result<Photo> Read(const std::string& path) {
  ScanOptions options;
  options.DecodeWhenNoPreview = true;
  return readPhoto(path, options);
}

}  // namespace photo

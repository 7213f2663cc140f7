#include "photo/read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include <ext/stdio_sync_filebuf.h>

#include <istream>

#include "photo/camera_settings.h"
#include "photo/faces.h"
#include "photo/lightroom_marks.h"
#include "photo/photo_ai.h"
#include "photo/measures.h"
#include "photo/upright.h"
#include "photo/yunet.h"

namespace photo {

// ---- one photo -------------------------------------------------------------------------------

namespace {

struct File {
  std::FILE* f = nullptr;
  ~File() {
    if (f) std::fclose(f);
  }
};

}  // namespace

core::Result<std::FILE*> openPhotoFile(const std::string& path) {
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

namespace {

// The file's own picture, shrunk when it is large. An error when it cannot be decoded whole.
core::Result<Image> own_picture(std::FILE* f, const Header& h, int target) {
  if (auto p = decodeShrunk(f, h, target)) return std::move(*p);
  return decodeWhole(f);
}

// The small picture, or none when there is no preview and decoding was not asked for. Whether the
// file's own picture was decoded on the way is noted in `decoded`.
core::Result<std::optional<Image>> small_look(std::FILE* f, const Header& h, bool decode_when_no_preview,
                                              const cameraFacts& facts, bool& decoded) {
  if (auto p = decodeEmbeddedPreview(facts)) return p;
  if (!decode_when_no_preview) return std::optional<Image>();
  auto p = own_picture(f, h, kColourEdge);
  if (!p) return core::fail(p.error());
  decoded = true;
  return std::optional<Image>(std::move(*p));
}

// The picture faces are searched on: a larger decode when the small picture is a small preview.
// When only the face finder looks at it, it is decoded no larger than the finder needs: the
// decoder's work falls with the square of its shrink.
core::Result<Image*> look_for_faces(std::FILE* f, const Header& h, Image& s, const ScanOptions& options,
                                    std::optional<Image>& larger, bool& decoded) {
  if (std::max(s.width, s.height) >= 320 || !options.DecodeWhenNoPreview) return &s;
  const bool onlyFaces = !options.OnLook && !options.LookCloser && !options.FacesLater;
  auto p = own_picture(f, h, onlyFaces ? kYunetFindingSide : kColourEdge);
  if (!p) return core::fail(p.error());
  decoded = true;
  larger = std::move(*p);
  return &*larger;
}

// A preview large enough for every measure leaves the file's own picture undecoded; its data is
// still read through once, at the cheapest shrink, so that a file cut short behind a whole
// preview is found as well.
core::Status readable_through(std::FILE* f, const Header& h) {
  if (h.format == Format::jpeg && !h.cmyk) {
    std::rewind(f);
    auto g = DecodeJpegScaledGray(f, 8, 1);
    std::rewind(f);
    if (!g) return core::fail(g.error());
    return {};
  }
  auto p = own_picture(f, h, kColourEdge);
  if (!p) return core::fail(p.error());
  return {};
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

std::optional<Image> decodeEmbeddedPreview(const cameraFacts& facts) {
  if (facts.Preview.empty()) return std::nullopt;
  auto p = DecodeBytes(facts.Preview);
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

core::Result<std::optional<GrayImage>> grayShrunk(std::FILE* f, const Header& h) {
  if (h.format != Format::jpeg || h.cmyk) return std::optional<GrayImage>();
  int k = shrinkFactor(std::max(h.width, h.height), kColourEdge);
  if (k == 1) return std::optional<GrayImage>();
  std::rewind(f);
  auto g = DecodeJpegScaledGray(f, k, kGrayEdge);
  std::rewind(f);
  if (!g) return core::fail(g.error());
  if (g->empty()) return std::optional<GrayImage>();
  return std::optional<GrayImage>(std::move(*g));
}

core::Result<Image> decodeWhole(std::FILE* f) {
  std::rewind(f);
  auto p = DecodeWholeFile(f);
  std::rewind(f);
  if (!p) return core::fail(p.error());
  return OnWhite(std::move(*p));
}

Photo describe(const std::string& path, int64_t w, int64_t h, const cameraFacts& facts) {
  Photo p;
  p.Path = path;
  p.Width = facts.sideways() ? h : w;
  p.Height = facts.sideways() ? w : h;
  p.Aspect = aspectOf(p.Width, p.Height);
  p.Shape = ShapeOf(p.Aspect);
  p.TurnClockwise = facts.Turn;
  p.TakenAt = facts.TakenAt;
  p.HasTime = facts.HasTime;
  p.Camera = facts.Camera;
  p.Lens = facts.Lens;
  p.FocalMM = facts.Focal;
  p.Aperture = facts.Aperture;
  p.ISO = facts.ISO;
  p.Flash = facts.Flash;
  p.Device = deviceKind(facts.Maker);
  return p;
}

core::Result<Photo> readPhoto(const std::string& path, const ScanOptions& options) {
  auto opened = openPhotoFile(path);
  if (!opened) return core::fail(opened.error());
  File file{*opened};
  std::FILE* f = file.f;

  auto header = ReadHeader(f);
  if (!header) return core::fail(core::wrapf(header.error(), "{} is not a readable image", path));
  const Header& h = *header;
  auto unreadable = [&](const core::Error& e) { return core::fail(core::wrapf(e, "{} is not a readable image", path)); };

  memoryBudget::Taken taken;
  if (options.budget) taken = options.budget->take(chargeFor(h));

  // The metadata readers take a stream; this one reads through the same open file.
  __gnu_cxx::stdio_sync_filebuf<char> through(f);
  std::istream in(&through);
  std::rewind(f);
  cameraFacts facts = readCameraFacts(in);
  Photo p = describe(path, h.width, h.height, facts);

  std::rewind(f);
  in.clear();
  lightroomMarks marks = readLightroomMarks(in);
  p.Rating = marks.Rating;
  p.Label = marks.Label;
  p.Rejected = marks.Rejected;
  p.Keywords = marks.Keywords;

  std::rewind(f);
  bool decoded = false;  // the file's own picture, not only its preview
  auto looked = small_look(f, h, options.DecodeWhenNoPreview, facts, decoded);
  if (!looked) return unreadable(looked.error());
  std::optional<Image>& small = *looked;
  if (!small) return p;
  Image& s = *small;
  const int t = static_cast<int>(facts.Turn);

  p.Sharpness = rawSharpness(s);
  p.Fingerprint = fingerprintOf(s);
  p.Look = lookCode(s, t);
  p.Judged = true;

  // When nobody wants the face picture itself and the faces are looked for on its gray copy,
  // the shrunk decode goes straight into that copy.
  std::optional<GrayImage> gray;
  if (!options.OnLook && !options.LookCloser && std::max(s.width, s.height) < 320 && options.DecodeWhenNoPreview &&
      (options.FacesLater || !FastFaces())) {
    auto g = grayShrunk(f, h);
    if (!g) return unreadable(g.error());
    gray = std::move(*g);
    decoded = decoded || gray.has_value();
  }
  std::optional<Image> larger;
  bool closer = false;
  Image* faces_at = &s;
  if (!gray) {
    auto at = look_for_faces(f, h, s, options, larger, decoded);
    if (!at) return unreadable(at.error());
    faces_at = *at;
  }
  if (!decoded && options.DecodeWhenNoPreview) {
    if (auto st = readable_through(f, h); !st) return unreadable(st.error());
  }
  Image& faces_on = *faces_at;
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

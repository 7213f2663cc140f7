/*
 * Makes small upright JPEG copies of photos. A file is offered to libvips first; when that
 * declines, Decode reads it, Shrink scales and turns it, and Save writes it. Shrink cuts large
 * YCbCr planes down cheaply with boxReduce, finishes with a Catmull-Rom filter and turns last,
 * when fewer pixels are left. SaveCopies chains the same steps, feeding each result into the next.
 * Save puts a file in place only by renaming a finished temporary one, and the counter behind
 * those names is the only state kept here between calls.
 */
#include "thumbs/thumbs.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <memory>

#include "photo/decode.h"
#include "photo/upright.h"
#include "picture/encode.h"
#include "picture/resample.h"

namespace thumbs {

using picture::RGBA;
using picture::YCbCr;

RGBA boxReduce(const YCbCr& p, int k) {
  int w = p.width() / k, h = p.height() / k;
  RGBA out = RGBA::Uninitialised(picture::rect(w, h));
  if (out.empty()) return out;
  std::vector<uint32_t> sums(static_cast<size_t>(w));
  // A block sums to at most 255 × k × k, which fits 32 bits for k up to 4104.
  const uint32_t area = static_cast<uint32_t>(k) * static_cast<uint32_t>(k);
  for (int i = 0; i < h; ++i) {
    int top = p.bounds.y0 + k * i;
    std::fill(sums.begin(), sums.end(), 0u);
    for (int r = 0; r < k; ++r) {
      const uint8_t* ys = p.y + p.yOffset(p.bounds.x0, top + r);
      for (int j = 0; j < w; ++j) {
        uint32_t s = 0;
        for (int t = 0; t < k; ++t) s += ys[j * k + t];
        sums[static_cast<size_t>(j)] += s;
      }
    }
    uint8_t* o = out.row(i);
    for (int j = 0; j < w; ++j, o += 4) {
      // With k = 2 and bounds starting at 0, output pixel (1, 0) takes its chroma from (3, 1).
      size_t c = p.cOffset(p.bounds.x0 + k * j + k / 2, top + k / 2);
      picture::RGB16 v = picture::ycc16(static_cast<int>(sums[static_cast<size_t>(j)] / area), p.cb[c], p.cr[c]);
      o[0] = static_cast<uint8_t>(v.r >> 8), o[1] = static_cast<uint8_t>(v.g >> 8), o[2] = static_cast<uint8_t>(v.b >> 8);
      o[3] = 255;
    }
  }
  return out;
}

std::pair<Picture, bool> ReduceForTarget(const Picture& p, int targetWidth, int targetHeight) {
  auto* ycc = std::get_if<YCbCr>(&p);
  if (!ycc || targetWidth <= 0 || targetHeight <= 0) return {p, false};
  // The tighter side decides: 4000 × 3000 for 1000 × 1000 gives min(2, 2) = 2, while for 2000 ×
  // 1000 the width gives 8000 / 6000 = 1 and the picture stays whole.
  int k = std::min(2 * ycc->width() / (3 * targetWidth), 2 * ycc->height() / (3 * targetHeight));
  if (k <= 1) return {p, false};
  return {boxReduce(*ycc, k), true};
}

RGBA Shrink(const Picture& p, int turn, int longSide) {
  Picture src = p;
  if (auto* ycc = std::get_if<YCbCr>(&p); ycc && longSide > 0) {
    // 6000 × 4000 to 360 gives k = 12000 / 1080 = 11, so 545 × 363 reaches the finer filter below.
    int k = 2 * std::max(ycc->width(), ycc->height()) / (3 * longSide);
    if (k >= 2) src = boxReduce(*ycc, k);
  }
  // Measured after the box reduction, so the short side follows the reduced shape: 363 × 360 / 545
  // gives 239, where 4000 × 360 / 6000 would give 240.
  picture::Rect b = picture::boundsOf(src);
  int w = b.dx(), h = b.dy(), side = std::max(w, h);
  if (side <= 0) return RGBA();
  double scale = std::min(1.0, static_cast<double>(longSide) / side);
  int nw = static_cast<int>(w * scale), nh = static_cast<int>(h * scale);
  if (scale < 1) {
    // The long side is the asked size exactly, whatever the division's last bit; no side
    // shrinks to nothing.
    (w >= h ? nw : nh) = longSide;
    nw = std::max(nw, 1), nh = std::max(nh, 1);
  }
  RGBA out = RGBA::Uninitialised(picture::rect(nw, nh));
  picture::catmullRom(out, src, b);
  return std::get<RGBA>(TurnUpright(std::move(out), turn));
}

Picture TurnUpright(Picture p, int turn) {
  // Turns are not normalised: 0, 360 and -90 all come back unchanged.
  if (turn != 90 && turn != 180 && turn != 270) return p;
  return picture::adoptOpaque(photo::turnedRGBA(picture::toImage(std::move(p)), turn));
}

core::Result<Picture> Decode(const std::string& path, const std::function<int(int, int)>& shrinkFor) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!f) return core::fail(core::os_error("open", path, errno));
  // A file cut short is refused rather than shown with a grey band where its end is missing.
  auto planes = photo::DecodePlanes(f.get(), {.refuseEarlyEnd = true, .shrinkFor = shrinkFor});
  if (!planes) return core::fail(core::wrapf(planes.error(), "decoding {}", path));
  if (planes->kind == photo::Planes::Kind::rgba) {
    return Picture(picture::adoptOpaque(photo::OnWhite(std::move(planes->rgba))));
  }
  return picture::adoptPlanes(std::move(*planes));
}

namespace {

// A temporary name beside the destination that no other writer uses: the process id keeps
// processes apart and the counter keeps this process's writers apart.
std::string partName(const std::string& destination) {
  static std::atomic<uint64_t> next{0};
  return fmt::format("{}.{}-{}.part", destination, ::getpid(), next.fetch_add(1));
}

}  // namespace

core::Status Save(const Picture& p, const std::string& destination) {
  std::string part;
  int fd = -1;
  // A file left by an earlier process with the same id can hold a name, so each try draws a new
  // one. Any other error, or the 102nd clash, ends the loop.
  for (int tries = 0; fd < 0; ++tries) {
    part = partName(destination);
    fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && (errno != EEXIST || tries > 100)) {
      return core::fail(core::wrapf(core::os_error("open", part, errno), "creating {}", part));
    }
  }
  std::FILE* f = ::fdopen(fd, "wb");
  if (!f) {
    // Kept before close and unlink, which may change errno.
    int e = errno;
    ::close(fd);
    ::unlink(part.c_str());
    return core::fail(core::wrapf(core::os_error("open", part, e), "creating {}", part));
  }
  if (auto st = picture::writeJPEG(f, p, {kQuality}); !st) {
    std::fclose(f);
    ::unlink(part.c_str());
    return st;
  }
  // Buffered bytes may be written only here, so a failed close means a file that must not be
  // renamed into place.
  if (std::fclose(f) != 0) {
    int e = errno;
    ::unlink(part.c_str());
    return core::fail(core::os_error("close", part, e));
  }
  if (std::rename(part.c_str(), destination.c_str()) != 0) {
    int e = errno;
    ::unlink(part.c_str());
    return core::fail(core::os_error("rename", part + " " + destination, e));
  }
  return {};
}

core::Status MakeFromFile(const std::string& path, int turn, int longSide, const std::string& destination) {
  if (vips::SaveCopyOfFile(path, turn, longSide, destination)) return {};
  auto p = Decode(path);
  if (!p) return core::fail(p.error());
  return Save(Shrink(*p, turn, longSide), destination);
}

core::Status Make(const photo::Photo& photo, int longSide, const std::string& destination) {
  return MakeFromFile(photo.Path, static_cast<int>(photo.TurnClockwise), longSide, destination);
}

core::Status SaveCopies(const Picture& p, const std::vector<vips::Copy>& copies, const photo::Photo& photo) {
  int turn = static_cast<int>(photo.TurnClockwise);
  picture::Rect b = picture::boundsOf(p);
  // Opaque pixels are shrunk here: libvips's resize of the same pixels takes two to three times
  // as long on one thread (studio_thumb_cache_bench), and a scan writes two copies of every photo
  // beside reading it. A picture of another kind is read again from its file by libvips.
  if (!std::holds_alternative<RGBA>(p) && std::max(b.dx(), b.dy()) >= 1600 && vips::Ready()) {
    // One refusal sends all the copies through the loop below, which writes again over those
    // libvips had finished.
    bool all = true;
    for (const vips::Copy& c : copies) {
      if (!vips::SaveCopyOfFile(photo.Path, turn, c.Size, c.Path)) {
        all = false;
        break;
      }
    }
    if (all) return {};
  }
  Picture current = p;
  for (size_t i = 0; i < copies.size(); ++i) {
    // The turn is applied once, to the first copy; later ones start from upright pixels. Shrink
    // never enlarges, so a 360 copy listed before a 1600 one would hold the second at 360.
    RGBA shrunk = Shrink(current, i == 0 ? turn : 0, copies[i].Size);
    if (auto st = Save(shrunk, copies[i].Path); !st) return st;
    current = std::move(shrunk);
  }
  return {};
}

}  // namespace thumbs

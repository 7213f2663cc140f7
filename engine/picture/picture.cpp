/*
 * Gives the different picture kinds one way to be read and converts between them and the decoder's
 * images. readRow16 turns a row of any kind into 16-bit premultiplied RGBA, and at16, fillRGBA and
 * through it toRGBA and toImage build on that. The adopt functions take over a decoder's buffer
 * without copying pixels. Buffers are held by shared pointers, so several pictures can look at the
 * same pixels, and code that moves or rewrites a buffer has to mind the others.
 */
#include "picture/picture.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace picture {

Rect Rect::intersect(Rect o) const {
  Rect r{std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
  // Rectangles that do not meet would have swapped edges; they all become the same empty rectangle
  // instead.
  if (r.empty()) return {};
  return r;
}

// Widens to 16 bits and multiplies by alpha. White at alpha 128 gives 128 × 257 = 32896 in all
// four values; the largest product, 65535 × 65535, still fits in 32 bits.
Colour16 fromNRGBA(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  uint32_t a16 = a * 257u;
  return {r * 257u * a16 / 0xffff, g * 257u * a16 / 0xffff, b * 257u * a16 / 0xffff, a16};
}

// 4:2:2 halves chroma across only, 4:4:0 down only, 4:2:0 both ways.
int samplingAcross(Sampling s) { return s == Sampling::s422 || s == Sampling::s420 ? 2 : 1; }
int samplingDown(Sampling s) { return s == Sampling::s420 || s == Sampling::s440 ? 2 : 1; }

YCbCr::YCbCr(Rect r, Sampling s) : sampling(s), origin(r.min()), bounds(r) {
  if (r.empty()) return;
  int a = samplingAcross(s), d = samplingDown(s);
  yStride = r.dx();
  // Chroma columns and rows covering the luma, counted as cOffset counts them.
  cStride = (r.x1 - 1) / a - r.x0 / a + 1;
  // Counted from positions, not from the height: rows 1 and 2 with d = 2 fall into chroma rows 0
  // and 1, so two are needed although the height is only 2.
  int cRows = (r.y1 - 1) / d - r.y0 / d + 1;
  size_t ySize = static_cast<size_t>(yStride) * r.dy();
  size_t cSize = static_cast<size_t>(cStride) * cRows;
  // One buffer holds all three planes in the order Y, Cb, Cr, so a single owner keeps them alive.
  store = std::make_shared<photo::PixelBuffer>(ySize + 2 * cSize);
  y = store->data();
  cb = y + ySize;
  cr = cb + cSize;
}

Rect boundsOf(const Picture& p) {
  if (std::holds_alternative<Uniform>(p)) {
    // A Uniform has no edges. Bounds this wide leave an ordinary rectangle unchanged when
    // intersected with it.
    constexpr int big = 1 << 30;
    return {-big, -big, big, big};
  }
  return std::visit(
      [](const auto& q) -> Rect {
        if constexpr (std::is_same_v<std::decay_t<decltype(q)>, Uniform>) {
          return {};
        } else {
          return q.bounds;
        }
      },
      p);
}

namespace {

// Like the other overloads, this checks no bounds: the n pixels from (x, y) must lie inside the
// picture, and o needs room for 4 × n values. RGBA is premultiplied already and is only widened.
void rowOf(const RGBA& q, int x, int y, int n, uint32_t* o) {
  const uint8_t* s = q.at(x, y);
  for (int i = 0; i < 4 * n; ++i) o[i] = s[i] * 257u;
}
void rowOf(const NRGBA& q, int x, int y, int n, uint32_t* o) {
  const uint8_t* s = q.at(x, y);
  for (int i = 0; i < n; ++i, s += 4, o += 4) {
    Colour16 c = fromNRGBA(s[0], s[1], s[2], s[3]);
    o[0] = c.r, o[1] = c.g, o[2] = c.b, o[3] = c.a;
  }
}
void rowOf(const Gray& q, int x, int y, int n, uint32_t* o) {
  const uint8_t* s = q.at(x, y);
  for (int i = 0; i < n; ++i, o += 4) {
    uint32_t v = s[i] * 257u;
    o[0] = o[1] = o[2] = v;
    o[3] = 0xffff;
  }
}
void rowOf(const Alpha& q, int x, int y, int n, uint32_t* o) {
  const uint8_t* s = q.at(x, y);
  for (int i = 0; i < n; ++i, o += 4) {
    uint32_t v = s[i] * 257u;
    // Coverage reads as premultiplied white, so colour and alpha are equal.
    o[0] = o[1] = o[2] = o[3] = v;
  }
}
void rowOf(const YCbCr& q, int x, int y, int n, uint32_t* o) {
  const uint8_t* ys = q.y + q.yOffset(x, y);
  for (int i = 0; i < n; ++i, o += 4) {
    // Looked up for each pixel, because neighbours may share a chroma sample and x may start in
    // the middle of one.
    size_t c = q.cOffset(x + i, y);
    RGB16 v = ycc16(ys[i], q.cb[c], q.cr[c]);
    o[0] = v.r, o[1] = v.g, o[2] = v.b;
    o[3] = 0xffff;
  }
}
void rowOf(const Uniform& q, int, int, int n, uint32_t* o) {
  for (int i = 0; i < n; ++i, o += 4) o[0] = q.colour.r, o[1] = q.colour.g, o[2] = q.colour.b, o[3] = q.colour.a;
}

}  // namespace

void readRow16(const Picture& p, int x, int y, int n, uint32_t* out) {
  if (n <= 0) return;
  std::visit([&](const auto& q) { rowOf(q, x, y, n, out); }, p);
}

Colour16 at16(const Picture& p, int x, int y) {
  // readRow16 does not check positions, so a point outside the picture is answered here.
  if (!boundsOf(p).contains({x, y})) return {};
  uint32_t o[4];
  readRow16(p, x, y, 1, o);
  return {o[0], o[1], o[2], o[3]};
}

namespace {

// A compact picture over a decoder's buffer.
template <class P>
P over(photo::PixelBuffer&& pix, int w, int h, int stride) {
  P p;
  p.bounds = rect(w, h);
  p.stride = stride;
  p.store = std::make_shared<photo::PixelBuffer>(std::move(pix));
  // Taken from the store after the move, so that it points into the buffer the picture now owns.
  p.pix = p.store->data();
  return p;
}

}  // namespace

Picture adopt(photo::Image&& image) {
  // At full alpha straight and premultiplied bytes are the same, so an opaque image can be an RGBA
  // as it stands.
  if (image.opaque) return adoptOpaque(std::move(image));
  NRGBA p = over<NRGBA>(std::move(image.pix), image.width, image.height, image.width * 4);
  // Resets the size too, so the caller's image does not claim pixels that have moved away.
  image = photo::Image();
  return p;
}

// Does not look at image.opaque: the caller has to know that the pixels are opaque or
// premultiplied.
RGBA adoptOpaque(photo::Image&& image) {
  RGBA p = over<RGBA>(std::move(image.pix), image.width, image.height, image.width * 4);
  image = photo::Image();
  return p;
}

Gray adoptGray(photo::GrayImage&& image) {
  Gray p = over<Gray>(std::move(image.pix), image.width, image.height, image.width);
  image = photo::GrayImage();
  return p;
}

Picture adoptPlanes(photo::Planes&& planes) {
  using Kind = photo::Planes::Kind;
  if (planes.kind == Kind::rgba) return adopt(std::move(planes.rgba));
  // Decoded rows may be padded, so the stride comes from the planes rather than from the width.
  if (planes.kind == Kind::gray) return over<Gray>(std::move(planes.pix), planes.width, planes.height, planes.yStride);
  Store store = std::make_shared<photo::PixelBuffer>(std::move(planes.pix));
  YCbCr p;
  p.store = store;
  p.y = store->data();
  p.cb = p.y + planes.cbAt;
  p.cr = p.y + planes.crAt;
  p.yStride = planes.yStride;
  p.cStride = planes.cStride;
  p.sampling = planes.across == 2 ? (planes.down == 2 ? Sampling::s420 : Sampling::s422)
                                  : (planes.down == 2 ? Sampling::s440 : Sampling::s444);
  p.bounds = rect(planes.width, planes.height);
  return p;
}

// Judges by kind and does not scan pixels, so false only means not known: an RGBA with every alpha
// at 255 gives false too.
bool knownOpaque(const Picture& p) {
  if (std::holds_alternative<Gray>(p) || std::holds_alternative<YCbCr>(p)) return true;
  if (auto* u = std::get_if<Uniform>(&p)) return u->colour.a == 0xffff;
  return false;
}

namespace {

// Fills compact RGBA rows of p's size from p.
void fillRGBA(const Picture& p, uint8_t* dst) {
  Rect b = boundsOf(p);
  int w = b.dx();
  if (auto* q = std::get_if<RGBA>(&p)) {
    for (int y = b.y0; y < b.y1; ++y) std::memcpy(dst + static_cast<size_t>(y - b.y0) * w * 4, q->row(y), static_cast<size_t>(w) * 4);
    return;
  }
  std::vector<uint32_t> row(static_cast<size_t>(w) * 4);
  for (int y = b.y0; y < b.y1; ++y) {
    readRow16(p, b.x0, y, w, row.data());
    uint8_t* d = dst + static_cast<size_t>(y - b.y0) * w * 4;
    // Undoes the widening by 257 exactly. An NRGBA source comes out premultiplied.
    for (size_t i = 0; i < row.size(); ++i) d[i] = static_cast<uint8_t>(row[i] >> 8);
  }
}

}  // namespace

// The result has a buffer of its own and starts at (0, 0), whatever the origin of p.
RGBA toRGBA(const Picture& p) {
  Rect b = boundsOf(p);
  if (std::holds_alternative<Uniform>(p) || b.empty()) return RGBA();
  RGBA out = RGBA::Uninitialised(rect(b.dx(), b.dy()));
  fillRGBA(p, out.pix);
  return out;
}

photo::Image toImage(Picture&& p) {
  if (auto* q = std::get_if<RGBA>(&p)) {
    // The buffer can be handed over only if no other picture uses it and the pixels fill it
    // exactly from start to end. A sub-picture or a shared one is copied below.
    if (q->store && q->store.use_count() == 1 && q->bounds.min() == Point{} && q->compact() &&
        q->pix == q->store->data() && q->store->size() == static_cast<size_t>(q->stride) * q->height()) {
      photo::Image out;
      out.width = q->width();
      out.height = q->height();
      out.opaque = false;
      out.pix = std::move(*q->store);
      // The store has just been emptied, so p must not keep pointing into it.
      p = RGBA();
      return out;
    }
  }
  Rect b = boundsOf(p);
  if (std::holds_alternative<Uniform>(p) || b.empty()) return photo::Image();
  photo::Image out = photo::Image::Uninitialised(b.dx(), b.dy());
  out.opaque = knownOpaque(p);
  fillRGBA(p, out.pix.data());
  return out;
}

// Works in place: any other picture that shares the store sees the changed pixels too.
NRGBA unpremultiplied(RGBA p) {
  NRGBA out;
  out.store = std::move(p.store);
  out.pix = p.pix;
  out.stride = p.stride;
  out.bounds = p.bounds;
  for (int y = out.bounds.y0; y < out.bounds.y1; ++y) {
    uint8_t* q = out.row(y);
    for (int x = 0; x < out.width(); ++x, q += 4) {
      unsigned a = q[3];
      // Zero alpha cannot be divided by, and full alpha leaves the colours unchanged.
      if (a == 0 || a == 255) continue;
      // Adding a / 2 rounds to nearest: 100 at alpha 200 is (25500 + 100) / 200 = 128. The limit
      // keeps a colour above its alpha from wrapping.
      for (int c = 0; c < 3; ++c) q[c] = static_cast<uint8_t>(std::min(255u, (q[c] * 255u + a / 2) / a));
    }
  }
  return out;
}

}  // namespace picture

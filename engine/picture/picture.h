#pragma once
// The raster types every drawing step works on: 8-bit RGBA with premultiplied alpha, RGBA
// without it, grey, alpha masks and JPEG's YCbCr planes, each with bounds and a row stride.
// A sub-picture shares its parent's pixels; the pixels live in a photo::PixelBuffer so they
// count into the process's pixel accounting, and decoded photo buffers are adopted, never copied.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <variant>

#include "photo/decode.h"

namespace picture {

struct Point {
  int x = 0;
  int y = 0;
  friend bool operator==(Point, Point) = default;
};

// A rectangle of pixels from (x0, y0) up to, not including, (x1, y1).
struct Rect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  int dx() const { return x1 - x0; }
  int dy() const { return y1 - y0; }
  bool empty() const { return x0 >= x1 || y0 >= y1; }
  Point min() const { return {x0, y0}; }
  bool contains(Point p) const { return x0 <= p.x && p.x < x1 && y0 <= p.y && p.y < y1; }
  Rect intersect(Rect o) const;
  Rect moved(Point d) const { return {x0 + d.x, y0 + d.y, x1 + d.x, y1 + d.y}; }
  friend bool operator==(const Rect&, const Rect&) = default;
};
inline Rect rect(int w, int h) { return {0, 0, w, h}; }

// A colour with premultiplied alpha on the 16-bit scale (0..65535 each).
struct Colour16 {
  uint32_t r = 0, g = 0, b = 0, a = 0;
  friend bool operator==(const Colour16&, const Colour16&) = default;
};
// An 8-bit colour without premultiplied alpha, widened to the 16-bit premultiplied form.
Colour16 fromNRGBA(uint8_t r, uint8_t g, uint8_t b, uint8_t a);

using Store = std::shared_ptr<photo::PixelBuffer>;

// Interleaved 8-bit pixels, N bytes each. Copies share pixels, as sub-pictures do.
template <int N, class Kind>
struct Packed {
  static constexpr int kBytes = N;
  Store store;
  uint8_t* pix = nullptr;  // the pixel at bounds' top-left corner
  int stride = 0;          // bytes from one row to the next
  Rect bounds;

  Packed() = default;
  // A fresh picture, zeroed (transparent), or left for the caller to fill in full.
  explicit Packed(Rect r) { make(r, true); }
  static Packed Uninitialised(Rect r) {
    Packed p;
    p.make(r, false);
    return p;
  }

  bool empty() const { return bounds.empty(); }
  int width() const { return bounds.dx(); }
  int height() const { return bounds.dy(); }
  uint8_t* at(int x, int y) const {
    return pix + static_cast<ptrdiff_t>(y - bounds.y0) * stride + static_cast<ptrdiff_t>(x - bounds.x0) * N;
  }
  uint8_t* row(int y) const { return at(bounds.x0, y); }
  // The part of the picture inside r, sharing its pixels.
  Packed sub(Rect r) const {
    Packed p = *this;
    p.bounds = r.intersect(bounds);
    if (!p.bounds.empty()) p.pix = at(p.bounds.x0, p.bounds.y0);
    return p;
  }
  // Rows follow each other without gaps.
  bool compact() const { return stride == width() * N; }

 private:
  void make(Rect r, bool zero) {
    bounds = r;
    if (r.empty()) return;
    stride = r.dx() * N;
    size_t n = static_cast<size_t>(stride) * static_cast<size_t>(r.dy());
    store = zero ? std::make_shared<photo::PixelBuffer>(n)
                 : std::make_shared<photo::PixelBuffer>(n, photo::PixelBuffer::Uninitialised{});
    pix = store->data();
  }
};

struct PremultipliedKind;
struct StraightKind;
struct GrayKind;
struct AlphaKind;
using RGBA = Packed<4, PremultipliedKind>;  // red, green, blue, alpha; colours premultiplied
using NRGBA = Packed<4, StraightKind>;      // the same without premultiplying (photo::Image's kind)
using Gray = Packed<1, GrayKind>;           // opaque grey
using Alpha = Packed<1, AlphaKind>;         // coverage only, as masks are

// Chroma sampling of a YCbCr picture: how many luma samples share one chroma sample across
// and down.
enum class Sampling { s444, s422, s420, s440 };
int samplingAcross(Sampling s);  // 1 or 2
int samplingDown(Sampling s);    // 1 or 2

// JPEG's planes: full-resolution luma and two chroma planes that may be subsampled. The
// planes start at `origin`; bounds may be a part of them (a sub-picture).
struct YCbCr {
  Store store;
  uint8_t* y = nullptr;
  uint8_t* cb = nullptr;
  uint8_t* cr = nullptr;
  int yStride = 0;
  int cStride = 0;
  Sampling sampling = Sampling::s444;
  Point origin;
  Rect bounds;

  YCbCr() = default;
  YCbCr(Rect r, Sampling s);  // fresh planes, zeroed
  bool empty() const { return bounds.empty(); }
  int width() const { return bounds.dx(); }
  int height() const { return bounds.dy(); }
  size_t yOffset(int x, int y) const {
    return static_cast<size_t>(y - origin.y) * yStride + static_cast<size_t>(x - origin.x);
  }
  size_t cOffset(int x, int y) const {
    int a = samplingAcross(sampling), d = samplingDown(sampling);
    return static_cast<size_t>(y / d - origin.y / d) * cStride + static_cast<size_t>(x / a - origin.x / a);
  }
  YCbCr sub(Rect r) const {
    YCbCr p = *this;
    p.bounds = r.intersect(bounds);
    return p;
  }
};

// One colour everywhere, without bounds.
struct Uniform {
  Colour16 colour;
};

// Any picture a drawing step reads. Copies are cheap: pixels are shared.
using Picture = std::variant<RGBA, NRGBA, Gray, Alpha, YCbCr, Uniform>;

// The bounds of a picture; a uniform source reaches everywhere.
Rect boundsOf(const Picture& p);
// One pixel as a premultiplied 16-bit colour (transparent outside the bounds).
Colour16 at16(const Picture& p, int x, int y);
// A row of n pixels from (x, y) on as premultiplied 16-bit colours, four values a pixel.
// The pixels must lie inside the bounds.
void readRow16(const Picture& p, int x, int y, int n, uint32_t* out);

// The JFIF conversion of full-range YCbCr to RGB, as 8-bit values and on a 16-bit scale whose
// upper byte is the 8-bit value.
struct RGB16 {
  uint32_t r, g, b;
};
inline RGB16 ycc16(int y, int cb, int cr) {
  int32_t yy = y * 0x10101;
  int32_t b1 = cb - 128, r1 = cr - 128;
  int32_t r = yy + 91881 * r1;
  int32_t g = yy - 22554 * b1 - 46802 * r1;
  int32_t b = yy + 116130 * b1;
  auto clamp = [](int32_t v) -> uint32_t { return v < 0 ? 0u : v > 0xffffff ? 0xffffu : static_cast<uint32_t>(v) >> 8; };
  return {clamp(r), clamp(g), clamp(b)};
}

// Adopts a decoded photo's pixels without copying: an opaque photo becomes RGBA (its colours
// are then also premultiplied), any other NRGBA.
Picture adopt(photo::Image&& image);
RGBA adoptOpaque(photo::Image&& image);
Gray adoptGray(photo::GrayImage&& image);
// A decoder's planes as YCbCr or Gray, or its RGBA picture as adopt does.
Picture adoptPlanes(photo::Planes&& planes);
// The picture as compact 8-bit premultiplied RGBA with bounds from (0, 0), moving the pixels
// out when the picture alone holds them in that form already.
photo::Image toImage(Picture&& p);
// Every pixel converted to premultiplied RGBA, bounds from (0, 0); YCbCr through ycc16.
RGBA toRGBA(const Picture& p);

// The same pixels without premultiplied alpha, converted in place (the result shares p's pixels).
NRGBA unpremultiplied(RGBA p);

// Whether every pixel is known to be opaque without looking (grey, YCbCr, an opaque uniform).
bool knownOpaque(const Picture& p);

}  // namespace picture

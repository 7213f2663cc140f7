#pragma once
// Decoded pictures and the JPEG and PNG decoders behind them.
//
// Every decoded picture is held as 8-bit RGBA (4 bytes a pixel, rows back to back); the
// measures read 16-bit channel values as v × 257, which is what a platform image library
// gives for 8-bit data. Gray pictures are one byte a pixel.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>
#include <cstdlib>

#include "core/error.h"

namespace photo {

// Bytes of decoded pixels alive in the process now and the most ever alive at once since the
// last reset: the measure by which the memory budget of a scan is checked.
int64_t LivePixelBytes();
int64_t PeakPixelBytes();
void ResetPeakPixelBytes();

// While one of these lives, large pixel buffers that are let go are kept for the next picture of
// about the same size (a photo-sized allocation costs thousands of fresh pages from the system).
// Work that reads many photos holds one; when the last goes, and whenever memory is handed back
// (memory::HandBack), the kept buffers are freed.
class PixelSpares {
 public:
  PixelSpares();
  ~PixelSpares();
  PixelSpares(const PixelSpares&) = delete;
  PixelSpares& operator=(const PixelSpares&) = delete;
};
// Frees every kept buffer now.
void LetSparePixelsGo();
// Bytes held in kept buffers now (for tests and logs).
int64_t SparePixelBytes();

// A byte buffer for pixels that counts itself into LivePixelBytes. Large buffers are not
// zeroed when asked for uninitialised, and come from the kept spares when there are any.
class PixelBuffer {
 public:
  struct Uninitialised {};
  PixelBuffer() = default;
  explicit PixelBuffer(size_t n);
  PixelBuffer(size_t n, Uninitialised);
  PixelBuffer(const PixelBuffer& o);
  PixelBuffer(PixelBuffer&& o) noexcept;
  PixelBuffer& operator=(const PixelBuffer& o);
  PixelBuffer& operator=(PixelBuffer&& o) noexcept;
  ~PixelBuffer();

  uint8_t* data() { return p_; }
  const uint8_t* data() const { return p_; }
  size_t size() const { return n_; }
  uint8_t& operator[](size_t i) { return p_[i]; }
  const uint8_t& operator[](size_t i) const { return p_[i]; }

 private:
  void acquire(size_t n);
  void release();
  uint8_t* p_ = nullptr;
  size_t n_ = 0;
  size_t cap_ = 0;
};

// An 8-bit RGBA picture.
struct Image {
  int width = 0;
  int height = 0;
  // Whether every pixel is known to be opaque; a decoder of a picture with alpha says false.
  bool opaque = true;
  PixelBuffer pix;  // 4 × width × height bytes

  Image() = default;
  Image(int w, int h) : width(w), height(h), pix(static_cast<size_t>(w) * h * 4) {}
  // A picture whose pixels the caller writes in full.
  static Image Uninitialised(int w, int h) {
    Image i;
    i.width = w;
    i.height = h;
    i.pix = PixelBuffer(static_cast<size_t>(w) * h * 4, PixelBuffer::Uninitialised{});
    return i;
  }
  bool empty() const { return width <= 0 || height <= 0; }
  const uint8_t* at(int x, int y) const { return pix.data() + (static_cast<size_t>(y) * width + x) * 4; }
  uint8_t* at(int x, int y) { return pix.data() + (static_cast<size_t>(y) * width + x) * 4; }
};

// An 8-bit gray picture.
struct GrayImage {
  int width = 0;
  int height = 0;
  PixelBuffer pix;  // width × height bytes

  GrayImage() = default;
  GrayImage(int w, int h) : width(w), height(h), pix(static_cast<size_t>(w) * h) {}
  bool empty() const { return width <= 0 || height <= 0; }
  uint8_t at(int x, int y) const { return pix[static_cast<size_t>(y) * width + x]; }
  uint8_t& at(int x, int y) { return pix[static_cast<size_t>(y) * width + x]; }
};

enum class Format { unknown, jpeg, png };

// What an image header says: the format, the stored pixel size and the colour model.
struct Header {
  Format format = Format::unknown;
  int width = 0;
  int height = 0;
  // A JPEG in CMYK or YCCK, which no scaled decode serves cheaply.
  bool cmyk = false;
  // A PNG with an alpha channel or a transparent colour.
  bool alpha = false;
};

// The largest picture, in pixels, that is ever decoded: a file that claims more is refused
// with an error instead of being decoded (a hostile or broken header must not be able to ask
// for gigabytes).
inline constexpr int64_t kMaxDecodePixels = 200'000'000;

// Reads only the header of a JPEG or PNG from the start of the file.
core::Result<Header> ReadHeader(std::FILE* f);
core::Result<Header> ReadHeader(std::string_view bytes);

// Decodes a whole JPEG or PNG (file from its start, or bytes in memory). A file whose data ends
// before the picture does is an error ("jpeg: the file ends before the picture does"): a photo
// file cut short is not a photo. Bytes in memory (an EXIF preview) keep what the decoder fills in.
core::Result<Image> DecodeWholeFile(std::FILE* f);
core::Result<Image> DecodeBytes(std::string_view bytes);

// Decodes a JPEG with its DCT scaled down by 1/k (k = 1, 2, 4 or 8): the cheap shrunk decode.
// The scaled decodes still read every row, and a file cut short is an error as above.
core::Result<Image> DecodeJpegScaled(std::FILE* f, int k);

// The same decode drawn straight into a gray copy fitted inside `edge` pixels (never enlarged)
// with the picture scaler's bilinear blend: the gray copy of the shrunk decode without holding
// the shrunk picture. The gray is the file's own luma; CMYK files are refused.
core::Result<GrayImage> DecodeJpegScaledGray(std::FILE* f, int k, int edge);

// A JPEG's own planes as its DCT gives them, before any conversion to RGB: full-resolution
// luma and two chroma planes, each chroma sample shared by `across` × `down` luma samples.
// Planes are padded to whole DCT blocks; strides are in bytes. Sampling other than 4:4:4,
// 4:2:2, 4:2:0 and 4:4:0, and CMYK or YCCK files, take the RGBA road (as DecodeWholeFile
// decodes them), and so does a PNG; a grey JPEG gives its one plane.
struct Planes {
  enum class Kind { ycbcr, gray, rgba };
  Kind kind = Kind::rgba;
  int width = 0;
  int height = 0;
  int across = 1;
  int down = 1;
  int yStride = 0;
  int cStride = 0;
  size_t cbAt = 0;  // where the chroma planes start in pix
  size_t crAt = 0;
  PixelBuffer pix;  // kinds ycbcr and gray
  Image rgba;       // kind rgba
};

struct PlanesOptions {
  // A JPEG whose data ends before its last row is an error instead of a picture whose missing
  // rows are filled with grey.
  bool refuseEarlyEnd = false;
  // Given a JPEG's stored width and height, the factor 1, 2, 4 or 8 its DCT is scaled down by
  // (any other answer decodes it whole): a picture wanted much smaller than stored costs a
  // fraction of the whole decode. Planes then hold the scaled picture, and a chroma plane may come
  // out at the luma's own resolution (libjpeg scales chroma up inside the DCT where it can).
  // Without it, or for a PNG, the picture is decoded whole.
  std::function<int(int width, int height)> shrinkFor;
};

// Decodes a whole JPEG or PNG from the start of the file into planes, under the same size
// refusal (by the stored size) and pixel accounting as DecodeWholeFile.
core::Result<Planes> DecodePlanes(std::FILE* f, const PlanesOptions& options = {});

// Bytes the decoded picture of this header will take when decoded with shrink factor k.
int64_t DecodedBytes(const Header& h, int k = 1);

// Flattens a picture with transparency onto opaque white; an opaque picture comes back as it is.
Image OnWhite(Image picture);

}  // namespace photo

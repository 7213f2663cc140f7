#pragma once
// The system's own baseline JPEG encoder for print files: colour pictures are written without
// chroma subsampling (every component 1×1), so the fine colour edges of print files (text,
// borders, thin lines) survive. Tables are the standard ones of the JPEG specification's
// annex K; the forward DCT is the package's own fixed-point one.
#include <string_view>

#include "core/error.h"
#include "picture/picture.h"

namespace jpeg444 {

// Where encoded bytes go. The encoder hands them over in pieces of up to 4096 bytes.
class Writer {
 public:
  virtual ~Writer() = default;
  virtual core::Status Write(std::string_view bytes) = 0;
};

struct Options {
  int Quality = 75;  // clamped to 1..100
};

// Encodes the picture from its bounds' top-left corner. Grey pictures give one component;
// every other picture three, converted to YCbCr. No application segment is written. The first
// write error stops the output and is returned; a picture 65536 pixels or more on a side is
// refused before anything is written.
core::Status Encode(Writer& w, const picture::Picture& p, const Options* options = nullptr);

// The forward DCT of one block of samples (0..255), in place: 8 × the orthonormal 2-D DCT-II of
// (sample − 128), index 8 × vertical frequency + horizontal frequency.
void fdct(int32_t* block);

// The 64 entries of a standard quantisation table scaled for a quality, in zig-zag order
// (table 0 luminance, 1 chrominance).
void scaledTable(int table, int quality, uint8_t* out);

}  // namespace jpeg444

/*
 * Writes a picture as a baseline JPEG with full-resolution chroma, or with a single component for
 * grey pictures. Encode writes the headers and then works in bands of eight rows: RowReader fills
 * the sample planes, padded to whole blocks, and the encoder transforms, quantises and
 * Huffman-codes each block into a small buffer that drains to the writer. The quantisation tables
 * must be set and prepared before the first block. The first write failure is kept, stops the
 * bands and is what Encode returns.
 */
#include "jpeg444/jpeg444.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace jpeg444 {
namespace {

// Zig-zag position → natural index (8 × row + column).
constexpr std::array<uint8_t, 64> kUnzig = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// The standard tables in natural order.
constexpr std::array<uint8_t, 64> kLuminance = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr std::array<uint8_t, 64> kChrominance = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// count[i] is the number of codes of i + 1 bits, and value lists the symbols in code order, so its
// size must be the sum of the counts.
struct HuffmanSpec {
  std::array<uint8_t, 16> count;
  std::vector<uint8_t> value;
};

std::vector<uint8_t> upTo(int n) {
  std::vector<uint8_t> v;
  for (int i = 0; i < n; i++) v.push_back(static_cast<uint8_t>(i));
  return v;
}

const std::array<HuffmanSpec, 4>& specs() {
  // Luminance DC and AC, then chrominance DC and AC. writeBlock relies on this order, picking 2 *
  // q for DC and 2 * q + 1 for AC, and so does the list of table numbers in Encode.
  static const std::array<HuffmanSpec, 4> s = {
      HuffmanSpec{{0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}, upTo(12)},
      HuffmanSpec{{0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d},
                  {0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07,
                   0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52, 0xd1, 0xf0,
                   0x24, 0x33, 0x62, 0x72, 0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25, 0x26, 0x27, 0x28,
                   0x29, 0x2a, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49,
                   0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69,
                   0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89,
                   0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7,
                   0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5,
                   0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2,
                   0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8,
                   0xf9, 0xfa}},
      HuffmanSpec{{0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0}, upTo(12)},
      HuffmanSpec{{0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77},
                  {0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61, 0x71,
                   0x13, 0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33, 0x52, 0xf0,
                   0x15, 0x62, 0x72, 0xd1, 0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18, 0x19, 0x1a, 0x26,
                   0x27, 0x28, 0x29, 0x2a, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48,
                   0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68,
                   0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87,
                   0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5,
                   0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3,
                   0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda,
                   0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8,
                   0xf9, 0xfa}},
  };
  return s;
}

// Per value: (code length << 24) | code, assigned canonically.
using LUT = std::vector<uint32_t>;

const std::array<LUT, 4>& luts() {
  static const std::array<LUT, 4> tables = [] {
    std::array<LUT, 4> t;
    for (int i = 0; i < 4; i++) {
      const HuffmanSpec& s = specs()[i];
      uint8_t most = *std::max_element(s.value.begin(), s.value.end());
      t[i].assign(size_t(most) + 1, 0);
      uint32_t code = 0;
      size_t k = 0;
      for (uint32_t len = 1; len <= 16; len++) {
        // Codes of one length count up, and each further length doubles the next code. For
        // luminance DC, symbol 0 gets 00, then symbols 1 to 5 get 010 to 110.
        for (int n = 0; n < s.count[len - 1]; n++, k++) t[i][s.value[k]] = (len << 24) | code++;
        code <<= 1;
      }
    }
    return t;
  }();
  return tables;
}

// Bits needed for 0..255.
const std::array<uint8_t, 256>& bitCounts() {
  static const std::array<uint8_t, 256> c = [] {
    std::array<uint8_t, 256> a{};
    for (int i = 1; i < 256; i++) a[i] = static_cast<uint8_t>(a[i / 2] + 1);
    return a;
  }();
  return c;
}

// Gathers bits in acc_, then bytes in buf_, and hands them to the writer when buf_ fills. Marker
// segments go straight to buf_ through writeBytes and so must not be written while bits are
// pending.
class encoder {
 public:
  explicit encoder(Writer& w) : w_(w) {}

  void writeBytes(const uint8_t* p, size_t n) {
    while (n > 0 && err_.has_value()) {
      size_t take = std::min(n, sizeof buf_ - used_);
      std::memcpy(buf_ + used_, p, take);
      used_ += take;
      p += take;
      n -= take;
      if (used_ == sizeof buf_) flush();
    }
  }
  void writeByte(uint8_t b) {
    if (used_ == sizeof buf_) flush();
    buf_[used_++] = b;
  }
  void flush() {
    if (used_ > 0 && err_.has_value()) {
      err_ = w_.Write(std::string_view(reinterpret_cast<const char*>(buf_), used_));
    }
    // Emptied even after a failure, so later writes stay within buf_ while their bytes are
    // discarded.
    used_ = 0;
  }
  const core::Status& err() const { return err_; }
  bool failed() const { return !err_.has_value(); }

  // Appends bits, most significant first. Whole bytes leave four at a time, each FF followed by
  // a stuffed 00.
  void emit(uint32_t bits, uint32_t nBits) {
    // At most 31 bits wait here between calls and a code brings up to 27, so 64 bits suffice. The
    // new bits must have nothing set above nBits, or they would alter the ones before them. Bits
    // already sent drift up and are cut off on extraction.
    acc_ = (acc_ << nBits) | bits;
    nAcc_ += nBits;
    if (nAcc_ >= 32) {
      nAcc_ -= 32;
      uint32_t word = uint32_t(acc_ >> nAcc_);
      if ((word & 0x80808080u & ~(word + 0x01010101u)) == 0 && (word & 0xff) != 0xff &&
          ((word >> 8) & 0xff) != 0xff && ((word >> 16) & 0xff) != 0xff && (word >> 24) != 0xff &&
          used_ + 4 <= sizeof buf_) {
        buf_[used_] = uint8_t(word >> 24);
        buf_[used_ + 1] = uint8_t(word >> 16);
        buf_[used_ + 2] = uint8_t(word >> 8);
        buf_[used_ + 3] = uint8_t(word);
        used_ += 4;
      } else {
        for (int shift = 24; shift >= 0; shift -= 8) {
          uint8_t b = uint8_t(word >> shift);
          writeByte(b);
          // Without the 00 a decoder would take FF and the next byte for a marker.
          if (b == 0xff) writeByte(0x00);
        }
      }
    }
  }
  // Writes the whole bytes still pending; the bits of an unfinished byte are dropped.
  void flushBits() {
    while (nAcc_ >= 8) {
      nAcc_ -= 8;
      uint8_t b = uint8_t(acc_ >> nAcc_);
      writeByte(b);
      if (b == 0xff) writeByte(0x00);
    }
    nAcc_ = 0;
  }
  void emitHuff(int table, int32_t value) {
    uint32_t x = lut_[table][static_cast<size_t>(value)];
    emit(x & ((1u << 24) - 1), x >> 24);
  }
  void emitHuffRLE(int table, int32_t run, int32_t v) {
    int32_t a = v, b = v;
    // Negative values are sent as the low bits of v - 1, so their first bit is 0. For -5 the size
    // is 3 and the low bits of -6 are 010; 5 itself goes out as 101.
    if (a < 0) {
      a = -v;
      b = v - 1;
    }
    uint32_t size;
    if (a < 0x100) {
      size = bits_[a];
    } else {
      // bits_ covers one byte, so larger values look up the upper part: 1000 >> 8 is 3, which
      // gives 8 + 2 = 10 bits.
      size = 8 + bits_[a >> 8];
    }
    // The symbol holds the run in its upper four bits and the size in its lower four, so the run
    // must not exceed 15. Run 2 with size 3 is 0x23.
    uint32_t x = lut_[table][static_cast<size_t>((run << 4) | int32_t(size))];
    uint32_t codeLen = x >> 24;
    uint32_t code = x & ((1u << 24) - 1);
    // The code and its value bits go out together: at most 16 + 11 bits.
    emit((code << size) | (static_cast<uint32_t>(b) & ((1u << size) - 1)), codeLen + size);
  }

  // In zig-zag order, entries from 1 to 255. Filled before prepare, which would divide by zero on
  // a 0 entry.
  uint8_t quant[2][64];

  // The divisors of both tables as reciprocals: a division per coefficient is most of the
  // encoder's time otherwise.
  void prepare() {
    for (int q = 0; q < 2; q++)
      for (int i = 0; i < 64; i++) {
        // The divisor is 8 times the entry because fdct gives eight times the coefficient. An
        // entry of 16 gives divisor 128, half 64 and reciprocal 2^32 / 128 + 1 = 33554433.
        half_[q][i] = 4 * int32_t(quant[q][i]);
        recip_[q][i] = (uint64_t(1) << 32) / (8 * uint64_t(quant[q][i])) + 1;
      }
  }

  // Encodes one block of samples with quantisation table q; gives its DC.
  int32_t writeBlock(int32_t* block, int q, int32_t prevDC) {
    // Overwrites the samples in place, so block has to be loaded anew for each call.
    fdct(block);
    int32_t zz[64];
    const int32_t* half = half_[q];
    const uint64_t* recip = recip_[q];
    for (int zig = 0; zig < 64; zig++) {
      int32_t c = block[kUnzig[zig]];
      int32_t m = c < 0 ? -c : c;
      // With entry 16, c = -200 becomes (200 + 64) / 128 = 2 and, with its sign back, -2.
      int32_t v = int32_t((uint64_t(uint32_t(m + half[zig])) * recip[zig]) >> 32);
      zz[zig] = c < 0 ? -v : v;
    }
    int32_t dc = zz[0];
    emitHuffRLE(2 * q, 0, dc - prevDC);
    // The places of the coefficients that are not zero, so runs of zeros are skipped whole.
    uint64_t nonZero = 0;
    for (int zig = 1; zig < 64; zig++) nonZero |= uint64_t(zz[zig] != 0) << zig;
    int last = 0;
    while (nonZero != 0) {
      int zig = __builtin_ctzll(nonZero);
      nonZero &= nonZero - 1;
      // Zeros since the last coefficient sent. From place 0 to 20 the run is 19: one 0xf0 stands
      // for 16 of them and 3 go with the value.
      int32_t run = zig - last - 1;
      while (run > 15) {
        emitHuff(2 * q + 1, 0xf0);
        run -= 16;
      }
      emitHuffRLE(2 * q + 1, run, zz[zig]);
      last = zig;
    }
    // End of block, sent only if zeros remain; with a value at place 63 the block is already
    // complete.
    if (last < 63) emitHuff(2 * q + 1, 0x00);
    return dc;
  }

 private:
  // (|c| + 4e) / 8e by a multiplication: with numerators below 2^14 and divisors up to 2040 the
  // rounded-up reciprocal gives the exact quotient. Halves go away from zero.
  int32_t half_[2][64];
  uint64_t recip_[2][64];

  Writer& w_;
  core::Status err_;
  uint8_t buf_[4096];
  size_t used_ = 0;
  uint64_t acc_ = 0;
  uint32_t nAcc_ = 0;
  const uint32_t* lut_[4] = {luts()[0].data(), luts()[1].data(), luts()[2].data(), luts()[3].data()};
  const uint8_t* bits_ = bitCounts().data();
};

// Pure blue needs this: its cb comes to exactly 256 before the cut.
inline uint8_t clamp8(int32_t v) { return v < 0 ? 0 : v > 255 ? 255 : static_cast<uint8_t>(v); }

// The full-range JFIF conversion, rounded.
inline void toYCC(int32_t r, int32_t g, int32_t b, uint8_t& y, uint8_t& cb, uint8_t& cr) {
  // Sixteen fractional bits. The luma weights add up to 65536 and each chroma row's to 0, so a
  // grey input keeps its value and gets 128 for both chroma samples.
  y = clamp8((19595 * r + 38470 * g + 7471 * b + (1 << 15)) >> 16);
  cb = clamp8((-11056 * r - 21712 * g + 32768 * b + (128 << 16) + (1 << 15)) >> 16);
  cr = clamp8((32768 * r - 27440 * g - 5328 * b + (128 << 16) + (1 << 15)) >> 16);
}

// One row of the picture as samples, `width` of them and then the last one repeated up to a
// whole number of blocks.
struct RowReader {
  const picture::Picture& p;
  picture::Rect b;
  std::vector<uint32_t> wide;  // 16-bit colours of pictures read the general way

  // y counts in the picture's own coordinates. The buffers must hold padded samples and the
  // picture at least one column, since the padding copies sample w - 1.
  void read(int y, uint8_t* ys, uint8_t* cbs, uint8_t* crs, int padded) {
    int w = b.dx();
    if (auto* g = std::get_if<picture::Gray>(&p)) {
      // Takes no chroma from the picture; Encode codes none for grey.
      std::memcpy(ys, g->row(y), size_t(w));
    } else if (auto* rgba = std::get_if<picture::RGBA>(&p)) {
      const uint8_t* s = rgba->row(y);
      for (int x = 0; x < w; x++, s += 4) toYCC(s[0], s[1], s[2], ys[x], cbs[x], crs[x]);
    } else if (auto* ycc = std::get_if<picture::YCbCr>(&p)) {
      for (int x = 0; x < w; x++) {
        int px = b.x0 + x;
        ys[x] = ycc->y[ycc->yOffset(px, y)];
        size_t c = ycc->cOffset(px, y);
        cbs[x] = ycc->cb[c];
        crs[x] = ycc->cr[c];
      }
    } else {
      wide.resize(size_t(w) * 4);
      picture::readRow16(p, b.x0, y, w, wide.data());
      for (int x = 0; x < w; x++) {
        const uint32_t* c = &wide[size_t(x) * 4];
        toYCC(int32_t(c[0] >> 8), int32_t(c[1] >> 8), int32_t(c[2] >> 8), ys[x], cbs[x], crs[x]);
      }
    }
    for (int x = w; x < padded; x++) {
      ys[x] = ys[w - 1];
      cbs[x] = cbs[w - 1];
      crs[x] = crs[w - 1];
    }
  }
};

}  // namespace

void scaledTable(int table, int quality, uint8_t* out) {
  quality = std::clamp(quality, 1, 100);
  // Quality 50 keeps the standard tables, 75 halves them and 100 makes each entry 1 through the
  // clamp. At 75 the entry 16 becomes (50 * 16 + 50) / 100 = 8.
  int scale = quality < 50 ? 5000 / quality : 200 - quality * 2;
  const auto& natural = table == 0 ? kLuminance : kChrominance;
  for (int zig = 0; zig < 64; zig++) {
    int v = (scale * int(natural[kUnzig[zig]]) + 50) / 100;
    out[zig] = static_cast<uint8_t>(std::clamp(v, 1, 255));
  }
}

core::Status Encode(Writer& w, const picture::Picture& p, const Options* options) {
  picture::Rect b = picture::boundsOf(p);
  int width = b.dx(), height = b.dy();
  // The frame header stores each side in 16 bits, so 65535 is the largest.
  if (width >= 1 << 16 || height >= 1 << 16) return core::fail("jpeg: image is too large to encode");
  if (std::holds_alternative<picture::Uniform>(p) || b.empty()) {
    return core::fail("jpeg: nothing to encode");
  }
  int quality = options ? std::clamp(options->Quality, 1, 100) : 75;
  encoder e(w);
  scaledTable(0, quality, e.quant[0]);
  scaledTable(1, quality, e.quant[1]);
  e.prepare();
  bool grey = std::holds_alternative<picture::Gray>(p);
  int comps = grey ? 1 : 3;

  const uint8_t soi[] = {0xff, 0xd8};
  e.writeBytes(soi, 2);
  // Quantisation tables.
  {
    // 132 is the length itself, 2 bytes, plus 1 + 64 for each table. Both tables go out for grey
    // too.
    uint8_t h[] = {0xff, 0xdb, 0x00, 132};
    e.writeBytes(h, 4);
    for (int t = 0; t < 2; t++) {
      e.writeByte(static_cast<uint8_t>(t));
      e.writeBytes(e.quant[t], 64);
    }
  }
  // Frame header.
  {
    int len = 8 + 3 * comps;
    uint8_t h[19] = {0xff, 0xc0, 0, static_cast<uint8_t>(len), 8, static_cast<uint8_t>(height >> 8),
                     static_cast<uint8_t>(height), static_cast<uint8_t>(width >> 8), static_cast<uint8_t>(width),
                     static_cast<uint8_t>(comps)};
    if (grey) {
      h[10] = 1, h[11] = 0x11, h[12] = 0;
    } else {
      for (int i = 0; i < 3; i++) {
        h[10 + 3 * i] = static_cast<uint8_t>(i + 1);
        h[11 + 3 * i] = 0x11;
        h[12 + 3 * i] = i == 0 ? 0 : 1;
      }
    }
    e.writeBytes(h, size_t(2 + len));
  }
  // Huffman tables.
  {
    int tables = grey ? 2 : 4;
    int len = 2;
    // One byte of class and number, 16 counts, then the symbols. Colour comes to 418, so the
    // length needs both bytes.
    for (int i = 0; i < tables; i++) len += 17 + int(specs()[i].value.size());
    uint8_t h[] = {0xff, 0xc4, static_cast<uint8_t>(len >> 8), static_cast<uint8_t>(len)};
    e.writeBytes(h, 4);
    static constexpr uint8_t kClassAndNumber[] = {0x00, 0x10, 0x01, 0x11};
    for (int i = 0; i < tables; i++) {
      e.writeByte(kClassAndNumber[i]);
      e.writeBytes(specs()[i].count.data(), 16);
      e.writeBytes(specs()[i].value.data(), specs()[i].value.size());
    }
  }
  // Scan.
  if (grey) {
    const uint8_t h[] = {0xff, 0xda, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3f, 0x00};
    e.writeBytes(h, sizeof h);
  } else {
    const uint8_t h[] = {0xff, 0xda, 0x00, 0x0c, 0x03, 0x01, 0x00, 0x02, 0x11, 0x03, 0x11, 0x00, 0x3f, 0x00};
    e.writeBytes(h, sizeof h);
  }
  int padded = (width + 7) & ~7;
  std::vector<uint8_t> planes(size_t(padded) * 8 * 3);
  uint8_t* ys = planes.data();
  uint8_t* cbs = ys + size_t(padded) * 8;
  uint8_t* crs = cbs + size_t(padded) * 8;
  RowReader reader{p, b, {}};
  int32_t prevY = 0, prevCb = 0, prevCr = 0;
  int32_t block[64];
  auto load = [&](const uint8_t* plane, int bx) {
    for (int r = 0; r < 8; r++) {
      const uint8_t* s = plane + size_t(r) * padded + bx;
      for (int c = 0; c < 8; c++) block[8 * r + c] = s[c];
    }
  };
  for (int by = 0; by < height && !e.failed(); by += 8) {
    for (int r = 0; r < 8; r++) {
      // Below the picture the last row is repeated to fill the final band.
      int y = b.y0 + std::min(by + r, height - 1);
      size_t at = size_t(r) * padded;
      reader.read(y, ys + at, cbs + at, crs + at, padded);
    }
    for (int bx = 0; bx < padded; bx += 8) {
      load(ys, bx);
      // In colour, Y, Cb and Cr blocks alternate as the scan header announces, each with its own
      // DC predictor; both chroma components share table 1.
      prevY = e.writeBlock(block, 0, prevY);
      if (grey) continue;
      load(cbs, bx);
      prevCb = e.writeBlock(block, 1, prevCb);
      load(crs, bx);
      prevCr = e.writeBlock(block, 1, prevCr);
    }
  }
  // Pad the last byte with ones.
  e.emit(0x7f, 7);
  // The seven ones complete a partial byte and the surplus is dropped: with 3 bits pending, one
  // byte leaves and 2 ones are lost. This must precede the end marker, which bypasses acc_.
  e.flushBits();
  const uint8_t eoi[] = {0xff, 0xd9};
  e.writeBytes(eoi, 2);
  e.flush();
  return e.err();
}

}  // namespace jpeg444

/*
 * Encodes synthetic pictures into memory and checks the result from two sides. The marker segments
 * are read straight from the bytes to check the frame and table layout, and the stream is decoded
 * again to compare pixels within a small tolerance, since JPEG is lossy. The quantisation tables
 * and the forward DCT are also called directly and held against known numbers. The cases share
 * only helpers and no state, so they can run in any order.
 */
#include "jpeg444/jpeg444.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "photo/decode.h"

namespace {

using picture::Gray;
using picture::Picture;
using picture::RGBA;
using picture::rect;

struct Collect : jpeg444::Writer {
  std::string bytes;
  int calls = 0;
  core::Status Write(std::string_view b) override {
    calls++;
    bytes += b;
    return {};
  }
};

// A failed encode is recorded but does not stop the caller, which then gets whatever bytes had
// arrived.
std::string encode(const Picture& p, int quality = 95) {
  Collect c;
  jpeg444::Options o{quality};
  auto s = jpeg444::Encode(c, p, &o);
  EXPECT_TRUE(s) << s.error().message();
  return c.bytes;
}

RGBA gradient(int w, int h) {
  RGBA p(rect(w, h));
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      uint8_t* q = p.at(x, y);
      // The divisor is kept at 1 or more so that a picture one pixel wide or high does not divide
      // by zero.
      q[0] = uint8_t(x * 255 / std::max(1, w - 1));
      q[1] = uint8_t(y * 255 / std::max(1, h - 1));
      q[2] = uint8_t(std::min(255, x * 3 + y * 2));
      q[3] = 255;
    }
  return p;
}

// The segment after the marker `m` (its bytes after the length), or empty.
std::string segment(const std::string& jpeg, uint8_t m) {
  // Starts at 2 to step over the start-of-image marker, which has no length field.
  for (size_t i = 2; i + 4 <= jpeg.size();) {
    if (uint8_t(jpeg[i]) != 0xff) return {};
    uint8_t marker = uint8_t(jpeg[i + 1]);
    size_t len = size_t(uint8_t(jpeg[i + 2])) << 8 | uint8_t(jpeg[i + 3]);
    // The stored length counts its own two bytes: a length of 17 gives 15 bytes of content.
    if (marker == m) return jpeg.substr(i + 4, len - 2);
    // Entropy-coded data follows the scan header and has no lengths to step by, so the walk must
    // end here.
    if (marker == 0xda) return {};
    i += 2 + len;
  }
  return {};
}

TEST(Encode, ColourPicturesDecodeAsWrittenWithoutSubsampling) {
  RGBA p = gradient(37, 29);
  std::string jpeg = encode(p, 95);
  std::string frame = segment(jpeg, 0xc0);
  // One byte of precision, two each of height and width, one component count, then three bytes for
  // each of three components: 6 + 9 = 15.
  ASSERT_EQ(frame.size(), 15u);
  EXPECT_EQ(uint8_t(frame[5]), 3);
  for (int c = 0; c < 3; c++) {
    EXPECT_EQ(uint8_t(frame[6 + 3 * c]), c + 1);
    // The sampling factors sit in two half-bytes, horizontal then vertical, so 0x11 is 1×1.
    EXPECT_EQ(uint8_t(frame[7 + 3 * c]), 0x11) << "component " << c;
    EXPECT_EQ(uint8_t(frame[8 + 3 * c]), c == 0 ? 0 : 1);
  }
  EXPECT_TRUE(segment(jpeg, 0xe0).empty()) << "no application segment of its own";
  auto back = photo::DecodeBytes(jpeg);
  ASSERT_TRUE(back) << back.error().message();
  ASSERT_EQ(back->width, 37);
  ASSERT_EQ(back->height, 29);
  int worst = 0;
  for (int y = 0; y < 29; y++)
    for (int x = 0; x < 37; x++)
      for (int c = 0; c < 3; c++) worst = std::max(worst, std::abs(int(back->pix.data()[(y * 37 + x) * 4 + c]) - int(p.at(x, y)[c])));
  EXPECT_LE(worst, 8);
}

TEST(Encode, GreyPicturesHaveOneComponentAndTwoHuffmanTables) {
  Gray g(rect(20, 10));
  for (int y = 0; y < 10; y++)
    for (int x = 0; x < 20; x++) *g.at(x, y) = uint8_t(x * 12);
  std::string jpeg = encode(g);
  EXPECT_EQ(uint8_t(segment(jpeg, 0xc0)[5]), 1);
  // The DC table takes 1 + 16 + 12 = 29 bytes and the AC table 1 + 16 + 162 = 179, together 208.
  EXPECT_EQ(segment(jpeg, 0xc4).size(), 208u);  // length 210 less its two bytes
  auto back = photo::DecodeBytes(jpeg);
  ASSERT_TRUE(back);
  EXPECT_NEAR(back->pix.data()[(5 * 20 + 10) * 4], 120, 3);
}

TEST(Encode, QualityScalesTheStandardTables) {
  uint8_t t[64];
  struct Case {
    int quality;
    int first;   // luminance entry 0 (16 unscaled)
    int last;    // luminance entry 63 (99 unscaled)
  };
  // The expected values fit a percentage of 200 − 2 × quality from 50 upwards: quality 75 gives 50
  // %, so 16 becomes 8 and 99 rounds to 50. At 100 the percentage is 0 and entries are held at 1,
  // as a quantiser step cannot be zero.
  for (Case c : {Case{50, 16, 99}, Case{100, 1, 1}, Case{0, 255, 255}, Case{1, 255, 255}, Case{75, 8, 50},
                 Case{-3, 255, 255}, Case{250, 1, 1}}) {
    jpeg444::scaledTable(0, c.quality, t);
    EXPECT_EQ(t[0], c.first) << "quality " << c.quality;
    EXPECT_EQ(t[63], c.last) << "quality " << c.quality;
  }
  // The zig-zag order: the second entry is row 0, column 1 (11), the third row 1, column 0 (12).
  jpeg444::scaledTable(0, 50, t);
  EXPECT_EQ(t[1], 11);
  EXPECT_EQ(t[2], 12);
  jpeg444::scaledTable(1, 50, t);
  EXPECT_EQ(t[0], 17);
  EXPECT_EQ(t[63], 99);
  // Without options the quality is 75: the same tables as asking for 75.
  Collect none, seventyFive;
  ASSERT_TRUE(jpeg444::Encode(none, gradient(8, 8)));
  jpeg444::Options o{75};
  ASSERT_TRUE(jpeg444::Encode(seventyFive, gradient(8, 8), &o));
  EXPECT_EQ(none.bytes, seventyFive.bytes);
}

TEST(Encode, AUniformMidGreyBlockIsDCZeroAndAnImmediateEndOfBlock) {
  Gray g(rect(8, 8));
  std::fill(g.pix, g.pix + 64, uint8_t{128});
  std::string jpeg = encode(g);
  // DC category 0 ("00"), end of block ("1010"), seven padding ones: one whole byte, 0x2B.
  ASSERT_GE(jpeg.size(), 5u);
  // The six code bits and the first two padding ones make 00101011. The other two bytes are the
  // end-of-image marker.
  EXPECT_EQ(jpeg.substr(jpeg.size() - 3), std::string("\x2b\xff\xd9", 3));
}

TEST(Encode, BoundsStartWhereThePictureStarts) {
  RGBA whole = gradient(40, 30);
  // The rectangle gives two corners, so the part is 25 − 5 = 20 wide and 19 − 7 = 12 high.
  RGBA part = whole.sub({5, 7, 25, 19});
  std::string jpeg = encode(part, 100);
  std::string frame = segment(jpeg, 0xc0);
  EXPECT_EQ((uint8_t(frame[1]) << 8) | uint8_t(frame[2]), 12);  // height
  EXPECT_EQ((uint8_t(frame[3]) << 8) | uint8_t(frame[4]), 20);  // width
  auto back = photo::DecodeBytes(jpeg);
  ASSERT_TRUE(back);
  EXPECT_NEAR(back->pix.data()[0], whole.at(5, 7)[0], 3);
  EXPECT_NEAR(back->pix.data()[1], whole.at(5, 7)[1], 3);
}

TEST(Encode, TooLargeIsRefusedBeforeAnythingIsWritten) {
  Collect c;
  // The frame header holds each side in 16 bits, so 65535 is the largest that fits.
  Gray wide(rect(65536, 1));
  auto s = jpeg444::Encode(c, wide);
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().message(), "jpeg: image is too large to encode");
  EXPECT_TRUE(c.bytes.empty());
  Gray widest(rect(65535, 1));
  Collect ok;
  EXPECT_TRUE(jpeg444::Encode(ok, widest));
  // libjpeg reads at most 65500 a side, so the frame header speaks for the file.
  std::string frame = segment(ok.bytes, 0xc0);
  EXPECT_EQ((uint8_t(frame[3]) << 8) | uint8_t(frame[4]), 65535);
}

TEST(Encode, TheFirstWriteErrorStopsTheOutput) {
  struct Failing : jpeg444::Writer {
    int calls = 0;
    core::Status Write(std::string_view) override {
      calls++;
      return core::fail("disk full");
    }
  } w;
  auto s = jpeg444::Encode(w, gradient(300, 300));
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().message(), "disk full");
  // A single call shows that neither a later piece nor a closing flush reaches the writer after
  // the failure.
  EXPECT_EQ(w.calls, 1);
}

TEST(Encode, OtherPictureKindsAreReadThroughTheirColours) {
  // A YCbCr picture is written from its own samples; an NRGBA one from its colours.
  picture::YCbCr ycc(rect(16, 16), picture::Sampling::s420);
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 16; x++) {
      ycc.y[ycc.yOffset(x, y)] = uint8_t(16 * x);
      // With 4:2:0 sampling four pixels share one chroma sample, so each is set repeatedly to the
      // same value.
      ycc.cb[ycc.cOffset(x, y)] = 100;
      ycc.cr[ycc.cOffset(x, y)] = 160;
    }
  auto back = photo::DecodeBytes(encode(ycc, 100));
  ASSERT_TRUE(back);
  auto want = picture::ycc16(16 * 9, 100, 160);
  // The sample is column 9 of row 3, where luma is 144; the shift brings the 16-bit colour down to
  // 8 bits.
  EXPECT_NEAR(back->pix.data()[(3 * 16 + 9) * 4], want.r >> 8, 3);
  picture::NRGBA n(rect(8, 8));
  for (int i = 0; i < 64; i++) {
    n.pix[4 * i] = 200, n.pix[4 * i + 1] = 100, n.pix[4 * i + 2] = 50, n.pix[4 * i + 3] = 255;
  }
  auto nb = photo::DecodeBytes(encode(n, 100));
  ASSERT_TRUE(nb);
  EXPECT_NEAR(nb->pix.data()[0], 200, 2);
  EXPECT_NEAR(nb->pix.data()[2], 50, 2);
}

TEST(Fdct, IsEightTimesTheOrthonormalTransform) {
  int32_t b[64];
  std::fill(b, b + 64, 255);
  jpeg444::fdct(b);
  // A flat block of 127 after the level shift has an orthonormal DC of 8 × 127 = 1016, and the
  // extra factor of 8 makes it 8128.
  EXPECT_NEAR(b[0], 8 * 8 * 127, 1);
  for (int i = 1; i < 64; i++) EXPECT_EQ(b[i], 0) << i;
  // A single horizontal cosine of frequency 1 lands in coefficient (0, 1).
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 8; x++) b[8 * y + x] = 128 + int32_t(std::lround(100 * std::cos((2 * x + 1) * M_PI / 16)));
  jpeg444::fdct(b);
  // 8 × orthonormal: 8 × sqrt(1/8) × sqrt(2/8) × 8 rows × (100 × 4) ≈ 4525.5.
  EXPECT_NEAR(b[1], 4525, 16);
  EXPECT_NEAR(b[0], 0, 2);
  // Coefficient 8 is the vertical counterpart of coefficient 1, so a transposed result would show
  // up here.
  EXPECT_NEAR(b[8], 0, 2);
}

}  // namespace

/*
 * Checks the decoders, the upright copies and the reuse of pixel buffers on pictures built in
 * code, so no photo files are needed. A picture is encoded to JPEG or PNG bytes, read back from
 * memory or through a temporary file, and compared by size, sample pixels or mean difference. The
 * last test watches process-wide counters and the resident memory of the process, so it first
 * drops kept buffers and then steps a worker thread through a fixed order.
 */
#include "photo/decode.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "memory/memory.h"
#include "photo/scan_testing.h"
#include "photo/upright.h"

namespace photo {
namespace {

using testing::busy;
using testing::solid;

// Rewinds so that reading starts at the first byte. The caller closes the handle, which also
// deletes the temporary file.
std::FILE* memfile(const std::string& bytes) {
  std::FILE* f = std::tmpfile();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::rewind(f);
  return f;
}

TEST(Decode, HeaderOfJpegAndPng) {
  auto jpeg = ReadHeader(testing::jpeg_bytes(busy(64, 40)));
  ASSERT_TRUE(jpeg);
  EXPECT_EQ(jpeg->format, Format::jpeg);
  EXPECT_EQ(jpeg->width, 64);
  EXPECT_EQ(jpeg->height, 40);
  EXPECT_FALSE(jpeg->cmyk);

  auto png = ReadHeader(testing::png_bytes(busy(30, 20), true));
  ASSERT_TRUE(png);
  EXPECT_EQ(png->format, Format::png);
  EXPECT_EQ(png->width, 30);
  EXPECT_TRUE(png->alpha);

  EXPECT_FALSE(ReadHeader(std::string("GIF89a....")));
  // A start-of-image marker and an APP0 marker with no segment length after it: the format is
  // recognisable but no size can be read.
  EXPECT_FALSE(ReadHeader(std::string("\xFF\xD8\xFF\xE0", 4)));  // cut short
}

TEST(Decode, ScaledJpegSizes) {
  std::FILE* f = memfile(testing::jpeg_bytes(busy(801, 400)));
  // Sizes round up: 801 / 8 = 100.125 gives 101. The handle is not rewound between rounds, so
  // every decode has to find the start of the file itself.
  for (auto [k, w, h] : {std::tuple{1, 801, 400}, {2, 401, 200}, {4, 201, 100}, {8, 101, 50}}) {
    auto img = DecodeJpegScaled(f, k);
    ASSERT_TRUE(img) << k;
    EXPECT_EQ(img->width, w) << k;
    EXPECT_EQ(img->height, h) << k;
  }
  EXPECT_FALSE(DecodeJpegScaled(f, 3));
  std::fclose(f);
}

TEST(Decode, ColoursSurviveJpegAndCmykJpeg) {
  Image red = solid(32, 32, 200, 30, 40);
  for (bool cmyk : {false, true}) {
    auto img = DecodeBytes(testing::jpeg_bytes(red, nullptr, 95, cmyk));
    ASSERT_TRUE(img) << cmyk;
    const uint8_t* p = img->at(16, 16);
    // JPEG is lossy, so each channel may drift by up to 6 levels; alpha is not stored and must be
    // exactly 255.
    EXPECT_NEAR(p[0], 200, 6) << cmyk;
    EXPECT_NEAR(p[1], 30, 6) << cmyk;
    EXPECT_NEAR(p[2], 40, 6) << cmyk;
    EXPECT_EQ(p[3], 255);
  }
}

TEST(Decode, TransparentPngIsFlattenedOnWhite) {
  Image clear = testing::painted(4, 4, [](int x, int, uint8_t* p) {
    p[0] = 0, p[1] = 0, p[2] = 0;
    p[3] = x < 2 ? 0 : 255;  // left half transparent black, right half opaque black
  });
  auto img = DecodeBytes(testing::png_bytes(clear, true));
  ASSERT_TRUE(img);
  EXPECT_FALSE(img->opaque);
  Image flat = OnWhite(std::move(*img));
  EXPECT_TRUE(flat.opaque);
  EXPECT_EQ(flat.at(0, 0)[0], 255);
  EXPECT_EQ(flat.at(3, 0)[0], 0);
  EXPECT_EQ(flat.at(3, 0)[3], 255);
}

// A PNG whose header claims 30000 × 30000 pixels: refused before any pixel memory is taken.
TEST(Decode, PictureAbovePixelCapIsRefused) {
  std::string png = testing::png_bytes(solid(8, 8, 1, 2, 3));
  auto put_be = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) png[at + i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
  };
  // Width and height are big-endian at bytes 16 and 20, after the 8-byte signature, the chunk
  // length and the chunk type. 30000 is stored as 00 00 75 30.
  put_be(16, 30000);
  put_be(20, 30000);
  // The IHDR checksum covers the new size.
  uint32_t crc = 0xFFFFFFFFu;
  // The checksum runs over the chunk type and its 13 data bytes, 12 to 28, and is stored
  // complemented at byte 29. Without it the file could be refused for a bad checksum instead of
  // its size.
  for (size_t i = 12; i < 29; ++i) {
    crc ^= static_cast<uint8_t>(png[i]);
    for (int b = 0; b < 8; ++b) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  put_be(29, ~crc);
  auto h = ReadHeader(png);
  ASSERT_TRUE(h) << h.error().message();
  // Reading the header does not apply the pixel cap; only decoding refuses the 900 million pixels.
  EXPECT_EQ(h->width, 30000);
  int64_t before = PeakPixelBytes();
  ResetPeakPixelBytes();
  auto img = DecodeBytes(png);
  ASSERT_FALSE(img);
  EXPECT_EQ(img.error().message(), "a picture of 30000x30000 pixels is too large to decode");
  // Decoding in full would take 3.6 GB, so a peak under 1 MiB shows the refusal came before the
  // allocation.
  EXPECT_LT(PeakPixelBytes(), int64_t{1} << 20);
  (void)before;
}

TEST(Decode, GrayRoadMatchesGrayOfShrunkDecode) {
  Image pic = busy(1700, 1100);
  std::FILE* f = memfile(testing::jpeg_bytes(pic, nullptr, 92));
  auto colour = DecodeJpegScaled(f, 2);
  ASSERT_TRUE(colour);
  GrayImage via_colour = uprightGrayEdge(*colour, kGrayEdge);
  auto direct = DecodeJpegScaledGray(f, 2, kGrayEdge);
  ASSERT_TRUE(direct);
  ASSERT_EQ(direct->width, via_colour.width);
  ASSERT_EQ(direct->height, via_colour.height);
  double diff = 0;
  for (int y = 0; y < direct->height; ++y) {
    for (int x = 0; x < direct->width; ++x) diff += std::abs(direct->at(x, y) - via_colour.at(x, y));
  }
  // The two roads round at different steps, so they are held to a mean difference under 2 gray
  // levels, not to equality.
  EXPECT_LT(diff / (direct->width * direct->height), 2.0);
  std::fclose(f);
  std::FILE* c = memfile(testing::jpeg_bytes(pic, nullptr, 90, true));
  EXPECT_FALSE(DecodeJpegScaledGray(c, 2, kGrayEdge));
  std::fclose(c);
}

TEST(Upright, SizesOfCopies) {
  struct Case {
    int w, h, turn;
    int gray_w, gray_h, colour_w, colour_h;
  };
  // The turn comes before the fit: 4000x3000 at 90 becomes 3000x4000, then 480x640. A side never
  // shrinks below 1 (5000 to 640 would leave 0.128), small pictures are not enlarged, and turns of
  // 45 or -90 leave the picture as it is.
  for (const Case& c : {Case{4000, 3000, 90, 480, 640, 1200, 1600}, Case{300, 200, 0, 300, 200, 300, 200},
                        Case{1, 5000, 0, 1, 640, 1, 1600}, Case{400, 100, 45, 400, 100, 400, 100},
                        Case{400, 100, -90, 400, 100, 400, 100}, Case{400, 100, 270, 100, 400, 100, 400}}) {
    Image pic(c.w, c.h);
    GrayImage g = uprightGray(pic, c.turn);
    EXPECT_EQ(g.width, c.gray_w) << c.w << "x" << c.h << " " << c.turn;
    EXPECT_EQ(g.height, c.gray_h) << c.w << "x" << c.h << " " << c.turn;
    Image col = uprightColour(pic, c.turn, kColourEdge);
    EXPECT_EQ(col.width, c.colour_w);
    EXPECT_EQ(col.height, c.colour_h);
  }
}

TEST(Upright, TurnsMovePixelsClockwise) {
  // 3 × 2 with distinct values: row 0 = 1 2 3, row 1 = 4 5 6.
  GrayImage g(3, 2);
  for (int i = 0; i < 6; ++i) g.pix[static_cast<size_t>(i)] = static_cast<uint8_t>(i + 1);
  auto rows = [](const GrayImage& t) {
    std::string s;
    for (int y = 0; y < t.height; ++y) {
      for (int x = 0; x < t.width; ++x) s += static_cast<char>('0' + t.at(x, y));
      s += '|';
    }
    return s;
  };
  // A clockwise quarter turn makes the left column, read from the bottom up, the top row: 4 then
  // 1.
  EXPECT_EQ(rows(turnedGray(g, 90)), "41|52|63|");
  EXPECT_EQ(rows(turnedGray(g, 180)), "654|321|");
  EXPECT_EQ(rows(turnedGray(g, 270)), "36|25|14|");
  EXPECT_EQ(rows(turnedGray(g, 45)), "123|456|");

  Image c(3, 2);
  // Only the red byte of each pixel is set, which is enough to follow where the pixel goes.
  for (int i = 0; i < 6; ++i) c.pix[static_cast<size_t>(i) * 4] = static_cast<uint8_t>(i + 1);
  Image t = turnedRGBA(c, 90);
  ASSERT_EQ(t.width, 2);
  EXPECT_EQ(t.at(0, 0)[0], 4);
  EXPECT_EQ(t.at(1, 2)[0], 3);
}

TEST(Upright, GrayUsesLumaWeights) {
  Image green = solid(2, 2, 0, 255, 0);
  // The product is 149.685, so this also pins rounding to nearest; cutting off would give 149.
  EXPECT_EQ(uprightGrayEdge(green, 640).at(0, 0), 150);  // 0.587 × 255
  Image white = solid(2, 2, 255, 255, 255);
  EXPECT_EQ(uprightGrayEdge(white, 640).at(1, 1), 255);
}

}  // namespace
}  // namespace photo

namespace photo {
namespace {

// The second field of statm is the resident size in pages, hence the multiplication by the page
// size. Gives 0 when it cannot be read.
long residentBytes() {
  long pages = 0, resident = 0;
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
  std::fclose(f);
  return resident * ::sysconf(_SC_PAGESIZE);
}

// Pixels of a large picture go back to the system once their work is over: a thread that lives
// on keeps nothing, work that keeps spares lets them go when it ends, and handing memory back
// lets them go at once.
TEST(PixelSpares, KeptOnlyWhileWorkKeepsThem) {
  const int side = 3072;  // 36 MiB of pixels: always a mapping of its own, given back when freed
  auto picture = [&] {
    Image big(side, side);
    // Writing every byte makes the pages resident, so a buffer that was not given back shows up in
    // the measurement.
    std::memset(big.pix.data(), 7, big.pix.size());
  };
  LetSparePixelsGo();
  const long before = residentBytes();
  // A worker that lives on after reading one large picture.
  std::mutex mu;
  std::condition_variable cv;
  bool read = false, finish = false;
  std::thread worker([&] {
    picture();
    std::unique_lock l(mu);
    read = true;
    cv.notify_all();
    // Keeps the thread alive during the measurement, so memory freed merely by a thread ending
    // cannot make the test pass.
    cv.wait(l, [&] { return finish; });
  });
  {
    std::unique_lock l(mu);
    cv.wait(l, [&] { return read; });
  }
  memory::HandBack();
  EXPECT_EQ(SparePixelBytes(), 0);
#if !defined(__SANITIZE_ADDRESS__)
  // (The address sanitizer holds freed memory back on purpose.)
  EXPECT_LT(residentBytes() - before, 16L << 20);
#endif
  {
    // The flag is set under the lock the worker waits with, so the wake-up cannot be missed and
    // the join cannot hang.
    std::lock_guard l(mu);
    finish = true;
  }
  cv.notify_all();
  worker.join();

  {
    PixelSpares keep;
    picture();
    EXPECT_GE(SparePixelBytes(), int64_t(side) * side * 4);
    picture();  // served by the kept buffer: still one
    EXPECT_EQ(SparePixelBytes(), int64_t(side) * side * 4);
    memory::HandBack();
    EXPECT_EQ(SparePixelBytes(), 0);
    picture();
    // Handing memory back empties the store but does not end the keeping: while `keep` lives, the
    // next released buffer is kept again.
    EXPECT_GT(SparePixelBytes(), 0);
  }
  EXPECT_EQ(SparePixelBytes(), 0);
}

}  // namespace
}  // namespace photo

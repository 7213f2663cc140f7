// Decoding JPEG files into their own planes and adopting them as pictures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "picture/encode.h"
#include "picture/picture.h"

namespace picture {
namespace {

// A temporary file that exists as long as the object, which therefore has to outlive any opening
// by path.
struct File {
  std::string path;
  explicit File(const std::string& bytes) {
    // mkstemp writes the chosen name into this array, so it must be writable, and path is copied
    // from it only after the call.
    char name[] = "/tmp/planes-test-XXXXXX";
    int fd = ::mkstemp(name);
    path = name;
    // The stream takes over the descriptor, so fclose both flushes the bytes and closes fd before
    // a test reads the file.
    std::FILE* f = ::fdopen(fd, "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  ~File() { std::remove(path.c_str()); }
};

// Opens, decodes and adopts in one go. A decoding error is passed on unchanged so that tests can
// compare its message, and the stream is closed on either way out.
core::Result<Picture> decodeFile(const std::string& path, bool refuseEarlyEnd = false) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
  auto planes = photo::DecodePlanes(f.get(), {refuseEarlyEnd});
  if (!planes) return core::fail(planes.error());
  return adoptPlanes(std::move(*planes));
}

// Soft colour changes, which libjpeg's smoothed chroma and the planes' own chroma agree on.
NRGBA soft(int w, int h) {
  NRGBA p(rect(w, h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* q = p.at(x, y);
      // Each channel moves by less than 60 over the whole picture: red rises from 60, green falls
      // from 200 and blue rises from 90. At a width of 77 the last column has red 60 + 76 × 60 /
      // 77 = 119.
      q[0] = static_cast<uint8_t>(60 + x * 60 / w), q[1] = static_cast<uint8_t>(200 - y * 60 / h);
      q[2] = static_cast<uint8_t>(90 + (x + y) * 60 / (w + h)), q[3] = 255;
    }
  return p;
}

// Decodes the same JPEG bytes twice, once into planes converted by toRGBA and once straight to
// RGB, and compares the two pixel by pixel.
TEST(Planes, EachSamplingMatchesLibjpegsRGB) {
  struct Case {
    Sampling s;
  } cases[] = {{Sampling::s444}, {Sampling::s422}, {Sampling::s420}, {Sampling::s440}};
  for (const Case& c : cases) {
    // Odd sizes, so that the planes' padding is exercised.
    std::string bytes = *encodeJPEG(soft(77, 53), {92, c.s});
    File file(bytes);
    auto pic = decodeFile(file.path);
    ASSERT_TRUE(pic);
    ASSERT_TRUE(std::holds_alternative<YCbCr>(*pic)) << int(c.s);
    EXPECT_EQ(std::get<YCbCr>(*pic).sampling, c.s);
    EXPECT_EQ(boundsOf(*pic), rect(77, 53));
    auto rgb = photo::DecodeBytes(bytes);
    ASSERT_TRUE(rgb);
    RGBA mine = toRGBA(*pic);
    // Collects the largest difference of any channel, so a failure reports how far apart the two
    // decodings are.
    int worst = 0;
    for (int y = 0; y < 53; ++y)
      for (int x = 0; x < 77; ++x)
        for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(mine.at(x, y)[k] - rgb->at(x, y)[k]));
    EXPECT_LE(worst, 2) << int(c.s);
  }
}

TEST(Planes, ScaledDecodeMatchesLibjpegsScaledRGB) {
  struct Case {
    Sampling s;
    int k;
  } cases[] = {{Sampling::s444, 2}, {Sampling::s422, 2}, {Sampling::s420, 2}, {Sampling::s440, 2},
               {Sampling::s420, 4}, {Sampling::s422, 8}, {Sampling::s420, 8}, {Sampling::s444, 8}};
  for (const Case& c : cases) {
    std::string bytes = *encodeJPEG(soft(77, 53), {92, c.s});
    File file(bytes);
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(file.path.c_str(), "rb"), &std::fclose);
    int askedW = 0, askedH = 0;
    // The callback receives the full size of the picture and answers with the divisor. It writes
    // to locals captured by reference, which shows that it was asked with 77 × 53 and not with a
    // reduced size.
    auto planes = photo::DecodePlanes(f.get(), {.shrinkFor = [&](int w, int h) {
                                                  askedW = w, askedH = h;
                                                  return c.k;
                                                }});
    ASSERT_TRUE(planes);
    EXPECT_EQ(askedW, 77);
    EXPECT_EQ(askedH, 53);
    Picture pic = adoptPlanes(std::move(*planes));
    // Sizes round up, so a partly filled last block still yields a pixel: for 8, (77 + 7) / 8 = 10
    // and (53 + 7) / 8 = 7.
    const int w = (77 + c.k - 1) / c.k, h = (53 + c.k - 1) / c.k;
    ASSERT_EQ(boundsOf(pic), rect(w, h)) << int(c.s) << " / " << c.k;
    // The first decoding has moved the file position, and the second one reads the same stream
    // from the start.
    std::rewind(f.get());
    auto rgb = photo::DecodeJpegScaled(f.get(), c.k);
    ASSERT_TRUE(rgb);
    ASSERT_EQ(rgb->width, w);
    RGBA mine = toRGBA(pic);
    int worst = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int i = 0; i < 3; ++i) worst = std::max(worst, std::abs(mine.at(x, y)[i] - rgb->at(x, y)[i]));
    EXPECT_LE(worst, 2) << int(c.s) << " / " << c.k;
  }
  // Any other answer than 2, 4 or 8 decodes the picture whole.
  File file(*encodeJPEG(soft(77, 53), {92, Sampling::s420}));
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(file.path.c_str(), "rb"), &std::fclose);
  auto whole = photo::DecodePlanes(f.get(), {.shrinkFor = [](int, int) { return 3; }});
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->width, 77);
  EXPECT_EQ(whole->height, 53);
  // The full-size result also keeps the chroma's halved columns.
  EXPECT_EQ(whole->across, 2);
}

TEST(Planes, GreyAndOtherKinds) {
  Gray g(rect(9, 9));
  // Columns are 20 apart, from 0 to 160, so column 4 holds 80. JPEG is lossy, hence the small
  // tolerances below.
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x) *g.at(x, y) = static_cast<uint8_t>(x * 20);
  File grey(*encodeJPEG(g, {100}));
  auto pic = decodeFile(grey.path);
  ASSERT_TRUE(pic);
  ASSERT_TRUE(std::holds_alternative<Gray>(*pic));
  EXPECT_NEAR(*std::get<Gray>(*pic).at(4, 4), 80, 1);
  {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(grey.path.c_str(), "rb"), &std::fclose);
    auto half = photo::DecodePlanes(f.get(), {.shrinkFor = [](int, int) { return 2; }});
    ASSERT_TRUE(half);
    Picture small = adoptPlanes(std::move(*half));
    ASSERT_TRUE(std::holds_alternative<Gray>(small));
    // Nine pixels halved and rounded up: (9 + 1) / 2 = 5.
    EXPECT_EQ(boundsOf(small), rect(5, 5));
    EXPECT_NEAR(*std::get<Gray>(small).at(2, 2), 90, 4);  // the average of columns 4 and 5
  }

  // A new picture is zeroed and so fully transparent, which is why the PNG has to come back as
  // NRGBA rather than as opaque RGBA.
  NRGBA glass(rect(3, 2));
  File png(*encodePNG(glass));
  pic = decodeFile(png.path);
  ASSERT_TRUE(pic);
  EXPECT_TRUE(std::holds_alternative<NRGBA>(*pic));
}

TEST(Planes, RefusesAHugeHeaderBeforeAllocating) {
  std::string bytes = *encodeJPEG(soft(16, 16), {80});
  // The frame header's height and width, after its marker, length and precision.
  size_t sof = bytes.find("\xFF\xC0");
  ASSERT_NE(sof, std::string::npos);
  // Both sizes are two bytes with the high byte first, and 0xEA60 is 60000. The marker, length and
  // precision take 2 + 2 + 1 bytes, which puts the height at sof + 5 and the width at sof + 7.
  for (size_t i : {sof + 5, sof + 7}) bytes[i] = static_cast<char>(0xEA), bytes[i + 1] = 0x60;  // 60000
  File file(bytes);
  // Without the reset, a higher peak left by earlier tests could hide an allocation made here.
  photo::ResetPeakPixelBytes();
  int64_t before = photo::PeakPixelBytes();
  auto pic = decodeFile(file.path);
  ASSERT_FALSE(pic);
  EXPECT_EQ(pic.error().message(), "a picture of 60000x60000 pixels is too large to decode");
  // The limit is 1 MiB, while even one byte per pixel would take 3.6 GB at the claimed size.
  EXPECT_LT(photo::PeakPixelBytes() - before, 1 << 20);
}

TEST(Planes, ADataCutShortIsAnErrorOnlyWhenAsked) {
  NRGBA busy = soft(256, 256);
  // The noise in the third channel compresses badly, so picture data makes up most of the file and
  // cutting it in half ends it inside that data, not in the headers.
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) busy.at(x, y)[2] = static_cast<uint8_t>((x * 7919 + y * 104729) % 251);
  std::string bytes = *encodeJPEG(busy, {90});
  File cut(bytes.substr(0, bytes.size() / 2));
  // Without the flag a shortened file still yields a picture; with it, the same bytes give an
  // error.
  EXPECT_TRUE(decodeFile(cut.path, false));
  auto strict = decodeFile(cut.path, true);
  ASSERT_FALSE(strict);
  EXPECT_EQ(strict.error().message(), "jpeg: the file ends before the picture does");
}

}  // namespace
}  // namespace picture

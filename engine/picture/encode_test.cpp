/*
 * Checks the encoders by decoding their output with photo::DecodeBytes and comparing pixels. JPEG
 * is lossy, so its results only have to be close, while PNG bytes of straight pictures must match
 * exactly.
 */
#include "picture/encode.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace picture {
namespace {

// Red rises from 0 to 255 across and green from top to bottom. Both sides must be at least 2,
// because the steps divide by w - 1 and h - 1.
NRGBA gradient(int w, int h, uint8_t alpha) {
  NRGBA p(rect(w, h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* q = p.at(x, y);
      q[0] = static_cast<uint8_t>(x * 255 / (w - 1)), q[1] = static_cast<uint8_t>(y * 255 / (h - 1)), q[2] = 90;
      q[3] = alpha;
    }
  return p;
}

// The largest difference in any colour channel; alpha is not compared. toRGBA moves the wanted
// picture to (0, 0), so sub-pictures line up with the decoded image.
int worst(const photo::Image& got, const Picture& want) {
  RGBA w = toRGBA(want);
  int d = 0;
  for (int y = 0; y < got.height; ++y)
    for (int x = 0; x < got.width; ++x)
      for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(got.at(x, y)[c] - w.at(x, y)[c]));
  return d;
}

TEST(EncodeJPEG, EveryKindDecodesBackClose) {
  Gray g(rect(40, 30));
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) *g.at(x, y) = static_cast<uint8_t>(x * 6);
  YCbCr ycc(rect(40, 30), Sampling::s422);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      ycc.y[ycc.yOffset(x, y)] = static_cast<uint8_t>(40 + x * 4);
      // Neighbouring columns share a chroma sample in 4:2:2, so each is written twice with the
      // same value.
      ycc.cb[ycc.cOffset(x, y)] = 110, ycc.cr[ycc.cOffset(x, y)] = 150;
    }
  struct Case {
    const char* name;
    Picture p;
    Sampling s;
  } cases[] = {{"nrgba 4:4:4", gradient(40, 30, 255), Sampling::s444},
               {"nrgba 4:2:0", gradient(40, 30, 255), Sampling::s420},
               {"grey", g, Sampling::s420},
               {"ycbcr", ycc, Sampling::s422},
               {"sub-picture", gradient(60, 50, 255).sub({10, 10, 50, 40}), Sampling::s444}};
  for (const Case& c : cases) {
    auto bytes = encodeJPEG(c.p, {95, c.s});
    ASSERT_TRUE(bytes) << c.name << ": " << bytes.error().message();
    auto back = photo::DecodeBytes(*bytes);
    ASSERT_TRUE(back) << c.name;
    EXPECT_EQ(back->width, 40);
    EXPECT_EQ(back->height, 30);
    // Leaves room for rounding, JPEG loss and shared chroma.
    EXPECT_LE(worst(*back, c.p), 6) << c.name;
  }
}

TEST(EncodeJPEG, QualityChangesTheSizeAndEmptyIsRefused) {
  NRGBA p = gradient(64, 64, 255);
  // Blue jumps between 0 and 250 from pixel to pixel, detail that takes clearly more bytes at the
  // higher quality.
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) p.at(x, y)[2] = static_cast<uint8_t>((x * 7919 + y * 104729) % 251);
  EXPECT_LT(encodeJPEG(p, {30})->size(), encodeJPEG(p, {95})->size());
  EXPECT_FALSE(encodeJPEG(NRGBA()));
}

TEST(EncodePNG, KeepsPixelsAndTransparency) {
  NRGBA straight = gradient(20, 10, 128);
  auto bytes = encodePNG(straight);
  ASSERT_TRUE(bytes);
  auto back = photo::DecodeBytes(*bytes);
  ASSERT_TRUE(back);
  EXPECT_FALSE(back->opaque);
  // NRGBA rows are copied unchanged into the PNG, so even half transparent pixels come back byte
  // for byte.
  EXPECT_EQ(std::memcmp(back->pix.data(), straight.pix, back->pix.size()), 0);

  // Premultiplied pixels go out divided by their alpha.
  RGBA pre(rect(1, 1));
  uint8_t* q = pre.at(0, 0);
  q[0] = 100, q[1] = 50, q[2] = 0, q[3] = 200;
  auto one = photo::DecodeBytes(*encodePNG(pre));
  ASSERT_TRUE(one);
  // 100 at alpha 200 is half of the full range, cut to 127; 50 is a quarter and gives 63.
  EXPECT_NEAR(one->at(0, 0)[0], 127, 1);
  EXPECT_NEAR(one->at(0, 0)[1], 63, 1);
  EXPECT_EQ(one->at(0, 0)[3], 200);
}

}  // namespace
}  // namespace picture

/*
 * Pins down what applyLook does to pixels, mostly on one-pixel pictures whose results can be
 * worked out by hand. pixel builds the input and at reads a pixel back as four numbers. The tests
 * go from a box without a look, through exact values for tones and light, to a comparison of two
 * tones and a picture with transparency whose bounds do not start at (0, 0).
 */
#include "printfile/looks.h"

#include <cstring>

#include <gtest/gtest.h>

namespace printfile {
namespace {

// A one-pixel opaque picture.
picture::RGBA pixel(uint8_t r, uint8_t g, uint8_t b) {
  picture::RGBA p(picture::rect(1, 1));
  uint8_t* q = p.at(0, 0);
  q[0] = r, q[1] = g, q[2] = b, q[3] = 255;
  return p;
}

std::array<int, 4> at(const picture::RGBA& p, int x, int y) {
  const uint8_t* q = p.at(x, y);
  return {q[0], q[1], q[2], q[3]};
}

TEST(ApplyLook, NoLookGivesThePictureItselfAndEveryLookACopy) {
  picture::RGBA p = pixel(10, 20, 30);
  album::PhotoBox plain;
  // Equal pix means the very same pixels, not a copy with equal colours.
  EXPECT_EQ(applyLook(p, plain).pix, p.pix);

  struct Case {
    const char* name;
    void (*set)(album::PhotoBox&);
  } cases[] = {
      {"flip", [](album::PhotoBox& b) { b.flip = true; }},
      {"mono", [](album::PhotoBox& b) { b.mono = true; }},
      {"tone", [](album::PhotoBox& b) { b.tone = "soft"; }},
      {"brightness", [](album::PhotoBox& b) { b.brightness = 0.1; }},
      {"contrast", [](album::PhotoBox& b) { b.contrast = -0.1; }},
  };
  for (const auto& c : cases) {
    album::PhotoBox b;
    c.set(b);
    picture::RGBA got = applyLook(p, b);
    // Mirroring a single pixel changes no colour, so for the flip only separate storage can make
    // pix differ.
    EXPECT_NE(got.pix, p.pix) << c.name;
    EXPECT_EQ(got.bounds, picture::rect(1, 1)) << c.name;
  }
}

TEST(ApplyLook, TonesAndLightOnKnownColours) {
  struct Case {
    const char* what;
    std::array<uint8_t, 3> in;
    std::string tone;
    bool mono;
    double brightness, contrast;
    // Rounded to whole numbers: red gives 255 × 0.2126 = 54.2, so 54. Mono-strong takes 60 / 255 =
    // 0.235 to 0.235 × 1.35 − 0.175 = 0.143, which is 36.
    std::array<int, 4> want;
  } cases[] = {
      {"mono red is its luma", {255, 0, 0}, "", true, 0, 0, {54, 54, 54, 255}},
      {"sepia white", {255, 255, 255}, "sepia", false, 0, 0, {255, 255, 241, 255}},
      {"brightness -1 is black", {200, 120, 40}, "", false, -1, 0, {0, 0, 0, 255}},
      {"contrast -1 is an even grey", {200, 120, 40}, "", false, 0, -1, {128, 128, 128, 255}},
      {"brightness 0.5 lifts by half and clamps", {200, 100, 10}, "", false, 0.5, 0, {255, 150, 15, 255}},
      // 0.7 × 2 = 1.4 is clamped to 1 before contrast 0.5 sees it: 0.75, not 0.95.
      {"clamped after every step", {0, 179, 0}, "", false, 1, -0.5, {64, 191, 64, 255}},
      {"an unknown name wins over mono", {200, 120, 40}, "nonsense", true, 0, 0, {200, 120, 40, 255}},
      {"mono-strong darkens the dark", {60, 60, 60}, "mono-strong", false, 0, 0, {36, 36, 36, 255}},
  };
  for (const auto& c : cases) {
    album::PhotoBox b;
    b.tone = c.tone, b.mono = c.mono, b.brightness = c.brightness, b.contrast = c.contrast;
    EXPECT_EQ(at(applyLook(pixel(c.in[0], c.in[1], c.in[2]), b), 0, 0), c.want) << c.what;
  }
}

TEST(ApplyLook, WarmKeepsMoreColourThanSepia) {
  // The distance between the strongest and the weakest channel, 0 for a grey.
  auto spread = [](std::array<int, 4> p) { return std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}); };
  album::PhotoBox warm, sep;
  warm.tone = "warm", sep.tone = "sepia";
  picture::RGBA blue = pixel(30, 60, 220);
  // Roughly (41, 66, 210) for warm against (89, 84, 92) for sepia, so both checks below hold by a
  // wide margin.
  auto w = at(applyLook(blue, warm), 0, 0), s = at(applyLook(blue, sep), 0, 0);
  EXPECT_GT(w[2], s[2]);  // the blue survives warm better
  EXPECT_GT(spread(w), 2 * spread(s));
}

TEST(ApplyLook, MirrorComesFirstAndKeepsAlpha) {
  picture::RGBA p(picture::Rect{5, 7, 8, 8});  // a sub-picture's bounds, not at (0, 0)
  // Premultiplied pixels: opaque red, half-covered green and full transparency. After the flip the
  // transparent one comes first, and it must stay all zero.
  uint8_t v[3][4] = {{255, 0, 0, 255}, {0, 128, 0, 128}, {0, 0, 0, 0}};
  for (int x = 0; x < 3; ++x) std::memcpy(p.at(5 + x, 7), v[x], 4);
  album::PhotoBox b;
  b.flip = true, b.mono = true;
  picture::RGBA got = applyLook(p, b);
  EXPECT_EQ(got.bounds, picture::rect(3, 1));
  EXPECT_EQ(at(got, 0, 0), (std::array<int, 4>{0, 0, 0, 0}));
  EXPECT_EQ(at(got, 1, 0), (std::array<int, 4>{92, 92, 92, 128}));  // 0.7152 × 128 + 0.5
  EXPECT_EQ(at(got, 2, 0), (std::array<int, 4>{54, 54, 54, 255}));
}

}  // namespace
}  // namespace printfile

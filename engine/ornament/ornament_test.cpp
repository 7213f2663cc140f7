/*
 * Checks the compiled-in ornaments against a table of expected sizes, the PNG files in the source
 * tree and a set of near-miss names. It also checks that repeated and concurrent lookups give one
 * shared picture.
 */
#include "ornament/ornament.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "photo/decode.h"

namespace {

// The pixel sizes that fix each ornament's aspect (cover layouts depend on them).
const std::pair<const char*, std::pair<int, int>> kSizes[] = {
    {"fern", {520, 1100}},      {"eucalyptus", {520, 1100}}, {"wildflower", {560, 1100}}, {"grass", {440, 1200}},
    {"notebook", {720, 520}},   {"clip", {150, 540}},        {"corner", {300, 300}},      {"pin", {160, 160}},
    {"dove", {1000, 820}},      {"flowerring", {820, 820}},  {"sprig", {900, 380}},       {"rays", {1200, 1200}},
    {"raysup", {1200, 1200}},   {"triangle", {400, 400}},    {"pennant", {1000, 280}},    {"ribbon", {1000, 150}},
    {"ticket", {1000, 333}},    {"tag", {600, 750}},         {"envelope", {1000, 605}},   {"wave", {1000, 120}},
    {"stitches", {1000, 1000}}, {"ticks", {1000, 1000}},     {"rosette", {1000, 1000}},   {"tail", {300, 700}},
    {"globe", {1000, 1000}},    {"stars", {1000, 120}},      {"halftone", {1840, 1840}},  {"line", {1000, 120}},
    {"string", {200, 600}},     {"mortarboard", {1000, 340}}, {"tassel", {260, 1000}},    {"stampring", {1000, 1000}},
};

// The table is compared with Names() by index, so a new ornament needs its row at the same
// position as its name. The size check comes first because the loop indexes both lists together.
TEST(Ornament, EveryPictureHasItsSizeAndIsRGBAWithTransparency) {
  ASSERT_EQ(std::size(kSizes), ornament::Names().size());
  for (size_t i = 0; i < std::size(kSizes); ++i) {
    auto [name, size] = kSizes[i];
    EXPECT_EQ(ornament::Names()[i], name);
    auto file = ornament::File(name);
    ASSERT_TRUE(file) << name;
    auto header = photo::ReadHeader(*file);
    ASSERT_TRUE(header) << name;
    EXPECT_EQ(header->format, photo::Format::png) << name;
    EXPECT_TRUE(header->alpha) << name;
    // Colour type 6 (RGBA) at 8 bits, straight from the PNG header.
    EXPECT_EQ(static_cast<int>((*file)[24]), 8) << name;
    // The offset follows from the PNG layout: 8 signature bytes, 8 for the chunk's length and
    // type, then 4 each for width and height, which puts the bit depth at 24 and the colour type
    // at 25.
    EXPECT_EQ(static_cast<int>((*file)[25]), 6) << name;
    const picture::NRGBA* image = ornament::Image(name);
    ASSERT_NE(image, nullptr) << name;
    EXPECT_EQ(image->bounds, picture::rect(size.first, size.second)) << name;
    EXPECT_EQ(ornament::Image(name), image) << name;  // decoded once
    EXPECT_DOUBLE_EQ(ornament::Aspect(name), double(size.first) / size.second) << name;
    // Each picture has both clear and drawn pixels.
    int clear = 0, drawn = 0;
    // Every third pixel in both directions is enough to find both kinds, and reads about one pixel
    // in nine.
    for (int y = 0; y < image->height(); y += 3)
      for (int x = 0; x < image->width(); x += 3) (image->at(x, y)[3] == 0 ? clear : drawn)++;
    EXPECT_GT(clear, 0) << name;
    EXPECT_GT(drawn, 0) << name;
  }
}

TEST(Ornament, FileServesOnlyTheFixedNames) {
  auto dove = ornament::File("dove");
  ASSERT_TRUE(dove);
  std::ifstream f(std::string(TV_SOURCE_DIR) + "/art/dove.png", std::ios::binary);
  // Binary mode matters above, since the embedded bytes must equal the file on disk exactly.
  EXPECT_EQ(*dove, std::string(std::istreambuf_iterator<char>(f), {}));
  // These vary case, folder, extension and trailing slash. File must refuse each, and the other
  // functions must then give their fallbacks: nullptr, an aspect of 1 and false.
  for (const char* name : {"Dove", "../dove", "dove.png", "art/dove", "", "icon/tessavine", "dove/"}) {
    auto got = ornament::File(name);
    ASSERT_FALSE(got) << name;
    EXPECT_EQ(got.error().message(), "no such ornament") << name;
    EXPECT_EQ(ornament::Image(name), nullptr) << name;
    EXPECT_EQ(ornament::Aspect(name), 1) << name;
    EXPECT_FALSE(ornament::Line(name)) << name;
  }
}

TEST(Ornament, AspectsAndOneColourDrawings) {
  EXPECT_DOUBLE_EQ(ornament::Aspect("ribbon"), 1000.0 / 150);
  EXPECT_EQ(ornament::Aspect("pin"), 1);
  // The eight names outside the one-colour list; 32 names less these 8 gives the 24 counted below.
  std::set<std::string> own = {"fern", "eucalyptus", "wildflower", "grass", "notebook", "clip", "corner", "pin"};
  int lines = 0;
  for (std::string_view name : ornament::Names()) {
    EXPECT_EQ(ornament::Line(name), !own.contains(std::string(name))) << name;
    lines += ornament::Line(name);
  }
  EXPECT_EQ(lines, 24);
}

TEST(Ornament, ManyReadersShareOnePicture) {
  std::vector<const picture::NRGBA*> got(8);
  std::vector<std::thread> readers;
  // Each thread writes only its own slot, and the slots are read after every join, so the vector
  // needs no lock.
  for (int i = 0; i < 8; ++i) readers.emplace_back([&, i] { got[i] = ornament::Image("halftone"); });
  for (auto& r : readers) r.join();
  for (auto* g : got) EXPECT_EQ(g, got[0]);
  EXPECT_NE(got[0], nullptr);
}

}  // namespace

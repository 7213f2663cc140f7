#include "printfile/layered.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace printfile {
namespace {

namespace fs = std::filesystem;

// The reference reading of PackBits, to check that packing loses nothing.
std::string unpack(std::string_view p) {
  std::string out;
  for (size_t i = 0; i < p.size();) {
    int n = static_cast<int8_t>(p[i++]);
    if (n >= 0) {
      out.append(p.substr(i, static_cast<size_t>(n) + 1));
      i += static_cast<size_t>(n) + 1;
    } else if (n != -128) {
      out.append(static_cast<size_t>(1 - n), p[i++]);
    }
  }
  return out;
}

TEST(PackBits, RunsAndLiterals) {
  struct Case {
    std::string row;
    std::string packed;
  } cases[] = {
      {"", ""},
      {"a", std::string("\0a", 2)},
      {"aa", "\xff" "a"},
      {"abc", std::string("\x02" "abc")},
      {"abbb", std::string("\x00" "a" "\xfe" "b", 4)},
      {"abcdd", std::string("\x02" "abc" "\xff" "d")},
  };
  for (const auto& c : cases) EXPECT_EQ(packBits(c.row), c.packed) << c.row;

  // 300 equal bytes: runs of 128, 128 and 44.
  EXPECT_EQ(packBits(std::string(300, 'x')), std::string("\x81x\x81x\xd5x"));
  // A literal stops at 128 bytes.
  std::string mixed;
  for (int i = 0; i < 200; i++) mixed += static_cast<char>(i);
  std::string p = packBits(mixed);
  EXPECT_EQ(static_cast<uint8_t>(p[0]), 127);
  EXPECT_EQ(static_cast<uint8_t>(p[129]), 71);
  for (const std::string& row : {mixed, std::string(300, 'x'), std::string("aabbbcdeeeeffg"), mixed + mixed})
    EXPECT_EQ(unpack(packBits(row)), row);
}

TEST(UsedBounds, HoldsEveryVisiblePixel) {
  picture::RGBA p(picture::rect(50, 40));
  EXPECT_EQ(usedBounds(p), picture::Rect{});
  p.at(10, 5)[3] = 1;
  p.at(30, 20)[3] = 255;
  EXPECT_EQ(usedBounds(p), (picture::Rect{10, 5, 31, 21}));
}

class PSDTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("psd-test-" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  static std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  static uint32_t be32(const std::string& s, size_t at) {
    return (uint32_t(uint8_t(s[at])) << 24) | (uint32_t(uint8_t(s[at + 1])) << 16) |
           (uint32_t(uint8_t(s[at + 2])) << 8) | uint32_t(uint8_t(s[at + 3]));
  }
  static uint16_t be16(const std::string& s, size_t at) { return uint16_t((uint8_t(s[at]) << 8) | uint8_t(s[at + 1])); }
  fs::path dir;
};

TEST_F(PSDTest, HeaderResolutionAndLayersAsReadersExpect) {
  picture::RGBA merged(picture::rect(120, 80));
  for (int y = 0; y < 80; y++)
    for (int x = 0; x < 120; x++) {
      uint8_t* px = merged.at(x, y);
      px[0] = 250, px[1] = 240, px[2] = 230, px[3] = 255;
    }
  picture::RGBA paper = merged;
  picture::RGBA photo(merged.bounds);
  for (int y = 10; y < 40; y++)
    for (int x = 20; x < 70; x++) {
      uint8_t* px = photo.at(x, y);
      px[0] = 100, px[1] = 50, px[2] = 25, px[3] = 128;  // half covered
    }
  std::vector<psdLayer> layers = {{"Paper", merged.bounds, paper},
                                  {"IMG_0001.jpg", usedBounds(photo), photo}};
  fs::path path = dir / "spread-01.psd";
  ASSERT_TRUE(writePSD(path.string(), merged, layers, 300));
  std::string f = read(path);
  ASSERT_GT(f.size(), 26u + 4 + 32);
  EXPECT_EQ(f.substr(0, 4), "8BPS");
  EXPECT_EQ(be16(f, 4), 1);
  EXPECT_EQ(be16(f, 12), 3);
  EXPECT_EQ(be32(f, 14), 80u);
  EXPECT_EQ(be32(f, 18), 120u);
  EXPECT_EQ(be16(f, 22), 8);
  EXPECT_EQ(be16(f, 24), 3);
  // Colour mode data is empty; the one resource is the resolution, 300 in 16.16 form.
  EXPECT_EQ(be32(f, 26), 0u);
  EXPECT_EQ(be32(f, 30), 28u);
  EXPECT_EQ(f.substr(34, 4), "8BIM");
  EXPECT_EQ(be16(f, 38), 1005);
  EXPECT_EQ(be32(f, 46), 300u * 65536u);
  // Two layers, "Paper" first.
  size_t layerInfo = 30 + 4 + 28;
  EXPECT_EQ(be32(f, layerInfo) , be32(f, layerInfo + 4) + 8);
  EXPECT_EQ(be32(f, layerInfo + 4) % 2, 0u);
  EXPECT_EQ(be16(f, layerInfo + 8), 2);
  size_t firstName = layerInfo + 10 + 16 + 2 + 24 + 8 + 4 + 4 + 4 + 4;
  EXPECT_EQ(f.substr(firstName, 6), "\x05Paper");
  // The photo layer's record: its rectangle (the colour is read back un-premultiplied below,
  // 100 × 255 / 128 in whole numbers).
  size_t second = layerInfo + 10 + 16 + 2 + 24 + 8 + 4 + 12 + 8;
  EXPECT_EQ(be32(f, second), 10u);
  EXPECT_EQ(be32(f, second + 4), 20u);
  EXPECT_EQ(be32(f, second + 8), 40u);
  EXPECT_EQ(be32(f, second + 12), 70u);

  if (std::system("command -v identify >/dev/null") == 0) {
    std::string out = (dir / "identify.txt").string();
    ASSERT_EQ(std::system(("identify -format '%[label] %wx%h %[fx:p{10,10}.r*255]\\n' '" + path.string() + "' > '" +
                           out + "' 2>&1").c_str()),
              0)
        << read(out);
    std::string text = read(out);
    EXPECT_NE(text.find("Paper 120x80"), std::string::npos) << text;
    EXPECT_NE(text.find("IMG_0001.jpg 50x30 199"), std::string::npos) << text;
  }
  for (const auto& e : fs::directory_iterator(dir))
    EXPECT_TRUE(e.path().extension() == ".psd" || e.path().extension() == ".txt") << e.path();
}

TEST_F(PSDTest, TooBigWritesNothing) {
  picture::RGBA tall(picture::rect(10, 30001));
  fs::path path = dir / "spread-02.psd";
  auto st = writePSD(path.string(), tall, {}, 300);
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().message(), "the spread is too big for a Photoshop file (10 × 30001 pixels)");
  EXPECT_TRUE(fs::is_empty(dir));
  auto missing = writePSD((dir / "no" / "x.psd").string(), picture::RGBA(picture::rect(4, 4)), {}, 300);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message().rfind("creating " + (dir / "no" / "x.psd").string() + ": ", 0), 0u);
}

}  // namespace
}  // namespace printfile

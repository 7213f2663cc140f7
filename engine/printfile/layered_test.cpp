/*
 * Checks the layered Photoshop output from its smallest pieces up to whole rendered spreads.
 * packBits is held against hand-packed rows and the local unpack, and writePSD against fixed byte
 * offsets, using flat pictures in place of a spread. The album tests go through renderLayered;
 * readPSD turns its file back into names, rectangles and the merged red plane. Both fixtures write
 * to a temporary directory of their own, so tests can also assert that a refused spread leaves no
 * file behind. Where the identify tool is installed, its reading of the layers is compared too.
 */
#include "printfile/layered.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fmt/format.h>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "printfile/canvas.h"
#include "printfile/photo_cuts.h"
#include "printfile/testing.h"

namespace printfile {
namespace {

namespace fs = std::filesystem;

// The reference reading of PackBits, to check that packing loses nothing.
std::string unpack(std::string_view p) {
  std::string out;
  for (size_t i = 0; i < p.size();) {
    // The header byte is signed: 0 to 127 announces n + 1 literal bytes, −1 to −127 announces 1 −
    // n copies of the next byte, and −128 is passed over alone. For 0xfe, n is −2, so the next
    // byte comes out three times.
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
  // Packed rows that hold a zero byte need an explicit length, because a string built from a plain
  // literal ends at the first zero. For "abbb" the four bytes are 0, a, 0xfe, b: one literal, then
  // a run of three.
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
  // No two neighbours are equal, so no run can form: header 127 and its 128 bytes fill positions 0
  // to 128, and the next header sits at 129 with 71 for the remaining 72 bytes.
  std::string p = packBits(mixed);
  EXPECT_EQ(static_cast<uint8_t>(p[0]), 127);
  EXPECT_EQ(static_cast<uint8_t>(p[129]), 71);
  for (const std::string& row : {mixed, std::string(300, 'x'), std::string("aabbbcdeeeeffg"), mixed + mixed})
    EXPECT_EQ(unpack(packBits(row)), row);
}

TEST(UsedBounds, HoldsEveryVisiblePixel) {
  picture::RGBA p(picture::rect(50, 40));
  EXPECT_EQ(usedBounds(p), picture::Rect{});
  // Alpha 1 of 255 already counts as visible. The right and bottom edges are exclusive, so the
  // pixel at (30, 20) makes the rectangle end at (31, 21).
  p.at(10, 5)[3] = 1;
  p.at(30, 20)[3] = 255;
  EXPECT_EQ(usedBounds(p), (picture::Rect{10, 5, 31, 21}));
}

class PSDTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs that run at the same time out of each other's
    // directories.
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
  // Big-endian, as the format stores its numbers. The bytes pass through uint8_t first: where char
  // is signed, a byte from 0x80 up would otherwise widen to a negative number and set all the
  // higher bits.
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
  // As large as the canvas but painted only from (20, 10) to (70, 40), so usedBounds has to cut
  // the layer down to 50 × 30.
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
  // The fixed header: version 1, three channels, height before width, 8 bits a channel, and colour
  // mode 3, which is RGB.
  EXPECT_EQ(f.substr(0, 4), "8BPS");
  EXPECT_EQ(be16(f, 4), 1);
  EXPECT_EQ(be16(f, 12), 3);
  EXPECT_EQ(be32(f, 14), 80u);
  EXPECT_EQ(be32(f, 18), 120u);
  EXPECT_EQ(be16(f, 22), 8);
  EXPECT_EQ(be16(f, 24), 3);
  // Colour mode data is empty; the one resource is the resolution, 300 in 16.16 form.
  EXPECT_EQ(be32(f, 26), 0u);
  // 28 is a 4-byte signature, a 2-byte id, 2 bytes of empty name, a 4-byte size and 16 bytes of
  // data. The data therefore starts at 34 + 12 = 46, with the horizontal resolution first.
  EXPECT_EQ(be32(f, 30), 28u);
  EXPECT_EQ(f.substr(34, 4), "8BIM");
  EXPECT_EQ(be16(f, 38), 1005);
  EXPECT_EQ(be32(f, 46), 300u * 65536u);
  // Two layers, "Paper" first.
  size_t layerInfo = 30 + 4 + 28;
  // The section's length also covers two 4-byte fields outside the layer info, namely the info's
  // own length and that of the global mask, hence the 8. The format wants the info padded to an
  // even length.
  EXPECT_EQ(be32(f, layerInfo) , be32(f, layerInfo + 4) + 8);
  EXPECT_EQ(be32(f, layerInfo + 4) % 2, 0u);
  EXPECT_EQ(be16(f, layerInfo + 8), 2);
  // Ahead of its name a record holds 16 bytes of rectangle, 2 of channel count, 6 for each of 4
  // channels, 8 of signature and blend mode, 4 of opacity and flags, then the lengths of the extra
  // data, the mask and the blending ranges.
  size_t firstName = layerInfo + 10 + 16 + 2 + 24 + 8 + 4 + 4 + 4 + 4;
  EXPECT_EQ(f.substr(firstName, 6), "\x05Paper");
  // The photo layer's record: its rectangle (the colour is read back un-premultiplied below,
  // 100 × 255 / 128 in whole numbers).
  size_t second = layerInfo + 10 + 16 + 2 + 24 + 8 + 4 + 12 + 8;
  EXPECT_EQ(be32(f, second), 10u);
  EXPECT_EQ(be32(f, second + 4), 20u);
  EXPECT_EQ(be32(f, second + 8), 40u);
  EXPECT_EQ(be32(f, second + 12), 70u);

  // A second opinion from an outside reader; without it the test rests on the offsets above. The
  // sampled point (10, 10) counts from the layer's own corner, so in the photo layer it falls on
  // painted pixels.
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
  // A working file left behind under another extension would fail here.
  for (const auto& e : fs::directory_iterator(dir))
    EXPECT_TRUE(e.path().extension() == ".psd" || e.path().extension() == ".txt") << e.path();
}

TEST_F(PSDTest, TooBigWritesNothing) {
  // One row over the format's limit of 30000 pixels a side; at 10 pixels the width plays no part
  // in the refusal.
  picture::RGBA tall(picture::rect(10, 30001));
  fs::path path = dir / "spread-02.psd";
  auto st = writePSD(path.string(), tall, {}, 300);
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().message(), "the spread is too big for a Photoshop file (10 × 30001 pixels)");
  EXPECT_TRUE(fs::is_empty(dir));
  auto missing = writePSD((dir / "no" / "x.psd").string(), picture::RGBA(picture::rect(4, 4)), {}, 300);
  ASSERT_FALSE(missing);
  // rfind from position 0 works as a starts-with test, which leaves the system's own wording after
  // the colon open.
  EXPECT_EQ(missing.error().message().rfind("creating " + (dir / "no" / "x.psd").string() + ": ", 0), 0u);
}


// What a reader finds in a layered file: its size, the layers' names and rectangles, and the
// merged image's red plane.
struct psdRead {
  int width = 0, height = 0;
  // In file order, bottom layer first; names[i] and rects[i] belong to the same layer.
  std::vector<std::string> names;
  std::vector<picture::Rect> rects;
  // One unpacked row per line of the image, read as red[y][x].
  std::vector<std::string> red;
};

psdRead readPSD(const std::string& f) {
  // Reads through at(), so a file that ends too early throws instead of giving stray numbers.
  auto be32 = [&](size_t at) {
    return (uint32_t(uint8_t(f.at(at))) << 24) | (uint32_t(uint8_t(f.at(at + 1))) << 16) |
           (uint32_t(uint8_t(f.at(at + 2))) << 8) | uint32_t(uint8_t(f.at(at + 3)));
  };
  auto be16 = [&](size_t at) { return uint16_t((uint8_t(f.at(at)) << 8) | uint8_t(f.at(at + 1))); };
  psdRead r;
  r.height = static_cast<int>(be32(14));
  r.width = static_cast<int>(be32(18));
  size_t at = 26;
  // From here on the position moves by the stored lengths, so unlike the fixed offsets above it
  // works for any number of layers and any length of name.
  at += 4 + be32(at);  // colour mode data
  at += 4 + be32(at);  // resources
  size_t section = at;
  int count = static_cast<int16_t>(be16(at + 8));
  size_t p = at + 10;
  for (int i = 0; i < count; i++) {
    // The record stores top, left, bottom, right, while Rect takes x0, y0, x1, y1.
    picture::Rect rect{static_cast<int>(be32(p + 4)), static_cast<int>(be32(p)), static_cast<int>(be32(p + 12)),
                       static_cast<int>(be32(p + 8))};
    size_t channels = be16(p + 16);
    size_t extra = p + 18 + 6 * channels + 12;
    size_t extraLength = be32(extra);
    // Steps over the extra data's length and the mask and blending-range lengths, both taken to be
    // zero, to reach the name's length byte.
    size_t name = extra + 4 + 4 + 4;
    r.names.push_back(f.substr(name + 1, uint8_t(f.at(name))));
    r.rects.push_back(rect);
    // The next record is found through the extra data's length, so the padding of the name needs
    // no arithmetic.
    p = extra + 4 + extraLength;
  }
  size_t merged = section + 4 + be32(section);
  EXPECT_EQ(be16(merged), 1);
  // After the 2-byte compression code, 1 for PackBits, comes a 2-byte packed size for each row of
  // each plane. Three planes make 6 bytes per row of height, and the red rows are the first after
  // that table.
  size_t rows = merged + 2 + 6 * static_cast<size_t>(r.height);
  for (int y = 0; y < r.height; y++) {
    size_t n = be16(merged + 2 + 2 * static_cast<size_t>(y));
    r.red.push_back(unpack(std::string_view(f).substr(rows, n)));
    rows += n;
  }
  return r;
}

// Whether any pixel of the red plane within r is darker than `below`.
bool darkIn(const psdRead& f, picture::Rect r, int below) {
  // r must lie inside the image, as the plane is indexed without a check; an empty r gives false.
  for (int y = r.y0; y < r.y1; y++)
    for (int x = r.x0; x < r.x1; x++)
      if (uint8_t(f.red[static_cast<size_t>(y)][static_cast<size_t>(x)]) < below) return true;
  return false;
}

class LayeredTest : public ::testing::Test {
 protected:
  // At this resolution the spread of 24.25 × 12.25 inches, bleed included, comes to 485 × 245
  // pixels.
  static constexpr int kDpi = 20;
  void SetUp() override {
    a = testing::albumOf({""}, {testing::writePhoto(dir / "red.jpg", 60, 45, {65535, 0, 0, 65535}),
                                testing::writePhoto(dir / "blue.jpg", 60, 45, {0, 0, 65535, 65535}),
                                testing::writePhoto(dir / "green.jpg", 60, 45, {0, 65535, 0, 65535})});
    // The photos stay in the album while the spread starts bare, so each test places its own
    // boxes: 0 is red, 1 blue and 2 green.
    a.spreads[0].boxes.clear();
    o.DotsPerInch = kDpi;
    o.Quality = 90;
  }
  album::TextBox text(double x, std::string blend) {
    album::TextBox t;
    t.id = static_cast<int64_t>(a.spreads[0].texts.size()) + 1;
    t.text = "WORDS";
    t.font = "Georgia";
    t.size = 72;
    t.colour = "#000000";
    t.area = {x, 8, 8, 3};
    t.blend = std::move(blend);
    return t;
  }
  // The pixels of an area of the spread.
  picture::Rect pixels(album::Area area) const { return boxInPixels(kDpi, area, a.spec.bleed); }
  psdRead render() {
    std::string path = dir / "spread-01.psd";
    auto st = renderLayered(path, a, 0, a.spreads[0], o);
    EXPECT_TRUE(st) << st.error().message();
    return readPSD(testing::readWhole(path));
  }
  testing::TempDir dir;
  album::Album a;
  Options o;
};

TEST_F(LayeredTest, PaperFirstThenEachVisiblePhotoThenWords) {
  // The green photo starts at 30 inches, beyond the 24.25-inch canvas. It stands between the other
  // two in the list, so the expected names also show that the order of the boxes is kept when one
  // is left out.
  a.spreads[0].boxes = {testing::box(0, 1, 1, 4, 3), testing::box(2, 30, 1, 4, 3), testing::box(1, 14, 2, 4, 3)};
  a.spreads[0].texts = {text(2, ""), text(14, "multiply")};
  psdRead f = render();
  EXPECT_EQ(f.width, 485);
  EXPECT_EQ(f.height, 245);
  // The photo pushed off the canvas has no layer.
  ASSERT_EQ(f.names, (std::vector<std::string>{"Paper", "red.jpg", "blue.jpg", "Words"}));
  EXPECT_EQ(f.rects[0], (picture::Rect{0, 0, 485, 245}));
  EXPECT_EQ(f.rects[1], pixels({1, 1, 4, 3}));
  EXPECT_EQ(f.rects[2], pixels({14, 2, 4, 3}));
  // The words layer holds the plain text only; the blended one is in the merged image.
  picture::Rect plain = pixels({2, 8, 8, 3}), blended = pixels({14, 8, 8, 3});
  EXPECT_FALSE(f.rects[3].intersect(plain).empty());
  EXPECT_TRUE(f.rects[3].intersect(blended).empty()) << f.rects[3].x0 << ".." << f.rects[3].x1;
  EXPECT_TRUE(darkIn(f, plain, 60));
  EXPECT_TRUE(darkIn(f, blended, 60));
  // The photos show in the merged image: red on the left page, no red on the right.
  picture::Rect red = pixels({1, 1, 4, 3}), blue = pixels({14, 2, 4, 3});
  // Sampled five pixels in from the corner, clear of the photo's edge, with loose limits because
  // JPEG does not keep colours exactly.
  EXPECT_GT(uint8_t(f.red[static_cast<size_t>(red.y0 + 5)][static_cast<size_t>(red.x0 + 5)]), 200);
  EXPECT_LT(uint8_t(f.red[static_cast<size_t>(blue.y0 + 5)][static_cast<size_t>(blue.x0 + 5)]), 40);

  if (std::system("command -v identify >/dev/null") == 0) {
    std::string out = dir / "identify.txt";
    // The bar and the newline close off each entry, so a size such as 485x24 cannot pass for
    // 485x245 in the search below.
    ASSERT_EQ(std::system(("identify -format '%[label]|%wx%h\\n' '" + (dir / "spread-01.psd") + "' > '" + out +
                           "' 2>&1").c_str()),
              0)
        << testing::readWhole(out);
    std::string text = testing::readWhole(out);
    for (size_t i = 0; i < f.names.size(); i++)
      EXPECT_NE(text.find(fmt::format("{}|{}x{}\n", f.names[i], f.rects[i].dx(), f.rects[i].dy())),
                std::string::npos)
          << f.names[i] << " in\n" << text;
  }
}

TEST_F(LayeredTest, OnlyPaperWhenNothingElseHasALayer) {
  struct Case {
    const char* what;
    std::vector<album::PhotoBox> boxes;
    bool blendedText;
  } cases[] = {
      {"plain paper", {}, false},
      {"a photo pushed off the canvas", {testing::box(0, -9, 1, 4, 3)}, false},
      {"a blended text", {}, true},
  };
  for (const auto& c : cases) {
    a.spreads[0].boxes = c.boxes;
    a.spreads[0].texts.clear();
    if (c.blendedText) a.spreads[0].texts = {text(2, "multiply")};
    psdRead f = render();
    EXPECT_EQ(f.names, std::vector<std::string>{"Paper"}) << c.what;
    // Tells a text without a layer from a text that was not drawn: the multiplied words are
    // missing from the names but must still darken the merged image.
    EXPECT_EQ(darkIn(f, pixels({2, 8, 8, 3}), 60), c.blendedText) << c.what;
  }
}

TEST_F(LayeredTest, TooWideASpreadWritesNothing) {
  // 101 inches with the bleed at 300 dots an inch.
  a.spec.pageWidth = 50.5 - a.spec.bleed;
  o.DotsPerInch = 300;
  auto st = renderLayered(dir / "spread-01.psd", a, 0, a.spreads[0], o);
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().message(), "spread 1: the spread is too big for a Photoshop file (30300 × 3675 pixels)");
  // Only the fixture's own photos may remain.
  for (const auto& e : fs::directory_iterator(dir.path)) EXPECT_EQ(e.path().extension(), ".jpg") << e.path();
}

}  // namespace
}  // namespace printfile

/*
 * Checks the libvips wrapper from loading the library through cutting, encoding and saving copies,
 * using small pictures drawn in memory. The fixture gives a test a scratch folder and helpers that
 * put encoded pictures there and read back the size of what was saved. Assertions run on decoded
 * pixels, JPEG header bytes or exact error text, so the wording of messages is part of what is
 * pinned down. Sizes and areas are chosen so that width, height, left and right cannot be confused
 * after a turn.
 */
#include "vips/vips.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "photo/decode.h"
#include "picture/encode.h"

namespace vips {
namespace {

namespace fs = std::filesystem;

class VipsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running at the same time apart. Tests within one process
    // share the name, so TearDown has to empty it between them.
    dir = fs::temp_directory_path() / ("vips-test-" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  std::string write(const std::string& name, const std::string& bytes) {
    std::string path = (dir / name).string();
    // The stream is a temporary that closes at the end of this statement, so the bytes are on disk
    // before the path is handed back.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // A colour photo whose left half is red and right half blue.
  std::string colourJPEG(int w, int h) {
    picture::RGBA p(picture::rect(w, h));
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) {
        uint8_t* px = p.at(x, y);
        px[0] = x < w / 2 ? 255 : 0, px[2] = x < w / 2 ? 0 : 255, px[3] = 255;
      }
    // Full-resolution colour at high quality keeps the red and blue edge sharp. The file name is
    // fixed: a second call in one test overwrites the first, and the refusal messages below quote
    // it.
    return write("photo.jpg", *picture::encodeJPEG(p, {95, picture::Sampling::s444}));
  }
  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // A missing or unreadable file gives 0 by 0, which fails the comparison instead of stopping the
  // test.
  static std::pair<int, int> sizeOf(const std::string& path) {
    auto h = photo::ReadHeader(read(path));
    return h ? std::pair{h->width, h->height} : std::pair{0, 0};
  }

  fs::path dir;
};

TEST(Start, TheSystemLibraryWorks) { EXPECT_EQ(Why(), ""); }

TEST(Start, ALibraryWithoutAFunctionNamesIt) {
  EXPECT_EQ(testing::loadReason(TV_FAKE_VIPS), std::string("loading ") + TV_FAKE_VIPS + ": vips_thumbnail");
  // Searching backwards from position 0 makes this a prefix test; the system loader's own words
  // follow and may differ.
  EXPECT_EQ(testing::loadReason("/nowhere/libvips.so").rfind("loading /nowhere/libvips.so: ", 0), 0u);
  // The real library keeps working after a refused one.
  EXPECT_TRUE(Ready());
}

TEST(Start, ThreadsComeFromTheEnvironment) {
  struct Case {
    const char* value;
    // Unset, zero, negative and non-numeric values all come out as one thread.
    int threads;
  } cases[] = {{nullptr, 1}, {"0", 1}, {"-2", 1}, {"two", 1}, {"4", 4}};
  for (const Case& c : cases) {
    if (c.value == nullptr)
      ::unsetenv("VIPS_CONCURRENCY");
    else
      ::setenv("VIPS_CONCURRENCY", c.value, 1);
    EXPECT_EQ(testing::threadCount(), c.threads) << (c.value ? c.value : "unset");
  }
  ::unsetenv("VIPS_CONCURRENCY");
}

TEST_F(VipsTest, CutScalesTheAreaAndTurnsAfterwards) {
  std::string path = colourJPEG(600, 400);
  // The sizing function is told the photo's size and answers with an area and the size to scale it
  // to, here half in both directions.
  auto flat = Cut(path, 0, [](int w, int h) {
    EXPECT_EQ(w, 600);
    EXPECT_EQ(h, 400);
    return Cutting{{0, 0, 600, 400}, 300, 200};
  });
  ASSERT_TRUE(flat) << flat.error().message();
  EXPECT_EQ(flat->width(), 300);
  EXPECT_EQ(flat->height(), 200);
  // JPEG and scaling are lossy, hence a threshold rather than exactly 255.
  EXPECT_GT(flat->at(10, 100)[0], 240);  // red on the left
  EXPECT_EQ(flat->at(10, 100)[3], 255);

  // The sizing still speaks of the photo before its turn: 300 by 200 is asked for and 200 by 300
  // comes out.
  auto turned = Cut(path, 90, [](int, int) { return Cutting{{0, 0, 600, 400}, 300, 200}; });
  ASSERT_TRUE(turned) << turned.error().message();
  EXPECT_EQ(turned->width(), 200);
  EXPECT_EQ(turned->height(), 300);
  // A clockwise quarter turn puts the photo's left (red) half on top.
  EXPECT_GT(turned->at(100, 10)[0], 240);
  EXPECT_GT(turned->at(100, 290)[2], 240);
}

TEST_F(VipsTest, CutRefusals) {
  picture::Gray grey(picture::rect(40, 30));
  std::string greyPath = write("grey.jpg", *picture::encodeJPEG(grey));
  picture::RGBA clear(picture::rect(40, 30));
  std::string pngPath = write("clear.png", *picture::encodePNG(clear));
  std::string photo = colourJPEG(60, 40);
  // Asks for the entire picture at its own size, so a refusal can only come from the file or the
  // turn.
  auto whole = [](int w, int h) { return Cutting{picture::rect(w, h), w, h}; };
  // Areas are given as corners, so {10, 0, 10, 40} has no width, while the case after it has a
  // good area but a zero output width.
  struct Case {
    std::string path;
    int turn;
    std::function<Cutting(int, int)> sizing;
    std::string error;
  } cases[] = {
      {greyPath, 0, whole, "not a plain colour photo"},
      {pngPath, 0, whole, "not a plain colour photo"},
      {photo, 0, [](int, int) { return Cutting{{10, 0, 10, 40}, 10, 10}; }, "nothing to cut from photo.jpg"},
      {photo, 0, [](int, int) { return Cutting{{0, 0, 60, 40}, 0, 10}; }, "nothing to cut from photo.jpg"},
      {photo, 45, whole, "turning photo.jpg"},
  };
  for (const Case& c : cases) {
    auto got = Cut(c.path, c.turn, c.sizing);
    ASSERT_FALSE(got) << c.error;
    EXPECT_EQ(got.error().message(), c.error);
  }
  auto missing = Cut((dir / "gone.jpg").string(), 0, whole);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message().rfind("opening gone.jpg: ", 0), 0u) << missing.error().message();
  // An area beyond the photo fails in the cutting step with libvips's own words.
  auto beyond = Cut(photo, 0, [](int, int) { return Cutting{{0, 0, 600, 40}, 60, 4}; });
  ASSERT_FALSE(beyond);
  EXPECT_EQ(beyond.error().message().rfind("cutting photo.jpg", 0), 0u) << beyond.error().message();
}

// The sampling factors of a JPEG's components, read from its frame header.
std::vector<int> samplingOf(const std::string& jpeg) {
  // Starts past the two-byte start-of-image marker and hops from segment to segment until a frame
  // header turns up.
  for (size_t i = 2; i + 9 < jpeg.size();) {
    if (static_cast<uint8_t>(jpeg[i]) != 0xFF) return {};
    uint8_t marker = static_cast<uint8_t>(jpeg[i + 1]);
    size_t len = (static_cast<uint8_t>(jpeg[i + 2]) << 8) | static_cast<uint8_t>(jpeg[i + 3]);
    if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
      // Marker, length, precision, height and width take 2 + 2 + 1 + 2 + 2 = 9 bytes, so the
      // component count is at offset 9. Three bytes per component follow, with the sampling
      // factors second, at offset 11.
      int n = static_cast<uint8_t>(jpeg[i + 9]);
      std::vector<int> out;
      for (int c = 0; c < n; c++) out.push_back(static_cast<uint8_t>(jpeg[i + 11 + 3 * c]));
      return out;
    }
    // The length counts its own two bytes but not the marker's: a length of 16 moves on by 18.
    i += 2 + len;
  }
  return {};
}

TEST_F(VipsTest, JPEGKeepsFullColourAndNoMetadata) {
  picture::RGBA p(picture::rect(64, 32));
  for (int y = 0; y < 32; y++)
    for (int x = 0; x < 64; x++) p.at(x, y)[0] = 200, p.at(x, y)[3] = 255;
  std::string got;
  auto [handled, st] = JPEG(p, {0, 0, 32, 32}, 90, [&](std::string_view b) {
    got = b;
    return core::Status{};
  });
  ASSERT_TRUE(handled);
  EXPECT_TRUE(st);
  auto h = photo::ReadHeader(got);
  ASSERT_TRUE(h);
  EXPECT_EQ(h->width, 32);
  // 0x11 is one by one, horizontal and vertical, for all three components, so colour is stored at
  // full resolution.
  EXPECT_EQ(samplingOf(got), (std::vector<int>{0x11, 0x11, 0x11}));
  // Straight after the start of image comes the frame or tables, never an APPn block.
  EXPECT_FALSE(static_cast<uint8_t>(got[3]) >= 0xE1 && static_cast<uint8_t>(got[3]) <= 0xEF);

  // Not handled, and nothing written, for sub-pictures and areas past the picture.
  bool wrote = false;
  auto write = [&](std::string_view) {
    wrote = true;
    return core::Status{};
  };
  // The area lies inside the sub-picture, whose coordinates stay those of its parent, so being a
  // sub-picture is the sole ground for refusing.
  EXPECT_FALSE(JPEG(p.sub({8, 0, 64, 32}), {8, 0, 40, 32}, 90, write).first);
  EXPECT_FALSE(JPEG(p, {0, 0, 65, 32}, 90, write).first);
  EXPECT_FALSE(wrote);
  // The write function's failure is the answer.
  auto [taken, failure] = JPEG(p, picture::rect(64, 32), 90, [](std::string_view) -> core::Status {
    return core::fail("disk full");
  });
  // Handled stays true when writing fails, which keeps a failed write distinct from a picture that
  // was not taken on.
  EXPECT_TRUE(taken);
  ASSERT_FALSE(failure);
  EXPECT_EQ(failure.error().message(), "disk full");
}

TEST_F(VipsTest, SaveCopiesEachFromTheOneBefore) {
  picture::RGBA p(picture::rect(1200, 800));
  for (int y = 0; y < 800; y++)
    for (int x = 0; x < 1200; x++) p.at(x, y)[1] = 180, p.at(x, y)[3] = 255;
  std::string big = (dir / "1600.jpg").string(), small = (dir / "360.jpg").string();
  ASSERT_TRUE(SaveCopies(p, 0, {{1600, big}, {360, small}}));
  EXPECT_EQ(sizeOf(big), (std::pair{1200, 800}));
  // The longer side is held to 360, so 800 becomes 800 * 360 / 1200 = 240. The 1600 limit above
  // leaves 1200 by 800 alone.
  EXPECT_EQ(sizeOf(small), (std::pair{360, 240}));
  // Smallest first: the larger copy cannot grow back.
  ASSERT_TRUE(SaveCopies(p, 0, {{360, small}, {1600, big}}));
  EXPECT_EQ(sizeOf(big), (std::pair{360, 240}));
  // The first copy turns, and the later ones are made from it.
  ASSERT_TRUE(SaveCopies(p, 90, {{1600, big}, {360, small}}));
  EXPECT_EQ(sizeOf(big), (std::pair{800, 1200}));
  EXPECT_EQ(sizeOf(small), (std::pair{240, 360}));
  // No temporaries are left.
  for (const auto& e : fs::directory_iterator(dir)) EXPECT_EQ(e.path().extension(), ".jpg") << e.path();
  // A grey picture and an empty list of copies are both refused.
  EXPECT_FALSE(SaveCopies(picture::Gray(picture::rect(10, 10)), 0, {{360, small}}));
  EXPECT_FALSE(SaveCopies(p, 0, {}));
}

TEST_F(VipsTest, SaveCopyOfFileShrinksAndLeavesTransparencyToTheCaller) {
  std::string photo = colourJPEG(600, 400);
  std::string copy = (dir / "copy.jpg").string();
  ASSERT_TRUE(SaveCopyOfFile(photo, 0, 360, copy));
  EXPECT_EQ(sizeOf(copy), (std::pair{360, 240}));
  ASSERT_TRUE(SaveCopyOfFile(photo, 270, 1600, copy));
  // The turn swaps 600 by 400, and the 1600 limit is above both sides.
  EXPECT_EQ(sizeOf(copy), (std::pair{400, 600}));  // never enlarged

  picture::RGBA clear(picture::rect(40, 30));
  std::string png = write("clear.png", *picture::encodePNG(clear));
  std::string none = (dir / "none.jpg").string();
  EXPECT_FALSE(SaveCopyOfFile(png, 0, 360, none));
  // A refusal must not leave an output file behind.
  EXPECT_FALSE(fs::exists(none));
}

}  // namespace
}  // namespace vips

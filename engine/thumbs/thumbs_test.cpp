/*
 * Checks the thumbnail code by the sizes, pixels, messages and leftover files it produces.
 * Pictures are mostly painted in memory with colours that encode the position, so a moved pixel
 * can be recognised, and files go into a TempDir that removes itself at the end of the test.
 * Written copies are judged by reading their size back from the header or by decoding them. The
 * orientation test also needs sample photos installed on the machine.
 */
#include "thumbs/thumbs.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "photo/camera_facts.h"
#include "photo/decode.h"
#include "picture/encode.h"

namespace thumbs {
namespace {

namespace fs = std::filesystem;
using picture::RGBA;
using picture::YCbCr;

struct TempDir {
  fs::path path;
  TempDir() {
    // mkdtemp fills in the XXXXXX in place, so it needs a writable string; its answer points into
    // t, and path copies it before t goes.
    std::string t = (fs::temp_directory_path() / "thumbs-test-XXXXXX").string();
    path = ::mkdtemp(t.data());
  }
  ~TempDir() { fs::remove_all(path); }
  std::string operator/(const std::string& name) const { return (path / name).string(); }
  // Names left in the folder that end in ".part".
  int parts() const {
    int n = 0;
    // Only the top folder is looked at, so a part file in a subfolder would not be counted.
    for (const auto& e : fs::directory_iterator(path)) n += e.path().string().ends_with(".part");
    return n;
  }
};

// The temporary stream closes at the end of the statement, so the bytes are in the file before the
// next line reads it.
void write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

picture::Rect sizeOfFile(const std::string& path) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
  // A file that can't be opened or read gives an empty rectangle, so the size comparison fails and
  // the test goes on.
  if (!f) return {};
  auto h = photo::ReadHeader(f.get());
  return h ? picture::rect(h->width, h->height) : picture::Rect{};
}

RGBA painted(int w, int h) {
  RGBA p(picture::rect(w, h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* q = p.at(x, y);
      // Red holds x, green y and blue their sum, each modulo 256: pixel (1, 0) is 1, 0, 1. Up to
      // 256 pixels each way no two are alike.
      q[0] = static_cast<uint8_t>(x), q[1] = static_cast<uint8_t>(y), q[2] = static_cast<uint8_t>(x + y), q[3] = 255;
    }
  return p;
}

photo::Photo record(const std::string& path, int turn) {
  photo::Photo p;
  p.Path = path;
  // Path and TurnClockwise are the only fields that Make and SaveCopies use.
  p.TurnClockwise = turn;
  return p;
}

TEST(Shrink, SizesTurnsAndNeverEnlarges) {
  struct Case {
    const char* name;
    Picture p;
    int turn, side;
    // The size after the turn: 40 × 80 to 10 is first scaled to 5 × 10, and the 270 degree turn
    // swaps that to 10 × 5.
    picture::Rect want;
  } cases[] = {
      {"6000x4000 planes to 360", YCbCr(picture::rect(6000, 4000), picture::Sampling::s420), 0, 360, picture::rect(360, 239)},
      {"300x200 to 1600", painted(300, 200), 0, 1600, picture::rect(300, 200)},
      {"300x200 to 1600, turned", painted(300, 200), 90, 1600, picture::rect(200, 300)},
      {"upright 40x80 to 10", painted(40, 80), 270, 10, picture::rect(10, 5)},
  };
  for (const Case& c : cases) EXPECT_EQ(Shrink(c.p, c.turn, c.side).bounds, c.want) << c.name;
  // The box reduction on the way: by 11 to 545 × 363.
  EXPECT_EQ(boxReduce(YCbCr(picture::rect(6000, 4000), picture::Sampling::s420), 11).bounds, picture::rect(545, 363));
  // Not enlarged means copied as it is.
  RGBA small = painted(30, 20);
  RGBA same = Shrink(small, 0, 1600);
  // At scale 1 the filter has to reproduce each source pixel exactly, so the bytes are compared
  // and not just the size.
  EXPECT_EQ(std::memcmp(same.pix, small.pix, 30 * 20 * 4), 0);
}

TEST(BoxReduce, AveragesLumaAndTakesChromaAtTheCentre) {
  YCbCr p(picture::rect(5, 3), picture::Sampling::s444);
  // The 99s fill the column and row that k = 2 leaves over; one of them reaching a sum would move
  // the averages below.
  int luma[3][5] = {{10, 20, 50, 60, 99}, {30, 41, 70, 80, 99}, {99, 99, 99, 99, 99}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) {
      p.y[p.yOffset(x, y)] = static_cast<uint8_t>(luma[y][x]);
      p.cb[p.cOffset(x, y)] = p.cr[p.cOffset(x, y)] = 128;
    }
  // The second block's centre holds the only colour that counts for it.
  p.cr[p.cOffset(3, 1)] = 200;
  RGBA out = boxReduce(p, 2);
  ASSERT_EQ(out.bounds, picture::rect(2, 1));  // the last column and row are dropped
  EXPECT_EQ(out.at(0, 0)[0], 25);              // (10 + 20 + 30 + 41) / 4, remainder dropped
  EXPECT_EQ(out.at(0, 0)[1], 25);
  // The second block's luma is (50 + 60 + 70 + 80) / 4 = 65.
  picture::RGB16 want = picture::ycc16(65, 128, 200);
  EXPECT_EQ(out.at(1, 0)[0], want.r >> 8);
  EXPECT_EQ(out.at(1, 0)[3], 255);
}

TEST(ReduceForTarget, OnlyPlanesWithRoomToSpare) {
  YCbCr big(picture::rect(4000, 3000), picture::Sampling::s420);
  struct Case {
    const char* name;
    Picture p;
    // A zero here has to be turned away before the factor is worked out, where it would be a
    // divisor.
    int tw, th;
    bool reduced;
    picture::Rect want;
  } cases[] = {
      {"room both ways", big, 1000, 1000, true, picture::rect(2000, 1500)},
      {"no room across", big, 2000, 1000, false, big.bounds},
      {"zero target", big, 0, 1000, false, big.bounds},
      {"rgba", painted(400, 300), 100, 100, false, picture::rect(400, 300)},
  };
  for (const Case& c : cases) {
    auto [p, reduced] = ReduceForTarget(c.p, c.tw, c.th);
    EXPECT_EQ(reduced, c.reduced) << c.name;
    EXPECT_EQ(picture::boundsOf(p), c.want) << c.name;
    if (!reduced) {
      // The very picture, not a copy.
      EXPECT_EQ(p.index(), c.p.index()) << c.name;
      if (auto* y = std::get_if<YCbCr>(&p)) {
        EXPECT_EQ(y->store, big.store) << c.name;
      }
    }
  }
}

TEST(TurnUpright, QuarterTurnsMoveEveryPixelAndOtherTurnsKeepThePicture) {
  RGBA p = painted(4, 3);
  // In a 4 × 3 source, 90 degrees sends (x, y) to (2 - y, x), so (1, 0) lands on (2, 1). A half
  // turn sends it to (3 - x, 2 - y) = (2, 2), and 270 degrees to (y, 3 - x) = (0, 2).
  struct Case {
    int turn;
    picture::Rect size;
    int x, y;  // where source pixel (1, 0) lands
  } cases[] = {{90, picture::rect(3, 4), 2, 1}, {180, picture::rect(4, 3), 2, 2}, {270, picture::rect(3, 4), 0, 2}};
  for (const Case& c : cases) {
    RGBA t = std::get<RGBA>(TurnUpright(p, c.turn));
    ASSERT_EQ(t.bounds, c.size) << c.turn;
    EXPECT_EQ(std::memcmp(t.at(c.x, c.y), p.at(1, 0), 4), 0) << c.turn;
  }
  // Equal pix pointers show that the pixels were handed on and not copied.
  for (int turn : {0, 45, -90}) EXPECT_EQ(std::get<RGBA>(TurnUpright(p, turn)).pix, p.pix) << turn;
  // Planes come out as RGBA.
  EXPECT_TRUE(std::holds_alternative<RGBA>(TurnUpright(YCbCr(picture::rect(4, 2), picture::Sampling::s420), 90)));
}

TEST(Decode, LaysTransparencyOnWhiteAndNamesTheFileOnFailure) {
  TempDir dir;
  picture::NRGBA clear(picture::rect(4, 4));
  clear.at(1, 1)[0] = 255, clear.at(1, 1)[3] = 255;
  write(dir / "clear.png", *picture::encodePNG(clear));
  auto pic = Decode(dir / "clear.png");
  ASSERT_TRUE(pic);
  RGBA rgba = picture::toRGBA(*pic);
  EXPECT_EQ(std::vector<uint8_t>(rgba.at(0, 0), rgba.at(0, 0) + 4), (std::vector<uint8_t>{255, 255, 255, 255}));
  EXPECT_EQ(std::vector<uint8_t>(rgba.at(1, 1), rgba.at(1, 1) + 4), (std::vector<uint8_t>{255, 0, 0, 255}));

  RGBA busy = painted(200, 200);
  // Blue that jumps from pixel to pixel compresses badly, so half of the JPEG still ends well
  // inside its image data.
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 200; ++x) busy.at(x, y)[2] = static_cast<uint8_t>((x * 7919 + y * 104729) % 251);
  std::string jpeg = *picture::encodeJPEG(busy, {90});
  write(dir / "cut.jpg", jpeg.substr(0, jpeg.size() / 2));
  write(dir / "notes.txt", "not a picture at all\n");
  std::string huge = jpeg;
  // FF C0 opens a baseline JPEG's frame header: two bytes of marker, two of length and one of
  // precision, then the height at +5 and the width at +7. Both are set to EA 60, so the file
  // claims 60000 × 60000 pixels.
  size_t sof = huge.find("\xFF\xC0");
  for (size_t i : {sof + 5, sof + 7}) huge[i] = static_cast<char>(0xEA), huge[i + 1] = 0x60;
  write(dir / "huge.jpg", huge);
  for (const char* name : {"cut.jpg", "notes.txt", "huge.jpg"}) {
    photo::ResetPeakPixelBytes();
    int64_t before = photo::PeakPixelBytes();
    auto bad = Decode(dir / name);
    ASSERT_FALSE(bad) << name;
    EXPECT_TRUE(bad.error().message().starts_with("decoding " + dir / name + ": ")) << bad.error().message();
    // Refusing may cost less than 8 MiB of pixels, so the size claimed by huge.jpg has to be
    // turned down before memory is taken for it.
    EXPECT_LT(photo::PeakPixelBytes() - before, 8 << 20) << name;
  }
  EXPECT_FALSE(Decode(dir / "missing.jpg"));
}

TEST(RealFiles, EveryOrientationDecodesAsStoredAndComesOutUpright) {
  const std::string samples = "/usr/share/gocode/src/github.com/rwcarlsen/goexif/exif/samples/";
  TempDir dir;
  for (int i = 1; i <= 8; ++i) {
    std::string path = samples + "f" + std::to_string(i) + "-exif.jpg";
    auto pic = Decode(path);
    ASSERT_TRUE(pic) << path;
    // Decode leaves the stored shape alone: orientations 5 to 8 include a quarter turn, so those
    // files are stored lying on their side.
    EXPECT_EQ(picture::boundsOf(*pic), i <= 4 ? picture::rect(40, 80) : picture::rect(80, 40)) << path;
    std::ifstream in(path, std::ios::binary);
    photo::Photo p = record(path, static_cast<int>(photo::readCameraFacts(in).Turn));
    std::string out = dir / ("f" + std::to_string(i) + ".jpg");
    // 1600 is more than either side, so nothing is scaled and the size shows the turn alone.
    ASSERT_TRUE(Make(p, 1600, out)) << path;
    EXPECT_EQ(sizeOfFile(out), picture::rect(40, 80)) << path;
  }
}

TEST(Save, WritesThroughAPartFileAndNamesItOnFailure) {
  TempDir dir;
  ASSERT_TRUE(Save(painted(64, 48), dir / "a.jpg"));
  EXPECT_EQ(sizeOfFile(dir / "a.jpg"), picture::rect(64, 48));
  EXPECT_EQ(dir.parts(), 0);

  // The folder does not exist, so open fails with an error other than EEXIST and Save gives up at
  // the first try.
  std::string missing = dir / "missing/a.jpg";
  auto st = Save(painted(8, 8), missing);
  ASSERT_FALSE(st);
  const std::string& m = st.error().message();
  EXPECT_TRUE(m.starts_with("creating " + missing + ".")) << m;
  EXPECT_NE(m.find(".part: open " + missing + "."), std::string::npos) << m;

  // An empty picture cannot be encoded: nothing is left behind.
  EXPECT_FALSE(Save(RGBA(), dir / "b.jpg"));
  EXPECT_FALSE(fs::exists(dir / "b.jpg"));
  EXPECT_EQ(dir.parts(), 0);
}

TEST(Save, TwoWritersOfOneCopyLeaveAValidFile) {
  TempDir dir;
  RGBA a = painted(300, 200), b = painted(200, 300);
  for (int round = 0; round < 5; ++round) {
    std::thread one([&] { EXPECT_TRUE(Save(a, dir / "same.jpg")); });
    std::thread two([&] { EXPECT_TRUE(Save(b, dir / "same.jpg")); });
    one.join();
    two.join();
    std::ifstream in(dir / "same.jpg", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    auto back = photo::DecodeBytes(bytes);
    ASSERT_TRUE(back);
    // Either writer may rename last, so 300 × 200 and 200 × 300 are both right; a mixed or cut
    // file would fail to decode or differ in area.
    EXPECT_EQ(back->width * back->height, 300 * 200);
    EXPECT_EQ(dir.parts(), 0);
  }
}

TEST(SaveCopies, WithoutLibvipsEachCopyComesFromTheOneBefore) {
  TempDir dir;
  struct Case {
    int turn;
    picture::Rect big, small;
  } cases[] = {{0, picture::rect(1200, 900), picture::rect(360, 270)}, {90, picture::rect(900, 1200), picture::rect(270, 360)}};
  for (const Case& c : cases) {
    std::vector<vips::Copy> copies = {{1600, dir / "1600.jpg"}, {360, dir / "360.jpg"}};
    // SaveCopies does not offer RGBA pixels to libvips, so photo.jpg need not exist. The 1600 copy
    // stays at 1200 × 900, and the 360 copy would be turned twice if the turn were applied again.
    ASSERT_TRUE(SaveCopies(painted(1200, 900), copies, record(dir / "photo.jpg", c.turn)));
    EXPECT_EQ(sizeOfFile(dir / "1600.jpg"), c.big) << c.turn;
    EXPECT_EQ(sizeOfFile(dir / "360.jpg"), c.small) << c.turn;
  }
  auto st = SaveCopies(painted(40, 30), {{360, dir / "gone/360.jpg"}}, record(dir / "photo.jpg", 0));
  ASSERT_FALSE(st);
  EXPECT_TRUE(st.error().message().starts_with("creating ")) << st.error().message();
}

}  // namespace
}  // namespace thumbs

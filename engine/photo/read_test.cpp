/*
 * Checks which decode readPhoto picks for a file, what that decode is charged, and which files are
 * refused. Apart from the two tests of plain arithmetic, each test writes files into a temporary
 * directory, steers the reading through ScanOptions or the plain Read, and then looks at the
 * record, the picture or copy given to a callback, or the error text. With DecodeWhenNoPreview on,
 * a preview whose long side is under 320 sends the reader on to the file's own picture, so the
 * preview sizes here choose the road. One test replaces the shared face finder maker and must set
 * another before it ends.
 */
#include "photo/read.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "photo/faces.h"
#include "photo/rest.h"
#include "photo/scan_testing.h"
#include "photo/yunet.h"
#include "photo/upright.h"

namespace photo {
namespace {

using testing::TempDir;

// The factor doubles while the long side, divided in whole numbers by the next factor, still
// reaches the target, and it stops at 8. For 6000, 6000 / 2 = 3000 passes but 6000 / 4 = 1500 does
// not, so the answer is 2. The pair 3200 and 3199 pins the edge: 3199 / 2 rounds down to 1599 and
// stays at 1.
TEST(Read, ShrinkFactorTable) {
  struct Case {
    int64_t L;
    int k;
  };
  for (const Case& c : {Case{6000, 2}, Case{12000, 4}, Case{20000, 8}, Case{3000, 1}, Case{3200, 2}, Case{3199, 1},
                        Case{100000, 8}}) {
    EXPECT_EQ(shrinkFactor(c.L, 1600), c.k) << c.L;
  }
}

TEST(Read, OpeningCostAndCharge) {
  // From a long side of 3200 the cost is a quarter of the pixels, below it twice the pixels. So
  // 6000 × 4000 costs less than 3000 × 2000, and 3200 × 100 gives 320,000 / 4 = 80,000.
  EXPECT_EQ(openingCost(6000, 4000), 6'000'000);
  EXPECT_EQ(openingCost(3000, 2000), 12'000'000);
  EXPECT_EQ(openingCost(3200, 100), 80'000);
  // A JPEG that is shrunk is charged its opening cost; anything decoded whole what it takes.
  EXPECT_EQ(chargeFor(Header{Format::jpeg, 6000, 4000}), 6'000'000);
  // Four bytes a pixel at full size: 6000 × 4000 × 4.
  EXPECT_EQ(chargeFor(Header{Format::png, 6000, 4000}), 96'000'000);
  // A CMYK JPEG still gets the factor 2, so its bytes are 3000 × 2000 × 4 = 24,000,000. That is
  // more than the opening cost of 6,000,000, and the larger of the two is charged.
  EXPECT_EQ(chargeFor(Header{Format::jpeg, 6000, 4000, true}), 24'000'000);
  // The factor is 1 here, so the 24,000,000 bytes of the whole picture win over the opening cost
  // of 12,000,000.
  EXPECT_EQ(chargeFor(Header{Format::jpeg, 3000, 2000}), 24'000'000);
}

// A 6400 × 4000 JPEG with a 160 × 120 EXIF preview and the turn 90: the record is upright,
// the measures come from the preview and faces are looked for on the shrunk decode.
TEST(Read, PreviewForMeasuresShrunkDecodeForFaces) {
  TempDir dir;
  testing::Exif exif;
  exif.orientation = 6;
  exif.taken = "2024:06:01 10:11:12";
  // The long side of 160 is under 320, so the preview serves the measures but not the face search.
  // Its plain red also shows which picture a measure was taken from.
  exif.thumbnail = testing::jpeg_bytes(testing::solid(160, 120, 200, 40, 40));
  testing::write_file(dir / "big.jpg", testing::jpeg_bytes(testing::busy(6400, 4000), &exif, 70));

  ScanOptions options;
  options.DecodeWhenNoPreview = true;
  int look_w = 0, look_h = 0;
  // OnLook gets the picture as it was decoded, not turned: 1600 × 1000 here, while the record's
  // own sides are already swapped to 4000 × 6400.
  options.OnLook = [&](const Photo&, const Image& f) { look_w = f.width, look_h = f.height; };
  auto p = readPhoto(dir / "big.jpg", options);
  ASSERT_TRUE(p) << p.error().message();
  EXPECT_EQ(p->Width, 4000);
  EXPECT_EQ(p->Height, 6400);
  EXPECT_EQ(p->TurnClockwise, 90);
  EXPECT_EQ(p->Shape, "portrait");
  EXPECT_DOUBLE_EQ(p->Aspect, 4000.0 / 6400);
  EXPECT_TRUE(p->HasTime);
  EXPECT_EQ(p->TakenAt.civil().hour, 10);
  EXPECT_TRUE(p->Judged);
  EXPECT_GT(p->Warmth, 0.5);  // the red preview, not the busy picture
  EXPECT_EQ(look_w, 1600);  // 6400 / 4 still reaches 1600
  EXPECT_EQ(look_h, 1000);
  EXPECT_EQ(p->Palette.size(), 64u);
  EXPECT_EQ(p->Scene.size(), 48u);
}

TEST(Read, MarksFromTheXmpPacket) {
  TempDir dir;
  std::string xmp =
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF><rdf:Description xmp:Rating=\"4\" xmp:Label=\"Red\">"
      "<dc:subject><rdf:Bag><rdf:li>wedding</rdf:li></rdf:Bag></dc:subject></rdf:Description></rdf:RDF></x:xmpmeta>";
  // The marks are read through the same stream as the camera facts, after the file is rewound and
  // the stream's state is cleared.
  testing::write_file(dir / "marked.jpg", testing::jpeg_bytes(testing::busy(300, 200), nullptr, 85, false, xmp));
  auto p = Read(dir / "marked.jpg");
  ASSERT_TRUE(p) << p.error().message();
  EXPECT_EQ(p->Rating, 4);
  EXPECT_EQ(p->Label, "Red");
  EXPECT_EQ(p->Keywords, std::vector<std::string>{"wedding"});
  EXPECT_TRUE(p->Judged);
}

TEST(Read, SmallPhotoWithPreviewIsDecodedWholeForFaces) {
  TempDir dir;
  testing::Exif exif;
  exif.thumbnail = testing::jpeg_bytes(testing::solid(160, 120, 10, 10, 10));
  // 3000 / 2 = 1500 falls short of 1600, so no shrunk decode exists and the face search gets the
  // picture at full size.
  testing::write_file(dir / "small.jpg", testing::jpeg_bytes(testing::busy(3000, 2000), &exif));
  ScanOptions options;
  options.DecodeWhenNoPreview = true;
  int look_w = 0;
  options.OnLook = [&](const Photo&, const Image& f) { look_w = f.width; };
  ASSERT_TRUE(readPhoto(dir / "small.jpg", options));
  EXPECT_EQ(look_w, 3000);
}

TEST(Read, WithoutPreviewAndWithoutDecodingNothingIsJudged) {
  TempDir dir;
  testing::write_file(dir / "a.jpg", testing::jpeg_bytes(testing::busy(400, 300)));
  ScanOptions options;  // DecodeWhenNoPreview off
  bool copied = false;
  options.FacesLater = true;
  options.OnFaceCopy = [&](FaceCopy) { copied = true; };
  auto p = readPhoto(dir / "a.jpg", options);
  ASSERT_TRUE(p);
  // With no small picture readPhoto returns early, before any measure and before FacesPending is
  // set. The width still comes out right because it is taken from the header.
  EXPECT_FALSE(p->Judged);
  EXPECT_FALSE(p->FacesPending);
  EXPECT_TRUE(p->Faces.empty());
  EXPECT_FALSE(copied);
  EXPECT_EQ(p->Width, 400);
}

TEST(Read, FacesLaterHandsOutAnUprightGrayCopy) {
  TempDir dir;
  testing::Exif exif;
  exif.orientation = 8;
  testing::write_file(dir / "a.jpg", testing::jpeg_bytes(testing::busy(1000, 500), &exif));
  // FacesPending must be set even when nobody takes the copy, so both ways are run.
  for (bool with_callback : {false, true}) {
    ScanOptions options;
    options.DecodeWhenNoPreview = true;
    options.FacesLater = true;
    FaceCopy got;
    if (with_callback) options.OnFaceCopy = [&](FaceCopy c) { got = std::move(c); };
    auto p = readPhoto(dir / "a.jpg", options);
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->FacesPending);
    EXPECT_TRUE(p->Faces.empty());
    if (with_callback) {
      EXPECT_EQ(got.Path, dir / "a.jpg");
      // The copy of the 1000 × 500 picture is held to a long side of 640, and the quarter turn of
      // orientation 8 swaps 640 × 320 into 320 × 640.
      EXPECT_EQ(got.Gray.width, 320);
      EXPECT_EQ(got.Gray.height, 640);
    }
  }
}

// The gray road and the colour road give the same faces and the same copy size.
TEST(Read, GrayRoadFindsWhatTheColourRoadFinds) {
  TempDir dir;
  testing::Exif exif;
  exif.thumbnail = testing::jpeg_bytes(testing::solid(160, 120, 10, 10, 10));
  std::FILE* f = std::fopen((std::string(TV_TEST_DIR) + "/testdata/shoot/astronaut.jpg").c_str(), "rb");
  auto astro = DecodeWholeFile(f);
  std::fclose(f);
  ASSERT_TRUE(astro);
  // 3400 / 2 = 1700 reaches 1600, so a shrunk gray decode is possible. Below 3200 grayShrunk would
  // return none and both readings would work from colour.
  Image big = scaleRGBA(*astro, 3400, 3400);
  testing::write_file(dir / "astro.jpg", testing::jpeg_bytes(big, &exif, 90));
  ScanOptions plain;
  plain.DecodeWhenNoPreview = true;
  auto gray_road = readPhoto(dir / "astro.jpg", plain);
  ScanOptions looking = plain;
  // The callback does nothing, but its mere presence rules out the gray copy. Without it, the gray
  // copy is used when FastFaces() is false.
  looking.OnLook = [](const Photo&, const Image&) {};
  auto colour_road = readPhoto(dir / "astro.jpg", looking);
  ASSERT_TRUE(gray_road);
  ASSERT_TRUE(colour_road);
  ASSERT_EQ(gray_road->Faces.size(), 1u);
  ASSERT_EQ(colour_road->Faces.size(), 1u);
  EXPECT_NEAR(gray_road->Faces[0].X, colour_road->Faces[0].X, 0.02);
  EXPECT_NEAR(gray_road->Faces[0].W, colour_road->Faces[0].W, 0.02);
}

TEST(Read, TransparentPngIsJudgedOnWhite) {
  TempDir dir;
  // The clear pixels are black underneath, so a brightness of 1 can only come from laying the
  // picture on white before it is measured.
  testing::write_file(dir / "clear.png", testing::png_bytes(testing::painted(64, 64, [](int, int, uint8_t* p) {
                                                              p[0] = p[1] = p[2] = 0;
                                                              p[3] = 0;
                                                            }),
                                                            true));
  auto p = Read(dir / "clear.png");
  ASSERT_TRUE(p) << p.error().message();
  EXPECT_TRUE(p->Judged);
  EXPECT_NEAR(p->Brightness, 1.0, 1e-9);
  EXPECT_TRUE(p->Mono);
}

// The finder that looks at the photo's faces is fetched under the AI's in-use mark, as every
// other use is: a rest asked for meanwhile waits for the reading instead of letting the runtime
// go under it.
class MarkWatchingFinder : public fastFinder {
 public:
  void close() override {}
  core::Result<std::vector<Face>> faces(const Image&) override { return std::vector<Face>{}; }
  std::string name() const override { return "Watching"; }
};

TEST(Read, TheFaceFinderIsFetchedUnderTheInUseMark) {
  TempDir dir;
  testing::Exif exif;
  exif.thumbnail = testing::jpeg_bytes(testing::solid(160, 120, 200, 40, 40));
  testing::write_file(dir / "small.jpg", testing::jpeg_bytes(testing::busy(800, 600), &exif, 70));

  resetFastFinderForTest();
  std::thread rest;
  std::atomic<int> made{0};
  std::atomic<bool> restWaited{false};
  setFastFinderMaker([&] {
    // Only the first call starts the thread: assigning to a std::thread that is still joinable
    // ends the program.
    if (made.fetch_add(1) == 0) {
      // A rest asked for while the finder is being made must wait for the work that made it.
      rest = std::thread(letAIRest);
      // The wait is bounded at 2000 rounds of about a millisecond, so a rest that never has to
      // wait fails the check below instead of hanging the test.
      for (int i = 0; i < 2000 && !restWaited; ++i) {
        restWaited = aiRestWaiting();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    return core::Result<std::unique_ptr<fastFinder>>(std::make_unique<MarkWatchingFinder>());
  });
  ScanOptions options;
  options.DecodeWhenNoPreview = true;
  auto p = readPhoto(dir / "small.jpg", options);
  ASSERT_TRUE(p) << p.error().message();
  // The join comes after the reading has returned. Inside the maker it would deadlock, since the
  // rest waits for the very reading that is making the finder. The thread is not joinable when the
  // maker never ran.
  if (rest.joinable()) rest.join();
  EXPECT_GE(made.load(), 1);
  EXPECT_TRUE(restWaited.load());
  resetFastFinderForTest();
  // The maker above holds references to this test's local variables, so another must take its
  // place before they go out of scope.
  setFastFinderMaker(yunetFastFinder);
}

TEST(Read, Failures) {
  TempDir dir;
  auto missing = Read(dir / "none.jpg");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "open " + (dir / "none.jpg") + ": no such file or directory");

  testing::write_file(dir / "text.jpg", "hello, not a picture");
  auto text = Read(dir / "text.jpg");
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error().message().rfind(dir / "text.jpg" + " is not a readable image: ", 0), 0u)
      << text.error().message();

  // A pipe named like a photo is refused at once instead of blocking the reader.
  ASSERT_EQ(::mkfifo((dir / "pipe.jpg").c_str(), 0600), 0);
  // No writer ever opens the pipe. openPhotoFile opens with O_NONBLOCK, so the open returns at
  // once and the file type check refuses it.
  auto pipe = Read(dir / "pipe.jpg");
  ASSERT_FALSE(pipe);
  EXPECT_EQ(pipe.error().message(), dir / "pipe.jpg" + " is not a regular file");
}

// A file whose picture cannot be decoded whole is refused, whichever road the reading takes to
// its pictures: otherwise a cut file would enter the shoot as a grey box.
TEST(Read, APictureThatCannotBeDecodedWholeIsNotReadable) {
  TempDir dir;
  const std::string big = testing::jpeg_bytes(testing::busy(4352, 2448));
  // The EXIF block sits at the front, so cutting the file to three fifths keeps the preview whole
  // and loses the end of the picture. A 160 × 120 preview leads to a decode for the faces, which
  // meets the cut. A 480 × 320 one is enough for everything, so only the read-through in
  // readable_through can find it.
  auto withPreview = [](int w, int h) {
    testing::Exif exif;
    exif.thumbnail = testing::jpeg_bytes(testing::solid(w, h, 90, 120, 150));
    std::string whole = testing::jpeg_bytes(testing::busy(3600, 2400), &exif);
    return whole.substr(0, whole.size() * 3 / 5);
  };
  // Only an EXIF block after the start marker: no picture at all.
  std::string exifOnly = testing::exif_block(testing::Exif{.orientation = 1, .taken = "2024:05:04 10:00:00"});
  // The start marker, then an APP1 segment whose two-byte length, high byte first, counts itself
  // as well: a block of 300 bytes is written as 302, the bytes 1 and 46.
  exifOnly = std::string("\xFF\xD8\xFF\xE1", 4) + char((exifOnly.size() + 2) >> 8) + char((exifOnly.size() + 2) & 0xFF) +
             exifOnly;
  const std::string png = testing::png_bytes(testing::busy(400, 300));
  struct Case {
    std::string name;
    std::string bytes;
    std::string cause;  // the start of the decoder's reason
  };
  const Case cases[] = {
      {"first-5kB.jpg", big.substr(0, 5000), "jpeg: the file ends before the picture does"},
      {"small-cut.jpg", testing::jpeg_bytes(testing::busy(300, 200)).substr(0, 2000),
       "jpeg: the file ends before the picture does"},
      {"small-preview-cut.jpg", withPreview(160, 120), "jpeg: the file ends before the picture does"},
      {"large-preview-cut.jpg", withPreview(480, 320), "jpeg: the file ends before the picture does"},
      {"exif-only.jpg", exifOnly, "jpeg: "},
      {"cut.png", png.substr(0, png.size() / 2), "png: "},
  };
  struct Road {
    const char* name;
    ScanOptions options;
  };
  ScanOptions withCopies;
  withCopies.DecodeWhenNoPreview = true;
  withCopies.FacesLater = true;
  // The empty callback keeps this road on the colour decode. The next one leaves it out, so a
  // small preview there leads to the gray decode, which has its own error path.
  withCopies.OnLook = [](const Photo&, Image&) {};
  ScanOptions grayOnly;
  grayOnly.DecodeWhenNoPreview = true;
  grayOnly.FacesLater = true;
  ScanOptions alone;
  alone.DecodeWhenNoPreview = true;
  const Road roads[] = {{"alone", alone}, {"scan with tray copies", withCopies}, {"scan, faces later", grayOnly}};
  for (const Case& c : cases) {
    testing::write_file(dir / c.name, c.bytes);
    for (const Road& road : roads) {
      auto p = readPhoto(dir / c.name, road.options);
      ASSERT_FALSE(p) << c.name << " read " << road.name;
      const std::string want = dir / c.name + " is not a readable image: " + c.cause;
      EXPECT_EQ(p.error().message().substr(0, want.size()), want) << road.name << ": " << p.error().message();
    }
  }
  // The same photos whole are read.
  testing::write_file(dir / "whole.jpg", big);
  EXPECT_TRUE(Read(dir / "whole.jpg"));
  testing::write_file(dir / "whole.png", png);
  EXPECT_TRUE(Read(dir / "whole.png"));
}

}  // namespace
}  // namespace photo

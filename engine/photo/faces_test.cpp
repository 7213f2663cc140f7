/*
 * Checks face finding end to end: the cascade on real and plain pictures, the rules that turn raw
 * finds into faces, the faces-later pass, and the fast finder that goes ahead of the cascade. The
 * fast finder, its maker and its kept creation error are shared by the whole process, so the tests
 * that touch them start with a reset. Those that install a maker also end with one, because the
 * maker and the fakes it builds refer to a counter local to the test.
 */
#include "photo/faces.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>

#include "photo/scan_testing.h"
#include "photo/upright.h"

namespace photo {
namespace {

const std::string kAstronaut = std::string(TV_TEST_DIR) + "/testdata/shoot/astronaut.jpg";

Image load(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  EXPECT_NE(f, nullptr) << path;
  auto img = DecodeWholeFile(f);
  std::fclose(f);
  EXPECT_TRUE(img);
  // A failed decode is already reported above; the empty image lets the caller run on to its own
  // checks.
  return img ? std::move(*img) : Image();
}

// Position and size are fractions of the picture, with X and Y at the top left corner.
Face box(double x, double y, double w, double h) {
  Face f;
  f.X = x, f.Y = y, f.W = w, f.H = h;
  return f;
}

TEST(Cascade, LoadsTheFrontalFaceCascade) {
  const auto& c = faceCascade();
  ASSERT_TRUE(c) << c.error().message();
  EXPECT_EQ(c->window(), 24);
  EXPECT_EQ(c->stages(), 20u);
}

// An LBP rect gives one cell of a 3 by 3 grid, so x 20 with cells 3 wide reaches 20 + 9 = 29, past
// the window's 24.
TEST(Cascade, RefusesWhatItCannotRun) {
  EXPECT_FALSE(Cascade::Parse("<opencv_storage><cascade><featureType>HAAR</featureType></cascade></opencv_storage>"));
  EXPECT_FALSE(Cascade::Parse("not xml <"));
  // A feature reaching out of the 24-pixel window.
  EXPECT_FALSE(Cascade::Parse(
      "<opencv_storage><cascade><featureType>LBP</featureType><width>24</width><height>24</height>"
      "<features><_><rect>20 0 3 3</rect></_></features></cascade></opencv_storage>"));
}

// The astronaut's face sits at about (0.34..0.53, 0.12..0.32) of the 512-pixel portrait.
TEST(Faces, FindsTheFaceOnAPortrait) {
  Image pic = load(kAstronaut);
  auto faces = findFaces(&pic, 0);
  ASSERT_EQ(faces.size(), 1u);
  const Face& f = faces[0];
  // The expected centre is the middle of the ranges above: (0.34 + 0.53) / 2 = 0.435 and (0.12 +
  // 0.32) / 2 = 0.22.
  EXPECT_NEAR(f.X + f.W / 2, 0.435, 0.04);
  EXPECT_NEAR(f.Y + f.H / 2, 0.22, 0.04);
  EXPECT_GT(f.W, 0.12);
  EXPECT_LT(f.W, 0.28);
  EXPECT_TRUE(f.Points.empty());
}

TEST(Faces, FindsTheFaceOfATurnedPhoto) {
  // Stored lying on its side (turned 270 from upright): the turn 90 puts it back.
  Image pic = turnedRGBA(load(kAstronaut), 270);
  auto faces = findFaces(&pic, 90);
  ASSERT_EQ(faces.size(), 1u);
  EXPECT_NEAR(faces[0].X + faces[0].W / 2, 0.435, 0.04);
  // The same pixels without the turn give no face, which proves that the turn is what makes the
  // search above succeed.
  EXPECT_TRUE(findFaces(&pic, 0).empty());
}

TEST(Faces, NoneOnPlainPictures) {
  for (const Image& pic : {testing::solid(800, 600, 120, 140, 160), testing::busy(800, 600)}) {
    EXPECT_TRUE(findFaces(&pic, 0).empty());
  }
  EXPECT_TRUE(findFaces(nullptr, 0).empty());
  EXPECT_TRUE(facesIn(nullptr).empty());
}

// The face under test is also in the list it is compared with, as in real use, so it must not
// count as its own body.
TEST(Faces, OnABody) {
  Face big = box(0.4, 0.1, 0.2, 0.2);
  // Half as wide, centred below: 2 heights down from the big face's top.
  Face shirt = box(0.45, 0.1 + 2 * 0.2 - 0.05, 0.1, 0.1);
  EXPECT_TRUE(onABody(shirt, {big, shirt}));
  Face far = box(0.45, 0.1 + 9 * 0.2 - 0.05, 0.1, 0.1);
  EXPECT_FALSE(onABody(far, {big, far}));
  Face wide = box(0.45, 0.45, 0.12, 0.12);  // 0.6 of the big face's width
  EXPECT_FALSE(onABody(wide, {big, wide}));
  Face aside = box(0.4 + 0.2 * 0.8 + 0.05, 0.45, 0.1, 0.1);  // centre 0.8 widths sideways
  EXPECT_FALSE(onABody(aside, {big, aside}));
  EXPECT_FALSE(onABody(big, {big, shirt}));
  // The kept faces stay in their given order; only the find on the big face's body drops out.
  auto kept = withoutBodyFinds({big, shirt, far});
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0], big);
  EXPECT_EQ(kept[1], far);
}

// A quality equal to the minimum is kept, 0.01 less is not. The kept cluster is centred at 100,
// 100 with size 40, so on a 200 by 100 picture X is (100 - 20) / 200 = 0.4 and Y is (100 - 20) /
// 100 = 0.8.
TEST(Faces, ClustersOfTooLittleQualityAreDropped) {
  std::vector<Detection> clusters = {{50, 60, 20, kMinFaceQuality - 0.01}, {100, 100, 40, kMinFaceQuality}};
  auto faces = facesOfClusters(clusters, 200, 100);
  ASSERT_EQ(faces.size(), 1u);
  EXPECT_DOUBLE_EQ(faces[0].X, 0.4);
  EXPECT_DOUBLE_EQ(faces[0].Y, 0.8);
  EXPECT_DOUBLE_EQ(faces[0].W, 0.2);
  EXPECT_DOUBLE_EQ(faces[0].H, 0.4);
}

// Three finds merge into one: the rows average to (100 + 102 + 101) / 3 = 101, the sizes to 124 /
// 3, and the qualities add up to 3. The distant fourth stays alone.
TEST(Faces, ClusteringJoinsOverlappingFinds) {
  std::vector<Detection> raw = {{100, 100, 40, 1}, {102, 98, 40, 1}, {101, 103, 44, 1}, {300, 300, 40, 1}};
  auto c = clusterDetections(raw, 0.2);
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[0].quality, 3);
  EXPECT_NEAR(c[0].row, 101, 1e-9);
  EXPECT_NEAR(c[0].size, 124.0 / 3, 1e-9);
  EXPECT_EQ(c[1].quality, 1);
}

TEST(FacesLater, FindsOnCopiesAndFillsPendingPhotos) {
  EXPECT_TRUE(FindFaces({}).empty());
  Image pic = load(kAstronaut);
  std::vector<FaceCopy> copies = {{"/a/astro.jpg", uprightGray(pic, 0)},
                                  {"/a/plain.jpg", uprightGray(testing::solid(300, 200, 9, 9, 9), 0)}};
  auto found = FindFaces(copies);
  // A copy without faces still gets an entry with an empty list, which tells "searched, none
  // there" from "not searched".
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found["/a/astro.jpg"].size(), 1u);
  EXPECT_TRUE(found["/a/plain.jpg"].empty());

  std::vector<Photo> shoot(3);
  shoot[0].Path = "/a/astro.jpg", shoot[0].FacesPending = true;
  shoot[1].Path = "/a/plain.jpg", shoot[1].FacesPending = false;
  shoot[2].Path = "/a/other.jpg", shoot[2].FacesPending = true;
  EXPECT_TRUE(AnyFacesPending(shoot));
  auto done = WithFaces(shoot, found);
  EXPECT_FALSE(done[0].FacesPending);
  EXPECT_EQ(done[0].Faces.size(), 1u);
  EXPECT_TRUE(done[1].Faces.empty());  // not pending: left alone
  EXPECT_TRUE(done[2].FacesPending);   // nothing found for it
  EXPECT_TRUE(shoot[0].FacesPending);  // the given list is not changed
  EXPECT_FALSE(AnyFacesPending({}));
}

// Sizes are recorded in statics because the finder is owned by the shared holder, out of the
// test's reach. The counter belongs to the test and must outlive the finder.
class FakeFinder : public fastFinder {
 public:
  explicit FakeFinder(bool works, std::atomic<int>* closed) : works_(works), closed_(closed) {}
  void close() override { ++*closed_; }
  core::Result<std::vector<Face>> faces(const Image& upright) override {
    if (!works_) return core::fail("the finder broke");
    seen_w = upright.width;
    seen_h = upright.height;
    return std::vector<Face>{box(0.1, 0.1, 0.2, 0.2)};
  }
  std::string name() const override { return "Fake"; }
  static inline int seen_w = 0, seen_h = 0;

 private:
  bool works_;
  std::atomic<int>* closed_;
};

TEST(FastFinder, NoneWithoutAMaker) {
  resetFastFinderForTest();
  EXPECT_EQ(FastFaces(), std::nullopt);
  Image pic = testing::solid(64, 64, 1, 1, 1);
  EXPECT_FALSE(fastFaces(&pic, 0));
}

TEST(FastFinder, AFailedProbeIsKeptForGood) {
  resetFastFinderForTest();
  std::atomic<int> closed{0};
  setFastFinderMaker([&] { return core::Result<std::unique_ptr<fastFinder>>(std::make_unique<FakeFinder>(false, &closed)); });
  EXPECT_FALSE(FastFaces());
  // A working maker does not clear the kept error; only the reset does.
  setFastFinderMaker([&] { return core::Result<std::unique_ptr<fastFinder>>(std::make_unique<FakeFinder>(true, &closed)); });
  EXPECT_FALSE(FastFaces());
  // The cascade answers instead.
  Image pic = load(kAstronaut);
  EXPECT_EQ(findFaces(&pic, 0).size(), 1u);
  resetFastFinderForTest();
}

TEST(FastFinder, AnswersOnAnUprightColourPictureAndIsClosedWhenLetGo) {
  resetFastFinderForTest();
  std::atomic<int> closed{0};
  setFastFinderMaker([&] { return core::Result<std::unique_ptr<fastFinder>>(std::make_unique<FakeFinder>(true, &closed)); });
  EXPECT_EQ(FastFaces(), "Fake");
  Image pic(4000, 3000);
  auto faces = findFaces(&pic, 90);
  ASSERT_EQ(faces.size(), 1u);
  // Turned upright, 4000 by 3000 becomes 3000 by 4000; scaling the long edge to 1600 is a factor
  // of 0.4, giving 1200 by 1600.
  EXPECT_EQ(FakeFinder::seen_w, 1200);
  EXPECT_EQ(FakeFinder::seen_h, 1600);
  {
    // This second owner delays the close until the block ends.
    auto held = theFastFinder();
    ASSERT_TRUE(held);
    letFastFinderGo();
    EXPECT_EQ(closed.load(), 0);  // still held by a search
  }
  EXPECT_EQ(closed.load(), 1);
  EXPECT_TRUE(FastFaces());  // made afresh
  resetFastFinderForTest();
  EXPECT_EQ(closed.load(), 2);
}

}  // namespace
}  // namespace photo

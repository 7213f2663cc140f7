#include "photo/yunet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "photo/models.h"
#include "photo/photo_ai_testing.h"
#include "photo/rest.h"
#include "photo/upright.h"

namespace photo {
namespace {

using namespace aitest;

class Yunet : public ::testing::Test {
 protected:
  void SetUp() override {
    setBundleFolder(sourceShare());
    auto rt = runtimeForAI();
    ASSERT_TRUE(rt) << rt.error().message() << " (run engine/photo/setup.sh)";
    rt_ = *rt;
  }
  void TearDown() override {
    rt_.reset();
    letONNXRuntimeGo();
    setBundleFolder(std::nullopt);
  }
  std::unique_ptr<yunetFinder> finder() {
    auto f = yunetOf(*rt_, false);
    EXPECT_TRUE(f) << f.error().message();
    return f ? std::move(*f) : nullptr;
  }
  core::Result<std::unique_ptr<yunetFinder>> fromBytes(const std::string& bytes) {
    std::string p = home_.dir + "/finder.onnx";
    writeFile(p, bytes);
    auto s = newSizedORTSession(rt_->api, rt_->env, p);
    if (!s) return core::fail(s.error());
    return newYunetFinder(std::move(*s), "test");
  }
  tempHome home_;
  std::shared_ptr<onnxRuntime> rt_;
};

TEST_F(Yunet, FindsTheFaceWithFiveLandmarksOnARealPhoto) {
  auto f = finder();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->name(), "YuNet on the processor");
  EXPECT_EQ(f->width(), 0);  // the carried model takes any size
  Image pic = loadPhoto(astronautPath());
  ASSERT_FALSE(pic.empty());
  auto faces = f->faces(pic);
  ASSERT_TRUE(faces) << faces.error().message();
  ASSERT_EQ(faces->size(), 1u);
  const Face& face = (*faces)[0];
  EXPECT_NEAR(face.X + face.W / 2, 0.435, 0.04);
  EXPECT_NEAR(face.Y + face.H / 2, 0.22, 0.05);
  EXPECT_GT(face.W, 0.12);
  EXPECT_LT(face.W, 0.28);
  ASSERT_EQ(face.Points.size(), 10u);
  for (int k = 0; k < 5; ++k) {
    EXPECT_GE(face.Points[2 * k], face.X) << k;
    EXPECT_LE(face.Points[2 * k], face.X + face.W) << k;
    EXPECT_GE(face.Points[2 * k + 1], face.Y) << k;
    EXPECT_LE(face.Points[2 * k + 1], face.Y + face.H) << k;
  }
  // Eyes above the nose above the mouth; the picture's left eye and mouth corner on the left.
  EXPECT_LT(face.Points[0], face.Points[2]);
  EXPECT_LT(face.Points[6], face.Points[8]);
  EXPECT_LT(std::max(face.Points[1], face.Points[3]), face.Points[5]);
  EXPECT_LT(face.Points[5], std::min(face.Points[7], face.Points[9]));
  // A smaller copy of the same photo: the face is still found at the same place.
  auto small = f->faces(scaleRGBA(pic, 300, 300));
  ASSERT_TRUE(small);
  ASSERT_EQ(small->size(), 1u);
  EXPECT_NEAR((*small)[0].X + (*small)[0].W / 2, 0.435, 0.04);
}

TEST_F(Yunet, FindsNothingInPlainPictures) {
  auto f = finder();
  ASSERT_TRUE(f);
  for (const Image& pic : {solid(800, 600, 120, 140, 160), noise(640, 480), solid(256, 256, 0, 0, 0)}) {
    auto faces = f->faces(pic);
    ASSERT_TRUE(faces) << faces.error().message();
    EXPECT_TRUE(faces->empty());
  }
}

TEST_F(Yunet, RefusesModelsThatAreNotTheFaceFinder) {
  std::vector<std::string> all(kYunetOutputs.begin(), kYunetOutputs.end());
  auto gray = fromBytes(finderLikeModel({1, 1, "h", "w"}, all));
  ASSERT_FALSE(gray);
  EXPECT_EQ(gray.error().message(), "the face model takes [1 1 -1 -1], not one colour picture");
  auto batch = fromBytes(finderLikeModel({2, 3, 64, 64}, all));
  ASSERT_FALSE(batch);
  EXPECT_EQ(batch.error().message(), "the face model takes [2 3 64 64], not one colour picture");
  std::vector<std::string> lacking = all;
  lacking.erase(lacking.begin() + 10);  // kps_16
  auto missing = fromBytes(finderLikeModel({1, 3, "h", "w"}, lacking));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "the face model has no output kps_16");
  auto fixed = fromBytes(finderLikeModel({1, 3, 64, 96}, all));
  ASSERT_TRUE(fixed) << fixed.error().message();
  EXPECT_EQ((*fixed)->width(), 96);
  EXPECT_EQ((*fixed)->height(), 64);
  // A model whose answers do not fit the grids fails the search instead of reading past them.
  auto wrong = (*fixed)->faces(solid(96, 64, 10, 10, 10));
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().message(), "the face model's answer for the 8 pixel grid is the wrong size");
}

TEST(YunetInput, FixedAndFreeSizes) {
  // A fixed 640 × 640 model and a 1000 × 500 picture: the lower half of the input is zero.
  Image wide = solid(1000, 500, 30, 20, 10);
  yunetPicture p = yunetInput(wide, 640, 640);
  EXPECT_EQ(p.inWidth, 640);
  EXPECT_EQ(p.inHeight, 640);
  EXPECT_EQ(p.usedWidth, 640);
  EXPECT_EQ(p.usedHeight, 320);
  ASSERT_EQ(p.planes.size(), 3u * 640 * 640);
  const size_t plane = 640 * 640;
  EXPECT_EQ(p.planes[319 * 640 + 639], 10.0f);              // blue first
  EXPECT_EQ(p.planes[plane + 319 * 640], 20.0f);            // then green
  EXPECT_EQ(p.planes[2 * plane + 0], 30.0f);                // then red
  EXPECT_EQ(p.planes[320 * 640], 0.0f);                     // below the picture
  EXPECT_EQ(p.planes[2 * plane + 639 * 640 + 639], 0.0f);
  // A box ending at y = 320 in input pixels ends at the photo's bottom.
  yunetFind f;
  f.x = 100, f.y = 220, f.w = 50, f.h = 100;
  auto faces = p.faces({f});
  ASSERT_EQ(faces.size(), 1u);
  EXPECT_DOUBLE_EQ(faces[0].Y + faces[0].H, 1.0);
  EXPECT_TRUE(faces[0].Points.empty());
  // A find lying wholly in the zero padding is dropped.
  yunetFind below;
  below.x = 100, below.y = 400, below.w = 50, below.h = 50;
  EXPECT_TRUE(p.faces({below}).empty());

  // A small picture is enlarged to fill a fixed input.
  yunetPicture up = yunetInput(solid(100, 100, 1, 2, 3), 640, 640);
  EXPECT_EQ(up.usedWidth, 640);
  EXPECT_EQ(up.usedHeight, 640);
  EXPECT_EQ(up.planes[639 * 640 + 639], 3.0f);

  // A free-size model: padded to multiples of 32, not rescaled.
  Image photo = noise(1000, 750);
  yunetPicture free = yunetInput(photo, 0, 0);
  EXPECT_EQ(free.inWidth, 1024);
  EXPECT_EQ(free.inHeight, 768);
  EXPECT_EQ(free.usedWidth, 1000);
  EXPECT_EQ(free.usedHeight, 750);
  const size_t fp = 1024 * 768;
  EXPECT_EQ(free.planes[2 * fp + 749 * 1024 + 999], float(photo.at(999, 749)[0]));
  EXPECT_EQ(free.planes[749 * 1024 + 1000], 0.0f);
}

// Outputs for an input of 32 × 32: 16 cells at stride 8, 4 at 16, 1 at 32, all scoring 0.
ortOutputs emptyAnswer() {
  ortOutputs o;
  for (int s : {8, 16, 32}) {
    size_t n = size_t(32 / s) * (32 / s);
    o["cls_" + std::to_string(s)] = std::vector<float>(n, 0);
    o["obj_" + std::to_string(s)] = std::vector<float>(n, 0);
    o["bbox_" + std::to_string(s)] = std::vector<float>(4 * n, 0);
    o["kps_" + std::to_string(s)] = std::vector<float>(10 * n, 0.5f);
  }
  return o;
}

TEST(YunetDecode, ScoresBoxesAndLandmarks) {
  ortOutputs o = emptyAnswer();
  // Cell (row 1, column 2) of the stride-8 grid: exactly 0.6 is kept.
  o["cls_8"][6] = 0.6f, o["obj_8"][6] = 0.6f;
  o["bbox_8"][24] = 0.5f, o["bbox_8"][25] = -0.25f, o["bbox_8"][26] = std::log(2.0f), o["bbox_8"][27] = 0;
  // Cell 3 of the stride-16 grid scores just below.
  o["cls_16"][3] = 0.5999f, o["obj_16"][3] = 0.5999f;
  // The one stride-32 cell scores 1, with its cls above 1 clamped.
  o["cls_32"][0] = 3.0f, o["obj_32"][0] = 1.0f;
  auto finds = decodeYunet(o, 32, 32, 0.6);
  ASSERT_TRUE(finds) << finds.error().message();
  ASSERT_EQ(finds->size(), 2u);
  const yunetFind& a = (*finds)[0];
  EXPECT_NEAR(a.score, 0.6, 1e-6);
  EXPECT_NEAR(a.w, 16, 1e-6);  // e to the log of 2, times the stride
  EXPECT_DOUBLE_EQ(a.h, 8);
  EXPECT_NEAR(a.x, (0.5 + 2) * 8 - 8, 1e-6);
  EXPECT_DOUBLE_EQ(a.y, (-0.25 + 1) * 8 - 4);
  ASSERT_TRUE(a.hasPoints);
  EXPECT_DOUBLE_EQ(a.points[0], (0.5 + 2) * 8);
  EXPECT_DOUBLE_EQ(a.points[9], (0.5 + 1) * 8);
  EXPECT_DOUBLE_EQ((*finds)[1].score, 1.0);  // stride 32 after stride 8

  // A landmark answer too short for stride 8 leaves those finds without points only.
  o["kps_8"].resize(10 * 16 - 1);
  finds = decodeYunet(o, 32, 32, 0.6);
  ASSERT_TRUE(finds);
  EXPECT_FALSE((*finds)[0].hasPoints);
  EXPECT_TRUE((*finds)[1].hasPoints);

  // Answers too short for a grid are refused.
  for (const char* name : {"cls_16", "obj_16", "bbox_16"}) {
    ortOutputs bad = emptyAnswer();
    bad[name].pop_back();
    auto r = decodeYunet(bad, 32, 32, 0.6);
    ASSERT_FALSE(r) << name;
    EXPECT_EQ(r.error().message(), "the face model's answer for the 16 pixel grid is the wrong size");
  }
  ortOutputs none = emptyAnswer();
  none.erase("obj_32");
  EXPECT_FALSE(decodeYunet(none, 32, 32, 0.6));
}

yunetFind box(double x, double y, double w, double h, double score) {
  yunetFind f;
  f.x = x, f.y = y, f.w = w, f.h = h, f.score = score;
  return f;
}

TEST(YunetOverlap, KeepsTheStrongerOfCloseFinds) {
  // Overlap 3 / (6.5 + 6.5 − 3) = 0.3 exactly: both stay.
  EXPECT_DOUBLE_EQ(sharedShare(box(0, 0, 6.5, 1, 0.7), box(3.5, 0, 6.5, 1, 0.9)), 0.3);
  auto both = bestFinds({box(0, 0, 6.5, 1, 0.7), box(3.5, 0, 6.5, 1, 0.9)}, 0.3);
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[0].score, 0.9);  // strongest first
  // A little more overlap: only the stronger.
  auto one = bestFinds({box(0, 0, 6.5, 1, 0.7), box(3.4, 0, 6.5, 1, 0.9)}, 0.3);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].x, 3.4);
  // Equal scores keep the decode order; touching boxes do not overlap.
  auto ties = bestFinds({box(0, 0, 1, 1, 0.8), box(1, 0, 1, 1, 0.8), box(0.1, 0, 1, 1, 0.8)}, 0.3);
  ASSERT_EQ(ties.size(), 2u);
  EXPECT_EQ(ties[0].x, 0);
  EXPECT_EQ(ties[1].x, 1);
  EXPECT_EQ(sharedShare(box(0, 0, 1, 1, 1), box(1, 0, 1, 1, 1)), 0);
}

TEST(YunetFastFinder, TriedAgainOnceItsFilesArrive) {
  tempHome home;
  std::string empty = home.dir + "/share";
  std::filesystem::create_directories(empty);
  setBundleFolder(empty);
  Image pic = loadPhoto(astronautPath());
  EXPECT_EQ(FastFaces(), std::nullopt);
  EXPECT_FALSE(fastFaces(&pic, 0));
  auto missing = theFastFinder();
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().is(ErrFaceFinderNotHereYet));

  setBundleFolder(sourceShare());
  EXPECT_EQ(FastFaces(), "YuNet on the processor");
  auto faces = findFaces(&pic, 0);
  ASSERT_EQ(faces.size(), 1u);
  EXPECT_EQ(faces[0].Points.size(), 10u);
  // Resting lets the finder and the runtime go; the next search makes them again.
  letAIRest();
  EXPECT_FALSE(onnxRuntimeLoaded());
  EXPECT_EQ(findFaces(&pic, 0).size(), 1u);
  letAIRest();
  setBundleFolder(std::nullopt);
}

}  // namespace
}  // namespace photo

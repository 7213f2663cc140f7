/*
 * Checks the face geometry, the reading formulas and the batcher against values that can be worked
 * out by hand. The geometry tests use noise where pixel positions matter and a solid colour where
 * only the values do. The batcher tests replace the model with a small function that records what
 * it is given. They mostly queue asks before starting the task, so that the way asks are split
 * into passes does not depend on timing.
 */
#include "photo/face_reading.h"

#include <gtest/gtest.h>

#include <cmath>

#include "photo/photo_ai_testing.h"

namespace photo {
namespace {

using namespace aitest;

TEST(FaceAlign, FitTurnScale) {
  turnScale same = fitTurnScale(kAlignTemplate, kAlignTemplate);
  EXPECT_NEAR(same.c, 1, 1e-12);
  EXPECT_NEAR(same.d, 0, 1e-12);
  EXPECT_NEAR(same.tx, 0, 1e-9);
  EXPECT_NEAR(same.ty, 0, 1e-9);
  // Five equal points: the mean of 7s and 9s is exact, so the spread is exactly 0 and the
  // unchanged default must come back.
  std::array<point, 5> still;
  still.fill({7, 9});
  turnScale none = fitTurnScale(still, kAlignTemplate);
  EXPECT_EQ(none.c, 1);
  EXPECT_EQ(none.d, 0);
  EXPECT_EQ(none.tx, 0);
  EXPECT_EQ(none.ty, 0);
  // Landmarks that are the template turned by 30°, doubled and moved: the fit undoes exactly that.
  const double a = M_PI / 6, c = 2 * std::cos(a), d = 2 * std::sin(a);
  std::array<point, 5> moved;
  for (int i = 0; i < 5; ++i) {
    const point& t = kAlignTemplate[i];
    moved[i] = {c * t.x - d * t.y + 300, d * t.x + c * t.y + 40};
  }
  // The sources were doubled and turned by +30°, so the fit should halve and turn by −30°: c is
  // about 0.433 and d −0.25. Checking mapped points rather than c and d covers the shift as well.
  turnScale back = fitTurnScale(moved, kAlignTemplate);
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(back.c * moved[i].x - back.d * moved[i].y + back.tx, kAlignTemplate[i].x, 1e-9);
    EXPECT_NEAR(back.d * moved[i].x + back.c * moved[i].y + back.ty, kAlignTemplate[i].y, 1e-9);
  }
}

TEST(FaceAlign, SamplesFadeToBlackBeyondTheEdge) {
  Image pic = noise(20, 20);
  // Column −1 lies outside and column 0 has weight 0.5, hence half its value.
  rgb half = sampleRGB(pic, -0.5, 10);
  EXPECT_NEAR(half.r, pic.at(0, 10)[0] / 2.0, 1e-4);
  EXPECT_NEAR(half.b, pic.at(0, 10)[2] / 2.0, 1e-4);
  rgb mid = sampleRGB(pic, 3.25, 4);
  EXPECT_NEAR(mid.g, 0.75 * pic.at(3, 4)[1] + 0.25 * pic.at(4, 4)[1], 1e-3);
  // 1e12 does not fit an int, so this also shows that the range is checked before the cast; the
  // NaN below takes the same way out.
  rgb far = sampleRGB(pic, -5, 1e12);
  EXPECT_EQ(far.r, 0);
  EXPECT_EQ(sampleRGB(pic, NAN, 3).g, 0);
}

TEST(FaceAlign, AlignedFaceOfLandmarksOnTheTemplateIsThePictureItself) {
  Image pic = noise(112, 112);
  auto v = sfaceInput(pic, kAlignTemplate);
  ASSERT_EQ(v.size(), 3u * 112 * 112);
  const size_t plane = 112 * 112;
  // The fit is the identity apart from rounding, so each aligned pixel samples its own place. The
  // output is indexed row first, while at() takes the column first. The corner and the last row
  // are where rounding could step over the edge.
  for (auto [r, k] : {std::pair{0, 0}, {50, 70}, {111, 3}}) {
    EXPECT_NEAR(v[r * 112 + k], pic.at(k, r)[0], 1e-3);
    EXPECT_NEAR(v[plane + r * 112 + k], pic.at(k, r)[1], 1e-3);
    EXPECT_NEAR(v[2 * plane + r * 112 + k], pic.at(k, r)[2], 1e-3);
  }
  auto w = insightInput(pic, kAlignTemplate);
  EXPECT_NEAR(w[50 * 112 + 70], (pic.at(70, 50)[0] - 127.5) / 127.5, 1e-5);
}

TEST(FaceCrop, LevelEyesAndTheGenderInput) {
  // 255, 51 and 0 become 1, 0.2 and 0 in the crop, then 1, −0.6 and −1 in the gender input, so a
  // mixed-up channel shows. The crop spans 180 pixels around (180, 150), well inside the photo, so
  // no edge fades in.
  Image pic = solid(400, 300, 255, 51, 0);
  std::array<point, 5> marks = {{{150, 120}, {210, 120}, {180, 150}, {160, 180}, {200, 180}}};
  pixelBox box{130, 90, 230, 210};  // 100 × 120
  meshCrop crop = newMeshCrop(pic, box, marks);
  EXPECT_NEAR(crop.d, 0, 1e-12);
  EXPECT_NEAR(crop.c, 1.5 * 120 / 256, 1e-12);
  // The crop's centre is the box's centre.
  EXPECT_NEAR(crop.ox + crop.c * 128 - crop.d * 128, 180, 1e-9);
  EXPECT_NEAR(crop.oy + crop.d * 128 + crop.c * 128, 150, 1e-9);
  ASSERT_EQ(crop.pixels.size(), 256u * 256 * 3);
  EXPECT_NEAR(crop.pixels[(128 * 256 + 128) * 3 + 1], 0.2, 1e-6);
  // Eyes on a slope of 45°: the crop is turned by it.
  std::array<point, 5> tilted = marks;
  // The second landmark is now 60 right of and 60 below the first, so cosine and sine are equal.
  tilted[1] = {210, 180};
  meshCrop turned = newMeshCrop(pic, box, tilted);
  EXPECT_NEAR(turned.c, turned.d, 1e-12);

  // meshValue clamps the fraction: at x = −0.4 it reads column 0.
  crop.pixels[(5 * 256 + 0) * 3] = 0.9f;
  crop.pixels[(5 * 256 + 1) * 3] = 0.1f;
  EXPECT_NEAR(meshValue(crop, 0, -0.4, 5), 0.9, 1e-6);
  // Halfway between 0.9 and 0.1; y is whole, so row 5 alone counts.
  EXPECT_NEAR(meshValue(crop, 0, 0.5, 5), 0.5, 1e-6);
  EXPECT_NEAR(meshValue(crop, 0, 300, 5), crop.pixels[(5 * 256 + 255) * 3], 1e-6);

  // A fresh crop, because two pixels of the first one were overwritten above.
  auto g = genderInput(newMeshCrop(pic, box, marks));
  ASSERT_EQ(g.size(), 3u * 224 * 224);
  EXPECT_NEAR(g[100 * 224 + 100], 1.0, 1e-5);                    // red 255
  // The index is plane × 224 × 224 + row × 224 + column; green is the second plane.
  EXPECT_NEAR(g[224 * 224 + 100 * 224 + 100], 2 * 0.2 - 1, 1e-5);  // green 51
  EXPECT_NEAR(g[2 * 224 * 224 + 5], -1.0, 1e-5);                  // blue 0
}

TEST(FaceReadings, Expression) {
  std::vector<float> m(478 * 3, 0);
  // The midpoint of 100 and 180 is 140, so 140 gives no turn, and 160 further down gives 20 / 80 =
  // 0.25.
  m[3] = 140, m[99] = 100, m[789] = 180;
  std::vector<float> e(52, 0);
  e[44] = 0.8f, e[45] = 0.4f, e[9] = 0.9f, e[10] = 0.2f;
  e[13] = -0.1f, e[14] = -0.3f, e[15] = -0.2f, e[16] = -0.4f;
  auto r = expression(m, e);
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_NEAR(r->smile, 0.6, 1e-6);
  EXPECT_NEAR(r->eyesClosed, 0.2, 1e-6);  // both eyes must be shut
  EXPECT_EQ(r->gaze, 0);                  // every look negative
  EXPECT_NEAR(r->turn, 0.0, 1e-12);       // nose midway
  m[3] = 160;
  e[15] = 0.35f;
  r = expression(m, e);
  EXPECT_NEAR(r->turn, 0.25, 1e-12);
  EXPECT_NEAR(r->gaze, 0.35, 1e-6);
  m[789] = m[99];
  EXPECT_EQ(expression(m, e)->turn, 0);  // no width between the eyes
  // Both are one value short of what the formulas read.
  EXPECT_FALSE(expression(std::vector<float>(789), e));
  EXPECT_FALSE(expression(m, std::vector<float>(45)));
}

TEST(FaceReadings, AgeLinesWorkOnTheUnitCode) {
  auto logistic = [](double v) { return 1 / (1 + std::exp(-v)); };
  std::vector<float> first(128, 0);
  // Scaled to length 1 this is 1 in the first place, so just the first weight joins the bias:
  // −3.603674 + 1.541426 gives a child chance of about 0.113.
  first[0] = 5;  // unit length: (1, 0, …)
  auto a = faceAge(first);
  ASSERT_TRUE(a);
  EXPECT_NEAR(a->child, logistic(-3.603674 + 1.541426), 1e-6);
  EXPECT_NEAR(a->elder, logistic(-0.240587 - 0.186333), 1e-6);
  std::vector<float> last(128, 0);
  // Scaling keeps the sign: −0.5 becomes −1, so the last weight is subtracted from the bias.
  last[127] = -0.5f;
  a = faceAge(last);
  EXPECT_NEAR(a->child, logistic(-3.603674 + 1.027418), 1e-6);
  EXPECT_NEAR(a->elder, logistic(-0.240587 + 3.491303), 1e-6);
  a = faceAge(std::vector<float>(128, 0));
  EXPECT_NEAR(a->child, logistic(-3.603674), 1e-6);
  EXPECT_FALSE(faceAge(std::vector<float>(127, 1)));
}

// A batcher whose model answers with the ask's first value, and fails on negative ones.
struct watchedBatcher {
  // These members are declared before batcher and so are destroyed after it; its destructor joins
  // the task, whose callbacks write to them.
  std::vector<size_t> passes;
  std::vector<float> order;
  std::mutex mu;
  faceBatcher batcher{[this](const std::vector<float>& px) -> core::Result<std::vector<float>> {
                        std::lock_guard l(mu);
                        order.push_back(px[0]);
                        if (px[0] < 0) return core::fail("the model failed");
                        return std::vector<float>(512, px[0]);
                      },
                      nullptr, [this](size_t n) {
                        std::lock_guard l(mu);
                        passes.push_back(n);
                      }};
};

std::vector<std::shared_ptr<faceAsk>> asks(int n, float from) {
  std::vector<std::shared_ptr<faceAsk>> out;
  for (int i = 0; i < n; ++i) {
    auto a = std::make_shared<faceAsk>();
    // Values count up from the given start, so an answer can be matched to its ask.
    a->pixels = {from + i};
    out.push_back(a);
  }
  return out;
}

TEST(FaceBatcher, PassesOfEightInOrder) {
  watchedBatcher w;
  auto twenty = asks(20, 1);
  // Sent before start as one list, so the task finds all twenty at once and must cut 8, 8 and 4.
  w.batcher.send(twenty);
  w.batcher.start();
  for (auto& a : twenty) a->wait();
  w.batcher.close();
  EXPECT_EQ(w.passes, (std::vector<size_t>{8, 8, 4}));
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(w.order[i], float(1 + i));
    ASSERT_EQ(twenty[i]->who.size(), 512u);
    EXPECT_EQ(twenty[i]->who[0], float(1 + i));
  }
}

TEST(FaceBatcher, ListsWaitingTogetherShareAPass) {
  watchedBatcher w;
  auto first = asks(5, 1), second = asks(5, 10);
  // Five from the first list and three from the second fill the first pass, so the failing ask is
  // its last one. The neighbours in both passes must still be answered.
  second[2]->pixels[0] = -1;  // this one fails alone
  w.batcher.send(first);
  w.batcher.send(second);
  w.batcher.start();
  // No wait is needed here: close joins the task, which leaves only when its queue and its
  // leftovers are empty.
  w.batcher.close();  // answers every pending ask before it ends
  EXPECT_EQ(w.passes, (std::vector<size_t>{8, 2}));
  for (auto& a : first) EXPECT_FALSE(a->err);
  ASSERT_TRUE(second[2]->err);
  EXPECT_EQ(second[2]->err->message(), "the model failed");
  EXPECT_FALSE(second[3]->err);
  EXPECT_EQ(second[4]->who[0], 14.0f);
  // Sent after close: answered with an error, never left waiting.
  auto late = asks(1, 1);
  w.batcher.send(late);
  // Would hang if send dropped the ask without finishing it.
  late[0]->wait();
  EXPECT_TRUE(late[0]->err);
}

}  // namespace
}  // namespace photo

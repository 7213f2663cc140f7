/*
 * Checks the beauty score from the arithmetic up: first the patch grid, the position weights and
 * the patch layout as plain functions, then the pass over a photo list, and last a session with a
 * small model. The pass runs on fakeScorer, whose score gives away the patch count a photo was
 * scored with, so the expected values show both the grouping and the grid. The pictures come from
 * a lookProvider that paints plain gray.
 */
#include "photo/beauty.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <set>

#include "photo/photo_ai_testing.h"
#include "photo/rest.h"
#include "photo/scan.h"

namespace photo {
namespace {

using namespace aitest;

// Height goes in first and rows come out first. The products stay at or under 256, as in 14 × 18 =
// 252 for 3000 × 4000; a long strip gives up rows to gain columns, 5 × 51 = 255 for 1 × 10.
TEST(BeautyGrid, FollowsThePhotosShape) {
  struct grid {
    int64_t h, w;
    int rows, columns;
  };
  for (auto g : std::vector<grid>{{500, 500, 16, 16},
                                  {4000, 6000, 13, 19},
                                  {6000, 4000, 19, 13},
                                  {3000, 4000, 14, 18},
                                  {1080, 1920, 12, 21},
                                  {1, 2, 11, 23},
                                  {2, 1, 22, 11},
                                  {1, 10, 5, 51}}) {
    EXPECT_EQ(beautyGrid(g.h, g.w), std::make_pair(g.rows, g.columns)) << g.h << " × " << g.w;
  }
}

TEST(BeautyGrid, PositionWeights) {
  auto same = resizeWeights(16);
  for (int i = 0; i < 16; ++i)
    for (int k = 0; k < 16; ++k) EXPECT_EQ(same[i][k], i == k ? 1.0 : 0.0);
  // Halving 16 positions to 8 widens the triangle filter to a reach of 2. Row 1 is centred on 2.5,
  // so columns 1 to 4 lie 1.5, 0.5, 0.5 and 1.5 away and weigh 0.25, 0.75, 0.75 and 0.25; divided
  // by their sum 2, that is 1/8, 3/8, 3/8 and 1/8.
  auto eight = resizeWeights(8);
  EXPECT_NEAR(eight[1][1], 1.0 / 8, 1e-12);
  EXPECT_NEAR(eight[1][2], 3.0 / 8, 1e-12);
  EXPECT_NEAR(eight[1][3], 3.0 / 8, 1e-12);
  EXPECT_NEAR(eight[1][4], 1.0 / 8, 1e-12);
  EXPECT_EQ(eight[1][0], 0);
  EXPECT_EQ(eight[1][5], 0);
  // There is no column before 0, so the remaining 0.75, 0.75 and 0.25 are divided by 1.75 and the
  // row still sums to 1.
  EXPECT_NEAR(eight[0][0], 3.0 / 7, 1e-12);
  EXPECT_NEAR(eight[0][1], 3.0 / 7, 1e-12);
  EXPECT_NEAR(eight[0][2], 1.0 / 7, 1e-12);
  auto wide = resizeWeights(32);
  EXPECT_EQ(wide[0][0], 1.0);
  EXPECT_NEAR(wide[1][0], 0.75, 1e-12);
  EXPECT_NEAR(wide[1][1], 0.25, 1e-12);

  auto place = placeWeights(16, 16);
  ASSERT_EQ(place.size(), 256u * 256);
  for (int p : {0, 17, 255}) {
    for (int q = 0; q < 256; ++q) EXPECT_EQ(place[p * 256 + q], p == q ? 1.0f : 0.0f);
  }
  auto mixed = placeWeights(8, 32);
  ASSERT_EQ(mixed.size(), 8u * 32 * 256);
  // Patch (1, 1): row weights of row 1 of 8 times column weights of column 1 of 32.
  EXPECT_NEAR(mixed[(1 * 32 + 1) * 256 + 2 * 16 + 0], 3.0 / 8 * 0.75, 1e-7);
}

TEST(BeautyGrid, PatchesInRowMajorOrder) {
  Image pic = noise(3 * 16, 2 * 16);
  auto v = naflexInput(pic, 2, 3);
  ASSERT_EQ(v.size(), 6u * 768);
  // i and j pick the patch, k and l the row and column inside it, m the colour channel. The second
  // case hits the very last value: (1 * 3 + 2) * 768 + 15 * 48 + 15 * 3 + 2 = 4607 of 4608.
  for (auto [i, j, k, l, m] : std::vector<std::array<int, 5>>{{0, 0, 0, 0, 0}, {1, 2, 15, 15, 2}, {1, 0, 3, 7, 1}}) {
    float want = float(pic.at(j * 16 + l, i * 16 + k)[m] / 127.5 - 1);
    EXPECT_NEAR(v[(i * 3 + j) * 768 + k * 48 + l * 3 + m], want, 1e-6);
  }
}

Photo sized(int64_t w, int64_t h, float beauty = 0) {
  Photo p;
  p.Width = w, p.Height = h, p.Beauty = beauty;
  p.Path = "/nonexistent/photo.jpg";
  return p;
}

// A scorer that scores every photo by its patch count, fails where told, and counts sessions.
class fakeScorer : public beautyScorer {
 public:
  core::Result<float> beauty(const std::vector<float>& patches, int rows, int columns) override {
    if (int(patches.size()) != rows * columns * 768) return core::fail("wrong patches");
    if (rows * columns != open_) return core::fail(core::errorf("the beauty AI is not open for {} patches", rows * columns));
    // The score encodes the grid: 252 patches give 2.52.
    return float(rows * columns) / 100;
  }
  void close() override {}
  core::Status readyFor(int n) override {
    std::lock_guard l(mu);
    // Noted before the failure check, so a size that fails to open shows up in the list too, while
    // open_ keeps its old value.
    opened.push_back(n);
    if (failFor == n) return core::fail("the model would not open");
    open_ = n;
    return {};
  }
  std::mutex mu;
  std::vector<int> opened;
  int failFor = -1;

 private:
  int open_ = 0;
};

lookProvider pictures() {
  return [](const Photo& p) -> std::optional<Image> {
    if (p.Path == "none") return std::nullopt;
    // The cap of 400 pixels a side turns 1920 × 1080 into a square. A photo that still scores 2.52
    // shows that the grid comes from the recorded size and not from this picture.
    return solid(int(std::min<int64_t>(p.Width, 400)), int(std::min<int64_t>(p.Height, 400)), 90, 90, 90);
  };
}

TEST(BeautyPass, GroupsByPatchCountLargestFirst) {
  fakeScorer s;
  std::vector<Photo> photos = {sized(1920, 1080), sized(4000, 3000), sized(500, 500, 4.5f), sized(0, 300),
                               sized(500, 500),  sized(600, 600),   sized(300, 300)};
  photos[3].Path = "none";
  std::mutex mu;
  std::set<int> counts;
  int total = -1;
  // Zero workers must still get the photos scored. The callback locks because it may run on
  // several threads.
  auto [out, err] = scoreWith(s, photos, pictures(), 0, [&](int done, int t) {
    std::lock_guard l(mu);
    counts.insert(done);
    total = t;
  }, nullptr);
  ASSERT_FALSE(err);
  // 12 × 21 and 14 × 18 are both 252 patches: one session for both; the group of three goes first.
  EXPECT_EQ(s.opened, (std::vector<int>{256, 252}));
  EXPECT_EQ(total, 5);
  EXPECT_EQ(counts, (std::set<int>{1, 2, 3, 4, 5}));
  EXPECT_FLOAT_EQ(out[0].Beauty, 2.52f);
  EXPECT_FLOAT_EQ(out[1].Beauty, 2.52f);
  EXPECT_EQ(out[2].Beauty, 4.5f);  // already scored
  EXPECT_EQ(out[3].Beauty, 0);     // no size
  EXPECT_FLOAT_EQ(out[4].Beauty, 2.56f);
  EXPECT_FLOAT_EQ(out[6].Beauty, 2.56f);

  // Nothing to score: no session at all.
  fakeScorer idle;
  auto [same, none] = scoreWith(idle, {sized(10, 10, 1)}, pictures(), 2, nullptr, nullptr);
  EXPECT_FALSE(none);
  EXPECT_TRUE(idle.opened.empty());
  EXPECT_EQ(same[0].Beauty, 1);
}

TEST(BeautyPass, ALaterGroupThatFailsKeepsTheFinishedScores) {
  fakeScorer s;
  // The two 256-patch photos form the larger group and finish before the 252-patch group fails to
  // open.
  s.failFor = 252;
  std::vector<Photo> photos = {sized(500, 500), sized(1920, 1080), sized(600, 600)};
  auto [out, err] = scoreWith(s, photos, pictures(), 2, nullptr, nullptr);
  ASSERT_TRUE(err);
  EXPECT_EQ(err->message(), "the model would not open");
  EXPECT_FLOAT_EQ(out[0].Beauty, 2.56f);
  EXPECT_FLOAT_EQ(out[2].Beauty, 2.56f);
  EXPECT_EQ(out[1].Beauty, 0);
}

TEST(BeautyPass, StopsAndFailingPhotos) {
  fakeScorer s;
  std::vector<Photo> photos = {sized(500, 500), sized(500, 500), sized(1920, 1080)};
  auto [out, err] = scoreWith(s, photos, pictures(), 1, nullptr, [] { return true; });
  ASSERT_TRUE(err);
  EXPECT_TRUE(err->is(ErrStopped));
  EXPECT_EQ(out, photos);

  // A photo that cannot be opened stays unscored and still counts as done.
  fakeScorer t;
  std::vector<Photo> some = {sized(500, 500), sized(500, 500)};
  some[0].Path = "none";
  std::atomic<int> last{0};
  auto [scored, err2] = scoreWith(t, some, pictures(), 3, [&](int d, int) { last = std::max(last.load(), d); }, nullptr);
  EXPECT_FALSE(err2);
  EXPECT_EQ(scored[0].Beauty, 0);
  EXPECT_FLOAT_EQ(scored[1].Beauty, 2.56f);
  EXPECT_EQ(last.load(), 2);
}

TEST(BeautyModel, ScoresWithASmallModelOfTheSamePorts) {
  tempHome home;
  setBundleFolder(sourceShare());
  auto folder = aiModelsFolder();
  ASSERT_TRUE(folder);
  std::string bytes = beautyModelBytes();
  writeFile(*folder + "/" + beautyModel.file, bytes);
  setBeautyModelForTest(aiModel{beautyModel.file, int64_t(bytes.size()), ""});
  EXPECT_EQ(BeautyNeeds().toFetch, 0);

  // Gray 90 everywhere: every patch value is 90/127.5 − 1, and the model adds 5.
  const float want = float(5 + (90 / 127.5 - 1));
  std::vector<Photo> photos = {sized(500, 500), sized(1920, 1080), sized(640, 480, 3.0f), sized(4000, 3000)};
  auto [out, err] = ScoreBeauty(photos, pictures(), 2, nullptr, nullptr);
  ASSERT_FALSE(err) << err->message();
  EXPECT_NEAR(out[0].Beauty, want, 1e-4);
  EXPECT_NEAR(out[1].Beauty, want, 1e-4);
  EXPECT_EQ(out[2].Beauty, 3.0f);
  EXPECT_NEAR(out[3].Beauty, want, 1e-4);

  // The scorer refuses a grid it is not open for.
  auto ai = theBeautyAI();
  ASSERT_TRUE(ai) << ai.error().message();
  // Four patches are turned away until readyFor(4) has run; after that the model's added 5 turns
  // an even 0.5 into 5.5.
  auto refused = (*ai)->beauty(std::vector<float>(4 * 768), 2, 2);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "the beauty AI is not open for 4 patches");
  ASSERT_TRUE((*ai)->readyFor(4));
  auto four = (*ai)->beauty(std::vector<float>(4 * 768, 0.5f), 2, 2);
  ASSERT_TRUE(four) << four.error().message();
  EXPECT_NEAR(*four, 5.5, 1e-5);
  // The model row and the bundle folder outlive the test, so they are reset for the tests that
  // follow.
  letAIRest();
  setBeautyModelForTest(std::nullopt);
  setBundleFolder(std::nullopt);
}

}  // namespace
}  // namespace photo

#include "printfile/photo_cuts.h"

#include <gtest/gtest.h>

#include <fstream>

#include "printfile/canvas.h"
#include "printfile/testing.h"

namespace printfile {
namespace {

using picture::Rect;

TEST(CropForBox, FollowsFocusAndZoom) {
  struct Case {
    double aspect, fx, fy, zoom;
    Rect want;
  } cases[] = {
      {1, 0.5, 0.5, 1, {1000, 0, 5000, 4000}},    // square box: the middle columns, every row
      {3, 0, 1, 1, {0, 2000, 6000, 4000}},        // 3:1 box at the bottom
      {1, 0.5, 0.5, 0, {1000, 0, 5000, 4000}},    // zoom 0 counts as 1
      {1, 0.5, 0.5, 0.5, {1000, 0, 5000, 4000}},  // and so does 0.5
      {1, 0.5, 0.5, 2, {2000, 1000, 4000, 3000}},  // zoom 2 halves the crop and keeps it centred
      {1, 1.5, 0.5, 1, {3000, 0, 7000, 4000}},     // the focus is not clamped here
  };
  for (const auto& c : cases)
    EXPECT_EQ(cropForBox(6000, 4000, c.aspect, c.fx, c.fy, c.zoom), c.want) << c.aspect << " " << c.zoom;
}

TEST(StoredArea, MapsUprightCropsToStoredPixels) {
  // A stored 40 × 60 picture; the crop is chosen on the upright picture.
  Rect stored{0, 0, 40, 60};
  Rect crop{10, 5, 30, 15};
  struct Case {
    int turn;
    Rect want;
  } cases[] = {
      {0, {10, 5, 30, 15}},
      {90, {5, 30, 15, 50}},
      {180, {10, 45, 30, 55}},
      {270, {25, 10, 35, 30}},
  };
  for (const auto& c : cases) EXPECT_EQ(storedArea(crop, c.turn, stored), c.want) << c.turn;
  // Clipped to the stored picture, and moved by its corner.
  EXPECT_EQ(storedArea({-5, -5, 50, 10}, 0, stored), (Rect{0, 0, 40, 10}));
  EXPECT_EQ(storedArea({0, 0, 10, 10}, 0, {100, 200, 140, 260}), (Rect{100, 200, 110, 210}));
}

TEST(StoredSize, SwapsSidesForQuarterTurns) {
  Rect box{7, 9, 107, 59};
  EXPECT_EQ(storedSize(box, 0), picture::rect(100, 50));
  EXPECT_EQ(storedSize(box, 180), picture::rect(100, 50));
  EXPECT_EQ(storedSize(box, 90), picture::rect(50, 100));
  EXPECT_EQ(storedSize(box, 270), picture::rect(50, 100));
}

TEST(IntoBleed, GrowsOnlyWhereTheBoxTouchesTheEdge) {
  album::Spec spec = album::NewSpec(12, 12, 1);
  auto area = [](double x, double y, double w, double h) { return album::Area{x, y, w, h}; };
  struct Case {
    album::Area in;
    double rotate, bleed;
    album::Area want;
  } cases[] = {
      {area(0.004, 2, 3, 4), 0, 0.125, area(-0.125, 2, 3.129, 4)},
      {area(0.004, 2, 3, 4), 2, 0.125, area(0.004, 2, 3, 4)},
      {area(0, 0, 24, 12), 0, 0.125, area(-0.125, -0.125, 24.25, 12.25)},
      {area(0, 0, 24, 12), 0, 0, area(0, 0, 24, 12)},
      {area(20, 1, 3.995, 2), 0, 0.125, area(20, 1, 4.125, 2)},
      {area(2, 2, 3, 3), 0, 0.125, area(2, 2, 3, 3)},
  };
  for (const auto& c : cases) {
    album::PhotoBox pb = testing::box(0, c.in.x, c.in.y, c.in.width, c.in.height);
    pb.rotate = c.rotate;
    album::Area got = intoBleed(spec, c.bleed, pb);
    EXPECT_NEAR(got.x, c.want.x, 1e-9);
    EXPECT_NEAR(got.y, c.want.y, 1e-9);
    EXPECT_NEAR(got.width, c.want.width, 1e-9);
    EXPECT_NEAR(got.height, c.want.height, 1e-9);
  }
}

// A stored picture whose left half is red and right half blue.
Loaded halves(int w, int h, int turn) {
  picture::RGBA p(picture::rect(w, h));
  fill(p, {0, 0, w / 2, h}, picture::fromNRGBA(255, 0, 0, 255));
  fill(p, {w / 2, 0, w, h}, picture::fromNRGBA(0, 0, 255, 255));
  return {p, turn};
}

TEST(PhotoPiece, CropsUprightThenTurnsTheStoredPixels) {
  photo::Photo ph;
  album::PhotoBox pb = testing::box(0, 0, 0, 1, 1);
  // Stored 60 × 40 on its side: upright it is 40 × 60, its top (stored left) red.
  Loader load = [](const photo::Photo&) -> core::Result<Loaded> { return halves(60, 40, 90); };
  auto piece = photoPiece({10, 10, 30, 40}, load, true, ph, pb);
  ASSERT_TRUE(piece);
  EXPECT_EQ(piece->bounds, picture::rect(20, 30));
  EXPECT_GT(piece->at(10, 2)[0], 200);  // top: red
  EXPECT_GT(piece->at(10, 27)[2], 200);  // bottom: blue

  auto empty = photoPiece({5, 5, 5, 30}, load, true, ph, pb);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());

  Loader broken = [](const photo::Photo&) -> core::Result<Loaded> { return core::fail("no pixels"); };
  auto err = photoPiece({0, 0, 10, 10}, broken, true, ph, pb);
  ASSERT_FALSE(err);
  EXPECT_EQ(err.error().message(), "no pixels");
}

TEST(PhotoPiece, WithoutALoaderDecodesTheFile) {
  testing::TempDir dir;
  photo::Photo ph;
  ph.Path = testing::writePhoto(dir / "a.jpg", 300, 200, picture::fromNRGBA(0, 128, 0, 255));
  auto piece = photoPiece({0, 0, 50, 50}, {}, false, ph, testing::box(0, 0, 0, 1, 1));
  ASSERT_TRUE(piece);
  EXPECT_EQ(piece->bounds, picture::rect(50, 50));
  EXPECT_NEAR(piece->at(25, 25)[1], 128, 3);

  ph.Path = dir / "missing.jpg";
  EXPECT_FALSE(photoPiece({0, 0, 50, 50}, {}, false, ph, testing::box(0, 0, 0, 1, 1)));
}

TEST(ShrinkForBox, LargestScalingThatKeepsTheBoxCovered) {
  struct Case {
    int w, h, turn;
    Rect box;
    double zoom;
    int want;
  } cases[] = {
      {6000, 4000, 0, {0, 0, 2250, 3637}, 0, 1},  // a crop barely larger than its box
      {6000, 4000, 0, {0, 0, 700, 466}, 0, 8},
      {6000, 4000, 0, {0, 0, 750, 500}, 0, 4},    // 8 would leave 750 of the 6000 and no pixel to spare
      {6000, 4000, 0, {0, 0, 1400, 933}, 0, 4},
      {6000, 4000, 0, {0, 0, 1500, 1000}, 0, 2},
      {6000, 4000, 0, {0, 0, 700, 466}, 2, 4},    // zoomed in: half the crop
      {6000, 4000, 90, {0, 0, 450, 700}, 0, 8},   // stored on its side; the box is upright
      {6000, 4000, 90, {0, 0, 700, 450}, 0, 4},   // a landscape box from the portrait photo
      {300, 200, 0, {0, 0, 200, 200}, 0, 1},
  };
  for (const auto& c : cases) {
    album::PhotoBox pb = testing::box(0, 0, 0, 1, 1);
    pb.zoom = c.zoom;
    EXPECT_EQ(shrinkForBox(c.w, c.h, c.turn, c.box, pb), c.want)
        << c.w << "x" << c.h << " turn " << c.turn << " box " << c.box.dx() << "x" << c.box.dy();
  }
}

// A photo with a soft gradient and some detail, as a camera's would be.
std::string writeSoftPhoto(const std::string& path, int w, int h) {
  picture::RGBA p(picture::rect(w, h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* q = p.at(x, y);
      q[0] = static_cast<uint8_t>(40 + 160 * x / w), q[1] = static_cast<uint8_t>(200 - 120 * y / h);
      q[2] = static_cast<uint8_t>(((x / 40 + y / 40) % 2) ? 90 : 150), q[3] = 255;
    }
  std::ofstream(path, std::ios::binary) << *picture::encodeJPEG(p, {92, picture::Sampling::s420});
  return path;
}

TEST(PhotoPiece, AScaledDecodeGivesTheWholeDecodesPiece) {
  testing::TempDir dir;
  photo::Photo ph;
  ph.Path = writeSoftPhoto(dir / "soft.jpg", 1200, 800);
  for (int turn : {0, 90}) {
    ph.TurnClockwise = turn;
    for (Rect box : {Rect{0, 0, 100, 100}, Rect{0, 0, 260, 130}, Rect{0, 0, 90, 170}}) {
      album::PhotoBox pb = testing::box(0, 0, 0, 1, 1);
      pb.focusX = 0.3;
      ASSERT_GE(shrinkForBox(1200, 800, turn, box, pb), 2);  // the decode without a loader is scaled
      auto scaled = photoPiece(box, {}, true, ph, pb);
      auto whole = photoPiece(box, fromOriginal, true, ph, pb);
      ASSERT_TRUE(scaled && whole);
      ASSERT_EQ(scaled->bounds, box);
      ASSERT_EQ(whole->bounds, box);
      // Away from the squares' edges the two agree closely; at the edges the DCT's own
      // smoothing and the box filter differ by a little.
      double sum = 0;
      int worst = 0;
      for (int y = 0; y < box.dy(); ++y)
        for (int x = 0; x < box.dx(); ++x)
          for (int k = 0; k < 3; ++k) {
            int d = std::abs(scaled->at(x, y)[k] - whole->at(x, y)[k]);
            sum += d;
            worst = std::max(worst, d);
          }
      EXPECT_LE(sum / (3.0 * box.dx() * box.dy()), 2.0) << "turn " << turn << " box " << box.dx();
      EXPECT_LE(worst, 40) << "turn " << turn << " box " << box.dx();
    }
  }
}

}  // namespace
}  // namespace printfile

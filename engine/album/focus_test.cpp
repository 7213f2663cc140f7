#include "album/focus.h"

#include <gtest/gtest.h>

namespace album {
namespace {

photo::Face face(double x, double y, double w, double h, bool notFace = false) {
  photo::Face f;
  f.X = x;
  f.Y = y;
  f.W = w;
  f.H = h;
  f.NotFace = notFace;
  return f;
}

photo::Photo photoOf(double aspect, std::vector<photo::Face> faces = {},
                     std::optional<photo::Box> subject = std::nullopt) {
  photo::Photo p;
  p.Aspect = aspect;
  p.Faces = std::move(faces);
  p.Subject = subject;
  return p;
}

TEST(FocusFor, Cases) {
  struct Case {
    const char* name;
    double frame;
    photo::Photo photo;
    double fx, fy;
  };
  const Case cases[] = {
      // v = 2/3: (0.8 − 1/3) / (1/3) = 1.4, clamped.
      {"landscape, face right, square frame", 1, photoOf(1.5, {face(0.75, 0.4, 0.1, 0.2)}), 1, 0.5},
      // u = 0.5: (0.3 − 0.21) / 0.5 = 0.18.
      {"portrait, face high, wide frame", 1.5, photoOf(0.75, {face(0.4, 0.25, 0.2, 0.1)}), 0.5, 0.18},
      {"union of faces, one marked no face", 1,
       photoOf(1.5, {face(0.1, 0.4, 0.1, 0.1), face(0.5, 0.4, 0.1, 0.1, true)}), (0.35 - 1.0 / 3) * 3,
       0.5},
      // The subject is centred at half the window's height, not 0.42.
      {"subject only", 1.5, photoOf(0.75, {}, photo::Box{0.4, 0.2, 0.2, 0.2}), 0.5, (0.3 - 0.25) / 0.5},
      {"neither", 1, photoOf(1.5), 0.5, 0.5},
      {"same aspect", 1.5, photoOf(1.5, {face(0.9, 0.9, 0.1, 0.1)}), 0.5, 0.5},
      {"no usable aspect", 1, photoOf(0, {face(0.9, 0.9, 0.1, 0.1)}), 0.5, 0.5},
      {"no usable frame", 0, photoOf(1.5, {face(0.9, 0.9, 0.1, 0.1)}), 0.5, 0.5},
  };
  for (const auto& c : cases) {
    const auto [fx, fy] = FocusFor(c.frame, c.photo);
    EXPECT_NEAR(fx, c.fx, 1e-9) << c.name;
    EXPECT_NEAR(fy, c.fy, 1e-9) << c.name;
  }
}

TEST(Focus, SetsFocusAndClearsZoom) {
  PhotoBox box;
  box.area = {0, 0, 4, 4};
  box.zoom = 2.5;
  Focus(box, photoOf(1.5, {face(0.75, 0.4, 0.1, 0.2)}));
  EXPECT_EQ(box.focusX, 1);
  EXPECT_EQ(box.focusY, 0.5);
  EXPECT_EQ(box.zoom, 0);
}

TEST(FaceAreas, MapsClipsAndZooms) {
  // A square photo in a square 10-inch frame at (2, 3): fractions map straight to inches.
  PhotoBox box;
  box.area = {2, 3, 10, 10};
  box.focusX = 0.5;
  box.focusY = 0.5;
  auto p = photoOf(1, {face(0.1, 0.2, 0.2, 0.3), face(0.5, 0.5, 0.1, 0.1, true)});
  auto areas = FaceAreas(box, p);
  ASSERT_EQ(areas.size(), 1u);  // the face marked no face gives none
  EXPECT_NEAR(areas[0].x, 3, 1e-9);
  EXPECT_NEAR(areas[0].y, 5, 1e-9);
  EXPECT_NEAR(areas[0].width, 2, 1e-9);
  EXPECT_NEAR(areas[0].height, 3, 1e-9);

  // Zoom 2 around the middle: the window is 0.25..0.75 on both axes, so the face (0.1..0.3
  // across, 0.2..0.5 down) shows only its part from 0.25, twice as large.
  box.zoom = 2;
  areas = FaceAreas(box, p);
  ASSERT_EQ(areas.size(), 1u);
  EXPECT_NEAR(areas[0].x, 2, 1e-9);
  EXPECT_NEAR(areas[0].width, 1, 1e-9);
  EXPECT_NEAR(areas[0].y, 3, 1e-9);
  EXPECT_NEAR(areas[0].height, 5, 1e-9);

  // A face wholly outside the window is left out.
  auto away = photoOf(1, {face(0.0, 0.0, 0.2, 0.2)});
  EXPECT_TRUE(FaceAreas(box, away).empty());
  box.area.height = 0;
  EXPECT_TRUE(FaceAreas(box, p).empty());
}

TEST(FaceNear, HorizontalSpanOnly) {
  // A 2:1 photo in a 2:1 frame 10 wide from x = 7: the face 0.4..0.5 spans 11..12.
  PhotoBox box;
  box.area = {7, 0, 10, 5};
  box.focusX = 0.5;
  box.zoom = 3;  // not taken into account
  auto p = photoOf(2, {face(0.4, 0.9, 0.1, 0.05, true)});
  EXPECT_TRUE(FaceNear(12.5, 0.75, box, p));
  EXPECT_FALSE(FaceNear(13, 1.0, box, p));  // the open interval does not touch 12
  EXPECT_TRUE(FaceNear(12.9, 1.0, box, p));
  EXPECT_TRUE(FaceNear(10.5, 0.6, box, p));
  EXPECT_FALSE(FaceNear(10, 1.0, box, p));
  box.area.width = 0;
  EXPECT_FALSE(FaceNear(12, 5, box, p));
}

}  // namespace
}  // namespace album

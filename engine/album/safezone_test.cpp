#include "album/safezone.h"

#include <gtest/gtest.h>

namespace album {
namespace {

Spec spec12() {
  Spec s;
  s.pageWidth = 12;
  s.pageHeight = 12;
  s.margin = 0.5;
  s.gap = 0.2;
  s.gutter = 0.75;
  s.safeZone = 0.5;
  return s;
}

photo::Photo photoWith(double aspect, std::vector<photo::Box> faces) {
  photo::Photo p;
  p.Aspect = aspect;
  for (const auto& b : faces) {
    photo::Face f;
    f.X = b.X;
    f.Y = b.Y;
    f.W = b.W;
    f.H = b.H;
    p.Faces.push_back(f);
  }
  return p;
}

PhotoBox boxAt(double x, double y, double w, double h, double fx = 0.5, double fy = 0.5) {
  PhotoBox b;
  b.area = {x, y, w, h};
  b.focusX = fx;
  b.focusY = fy;
  return b;
}

TEST(SafeArea, PerPage) {
  const auto s = spec12();
  const auto l = SafeArea(s, "left"), r = SafeArea(s, "right"), b = SafeArea(s, "both"), o = SafeArea(s, "x");
  EXPECT_EQ(l.left, 0.5);
  EXPECT_EQ(l.right, 1000000);
  EXPECT_EQ(r.left, -1000000);
  EXPECT_EQ(r.right, 23.5);
  EXPECT_EQ(b.left, 0.5);
  EXPECT_EQ(b.right, 23.5);
  EXPECT_EQ(o.right, 23.5);
  EXPECT_EQ(l.top, 0.5);
  EXPECT_EQ(l.bottom, 11.5);
}

TEST(FaceTrouble, FoldOnlyForBoth) {
  const auto s = spec12();
  // A square photo in a square 12-inch box from x = 6: a face at 0.45..0.55 across sits on the
  // fold (11.4..12.6), 1.2 inches high.
  const auto p = photoWith(1, {{0.45, 0.4, 0.1, 0.1}});
  const auto box = boxAt(6, 0, 12, 12);
  EXPECT_NEAR(faceTrouble(s, "left", box, p), 0, 1e-9);
  EXPECT_NEAR(faceTrouble(s, "both", box, p), 1.2 * 1.2, 1e-9);
  // Just under 3.5 % of the page height: ignored everywhere.
  const auto tiny = photoWith(1, {{0.45, 0.4, 0.1, 0.0349}});
  EXPECT_EQ(faceTrouble(s, "both", box, tiny), 0);
}

TEST(FaceTrouble, CutOffWeighsThreeTimes) {
  const auto s = spec12();
  // 2:1 photo in a square box 6 wide at (3, 3): window v = 0.5; focus 0 shows 0..0.5. A face at
  // 0.4..0.6 across is 2.4 wide on the spread, 1.2 of it cut off; 1.2 high.
  const auto p = photoWith(2, {{0.4, 0.4, 0.2, 0.2}});
  auto box = boxAt(3, 3, 6, 6, 0, 0.5);
  EXPECT_NEAR(faceTrouble(s, "left", box, p), 3 * (2.4 * 1.2 - 1.2 * 1.2), 1e-9);
}

TEST(KeepFacesSafe, MovesToTheLeastTroubleNearestFirst) {
  const auto s = spec12();
  const auto p = photoWith(2, {{0.4, 0.4, 0.2, 0.2}});
  auto box = boxAt(3, 3, 6, 6, 0, 0.5);
  KeepFacesSafe(s, box, "left", p);
  // Any focus that shows the whole face (0.4..0.6 within the window) gives 0; the nearest to
  // focus 0 is 0.2 (window 0.1..0.6).
  EXPECT_NEAR(box.focusX, 0.2, 1e-12);
  EXPECT_EQ(box.focusY, 0.5);
  EXPECT_NEAR(faceTrouble(s, "left", box, p), 0, 1e-9);
}

TEST(KeepFacesSafe, LeavesAloneWhatItMustNotMove) {
  const auto s = spec12();
  const auto p = photoWith(2, {{0.0, 0.4, 0.1, 0.2}});
  // The same shape as the photo: nothing to move.
  auto same = boxAt(0, 3, 8, 4, 0.3, 0.5);
  KeepFacesSafe(s, same, "left", p);
  EXPECT_EQ(same.focusX, 0.3);
  // A turned box.
  auto turned = boxAt(3, 3, 6, 6, 0.5, 0.5);
  turned.rotate = 90;
  KeepFacesSafe(s, turned, "left", p);
  EXPECT_EQ(turned.focusX, 0.5);
  // A face already clear: trouble 0, focus unchanged.
  const auto clear = photoWith(2, {{0.45, 0.4, 0.1, 0.2}});
  auto fine = boxAt(3, 3, 6, 6, 0.5, 0.5);
  KeepFacesSafe(s, fine, "left", clear);
  EXPECT_EQ(fine.focusX, 0.5);
  // Every candidate as bad as the start (the face is larger than any window): it stays.
  const auto huge = photoWith(2, {{0.0, 0.0, 1.0, 1.0}});
  auto stuck = boxAt(3, 3, 6, 6, 0.37, 0.5);
  KeepFacesSafe(s, stuck, "left", huge);
  EXPECT_EQ(stuck.focusX, 0.37);
}

TEST(FacesPastSafeZone, CountsWithTolerance) {
  auto s = spec12();
  // Square photo filling a 4-inch box at the top-left corner of the left page.
  const auto p = photoWith(1, {{0.0, 0.5, 0.2, 0.2}, {0.5, 0.5, 0.2, 0.2}, {0.0, 0.5, 0.2, 0.008}});
  const auto box = boxAt(0, 0, 4, 4);
  // The first face (x 0..0.8) crosses the 0.5 line; the second is inside; the third is tiny.
  EXPECT_EQ(FacesPastSafeZone(s, "left", box, p), 1);
  // On the right page the left edge does not count.
  EXPECT_EQ(FacesPastSafeZone(s, "right", box, p), 0);
  // Poking out by no more than 1e-9 square inch counts as inside.
  const auto edge = photoWith(1, {{0.125 - 1e-10, 0.5, 0.2, 0.2}});
  EXPECT_EQ(FacesPastSafeZone(s, "left", box, edge), 0);
  s.safeZone = 0;
  EXPECT_EQ(FacesPastSafeZone(s, "left", box, p), 0);
}

TEST(KeepWordsSafe, MovesOnAxesThatFit) {
  const auto s = spec12();
  TextBox t;
  t.area = {0.1, 0.2, 5, 11.5};  // taller than H − 2s: keeps its y
  KeepWordsSafe(s, t, "both");
  EXPECT_EQ(t.area.x, 0.5);
  EXPECT_EQ(t.area.y, 0.2);
  t.area = {22, 11, 3, 1};
  KeepWordsSafe(s, t, "both");
  EXPECT_EQ(t.area.x, 20.5);
  EXPECT_EQ(t.area.y, 10.5);
  t.area = {0.1, 11, 3, 1};
  t.rotate = 10;
  KeepWordsSafe(s, t, "left");
  EXPECT_EQ(t.area.x, 0.1);
}

}  // namespace
}  // namespace album

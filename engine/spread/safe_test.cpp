#include "spread/safe.h"

#include <gtest/gtest.h>

#include "spread/spread_testing.h"

namespace spread {
namespace {

album::Spec spec12() {
  album::Spec s;
  s.pageWidth = 12;
  s.pageHeight = 12;
  s.gutter = 0.75;
  s.safeZone = 0.5;
  return s;
}

using testing::face;

album::PhotoBox boxOf(int64_t id, album::Area a) {
  album::PhotoBox b;
  b.photoId = id;
  b.area = a;
  b.focusX = 0.5;
  b.focusY = 0.5;
  return b;
}

TEST(KeepSafe, PenaltyPerFaceStillOutside) {
  // A square photo in a square box at the page corner: the frame does not cut it, so the focus
  // cannot move and faces in the band stay there.
  photo::Photo p;
  p.ID = 0;
  p.Aspect = 1;
  p.Faces = {face(0.0, 0.3, 0.1, 0.1), face(0.3, 0.0, 0.1, 0.1), face(0.5, 0.5, 0.1, 0.1)};
  photo::Photo one = p;
  one.ID = 1;
  one.Faces.resize(1);
  const std::vector<photo::Photo> photos = {p, one};

  Option two, single, unknown, words;
  two.Score = 3;
  two.Boxes = {boxOf(0, {0, 0, 6, 6})};
  single.Score = 3;
  single.Boxes = {boxOf(1, {0, 0, 6, 6})};
  unknown.Score = 3;
  unknown.Boxes = {boxOf(9, {0, 0, 6, 6})};
  words.Score = 3;
  album::TextBox t;
  t.area = {0, 0, 2, 1};
  words.Texts = {t};
  std::vector<Option> options = {two, single, unknown, words, Option{}};
  keepSafe(spec12(), photos, options, "left");
  EXPECT_EQ(options[0].Score, 2.0);
  EXPECT_EQ(options[1].Score, 2.5);
  EXPECT_EQ(options[2].Score, 3);
  EXPECT_EQ(options[2].Boxes, unknown.Boxes);
  EXPECT_EQ(options[3].Score, 3);
  EXPECT_EQ(options[3].Texts[0].area, (album::Area{0.5, 0.5, 2, 1}));
  EXPECT_TRUE(options[4].Boxes.empty());
}

TEST(KeepFacesSafe, MovesKnownBoxesOnly) {
  photo::Photo p;
  p.ID = 4;
  p.Aspect = 2;
  p.Faces = {face(0.02, 0.4, 0.1, 0.2)};
  const std::vector<photo::Photo> photos = {p};
  std::vector<album::PhotoBox> boxes = {boxOf(4, {3, 3, 6, 6}), boxOf(5, {3, 3, 6, 6})};
  KeepFacesSafe(spec12(), photos, boxes, "left");
  EXPECT_LT(boxes[0].focusX, 0.5);
  EXPECT_EQ(boxes[1].focusX, 0.5);
}

// The photo of a box is the last record with its ID, wherever it stands in a long list and
// however many records of other photos surround it.
TEST(KeepSafe, FindsTheLastRecordOfEachPhotoInALongList) {
  photo::Photo faced;
  faced.ID = 7;
  faced.Aspect = 2;
  faced.Faces = {face(0.02, 0.4, 0.1, 0.2)};
  photo::Photo plain = faced;
  plain.Faces.clear();
  auto filler = [](int64_t from, int64_t n) {
    std::vector<photo::Photo> out;
    for (int64_t k = 0; k < n; ++k) {
      photo::Photo p;
      p.ID = from + k;
      p.Aspect = 1.5;
      out.push_back(p);
    }
    return out;
  };
  struct Case {
    std::string what;
    std::vector<photo::Photo> photos;
    bool moved;  // the face decides the box's focus
  };
  auto join = [](std::vector<std::vector<photo::Photo>> parts) {
    std::vector<photo::Photo> out;
    for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  const Case cases[] = {
      {"alone", {faced}, true},
      {"amid a shoot", join({filler(0, 7), {faced}, filler(8, 3000)}), true},
      {"last of the list, IDs not in order", join({filler(100, 50), filler(0, 7), {faced}}), true},
      {"a later record without faces", join({{faced}, filler(8, 40), {plain}}), false},
      {"a later record with faces", join({{plain}, filler(8, 40), {faced}}), true},
      {"not in the list", filler(8, 40), false},
  };
  for (const auto& c : cases) {
    std::vector<album::PhotoBox> boxes = {boxOf(7, {3, 3, 6, 6})};
    KeepFacesSafe(spec12(), c.photos, boxes, "left");
    EXPECT_EQ(boxes[0].focusX < 0.5, c.moved) << c.what;
    Option o;
    o.Boxes = {boxOf(7, {3, 3, 6, 6})};
    std::vector<Option> options = {o};
    keepSafe(spec12(), c.photos, options, "left");
    EXPECT_EQ(options[0].Boxes[0].focusX < 0.5, c.moved) << c.what;
    EXPECT_EQ(options[0].Boxes[0].focusX, boxes[0].focusX) << c.what;
  }
}

TEST(KeepFacesOutOfFold, ReachIsGutterAndAQuarter) {
  // A 2:1 photo across a 24 × 12 box from x 0: photo fraction f lands at 24 f.
  photo::Photo near, far;
  near.Aspect = far.Aspect = 2;
  // Face right edge at 11.0 inches: within 1.0 of the fold at 12 (open interval: 11.0 < 11.0 is
  // false), so use 11.05 to be inside and 10.9 to be outside.
  near.Faces = {face(10.0 / 24, 0.4, 1.05 / 24, 0.1)};
  far.Faces = {face(10.0 / 24, 0.4, 0.9 / 24, 0.1)};
  Option o;
  o.Boxes = {boxOf(0, {0, 0, 24, 12})};
  EXPECT_TRUE(keepFacesOutOfFold(spec12(), {o}, near).empty());
  EXPECT_EQ(keepFacesOutOfFold(spec12(), {o}, far).size(), 1u);
}

}  // namespace
}  // namespace spread

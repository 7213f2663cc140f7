#include "printfile/marks.h"

#include <gtest/gtest.h>

namespace printfile {
namespace {

album::PhotoBox box(int64_t id, double x, double y) {
  album::PhotoBox b;
  b.photoId = id;
  b.area.x = x, b.area.y = y, b.area.width = 2, b.area.height = 2;
  return b;
}

std::vector<int64_t> ids(const std::vector<album::PhotoBox>& boxes) {
  std::vector<int64_t> out;
  for (const auto& b : boxes) out.push_back(b.photoId);
  return out;
}

TEST(ReadingOrder, LeftPageFirstThenRowsWithinAQuarterInch) {
  struct Case {
    const char* what;
    std::vector<album::PhotoBox> boxes;
    std::vector<int64_t> order;
  } cases[] = {
      {"tops 0.2 inch apart read left to right", {box(1, 5, 1.0), box(2, 1, 1.2)}, {2, 1}},
      {"tops 0.3 inch apart: the higher first", {box(1, 1, 1.3), box(2, 5, 1.0)}, {2, 1}},
      {"right page after left page", {box(1, 13, 0), box(2, 1, 8)}, {2, 1}},
      {"a box over the fold starting left of it is left-page", {box(1, 13, 0), box(2, 11, 5)}, {2, 1}},
      {"equal boxes keep their order", {box(3, 1, 1), box(1, 1, 1), box(2, 1, 1)}, {3, 1, 2}},
  };
  for (const auto& c : cases) EXPECT_EQ(ids(readingOrder(c.boxes, 12)), c.order) << c.what;
}

TEST(PhotoNumbers, APhotoKeepsItsFirstNumber) {
  album::Album a;
  a.spec.pageWidth = 12;
  for (int i = 0; i < 5; i++) a.spreads.emplace_back();
  a.spreads[1].boxes = {box(7, 13, 1), box(4, 1, 1)};
  a.spreads[2].boxes = {box(9, 1, 1)};
  a.spreads[4].boxes = {box(4, 1, 1), box(5, 2, 6)};
  std::map<int64_t, int> n = photoNumbers(a);
  EXPECT_EQ(n, (std::map<int64_t, int>{{4, 1}, {7, 2}, {9, 3}, {5, 4}}));
}

}  // namespace
}  // namespace printfile

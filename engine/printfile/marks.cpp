#include "printfile/marks.h"

#include <algorithm>
#include <cmath>

namespace printfile {

std::vector<album::PhotoBox> readingOrder(const std::vector<album::PhotoBox>& boxes, double pageWidth) {
  std::vector<album::PhotoBox> out = boxes;
  std::stable_sort(out.begin(), out.end(), [pageWidth](const album::PhotoBox& a, const album::PhotoBox& b) {
    bool ar = a.area.x >= pageWidth, br = b.area.x >= pageWidth;
    if (ar != br) return !ar;
    if (std::abs(a.area.y - b.area.y) > 0.25) return a.area.y < b.area.y;
    return a.area.x < b.area.x;
  });
  return out;
}

std::map<int64_t, int> photoNumbers(const album::Album& a) {
  std::map<int64_t, int> numbers;
  for (const album::Spread& s : a.spreads)
    for (const album::PhotoBox& box : readingOrder(s.boxes, a.spec.pageWidth))
      numbers.try_emplace(box.photoId, static_cast<int>(numbers.size()) + 1);
  return numbers;
}
void overlayTitle(const picture::RGBA&, bool, int) {}
void spreadMark(const picture::RGBA&, const std::string&, int) {}
void numberBadge(const picture::RGBA&, int, picture::Rect, int) {}

}  // namespace printfile

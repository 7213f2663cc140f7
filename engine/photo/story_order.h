#pragma once
// The one order in which a shoot's photos are kept, shown and numbered: by capture time where
// the shoot has capture times, by file name where it has not, with photos that lack a time
// slotted in beside the photo whose name they follow.
#include <cstddef>
#include <utility>
#include <vector>

#include "photo/record.h"

namespace photo {

// A stable merge sort that stays inside the list whatever the comparison answers, so it may be
// given comparisons that are no strict weak ordering (the name order is one). Elements that
// neither comes before the other keep their input order.
template <class T, class Less>
void stableMergeSort(std::vector<T>& v, Less less) {
  const size_t n = v.size();
  if (n < 2) return;
  std::vector<T> buf(n);
  std::vector<T>* from = &v;
  std::vector<T>* to = &buf;
  for (size_t width = 1; width < n; width *= 2) {
    for (size_t lo = 0; lo < n; lo += 2 * width) {
      size_t mid = lo + width < n ? lo + width : n;
      size_t hi = mid + width < n ? mid + width : n;
      size_t i = lo, j = mid, k = lo;
      // The right element goes first only when it is strictly before the left one.
      while (i < mid && j < hi) {
        if (less((*from)[j], (*from)[i])) {
          (*to)[k++] = std::move((*from)[j++]);
        } else {
          (*to)[k++] = std::move((*from)[i++]);
        }
      }
      while (i < mid) (*to)[k++] = std::move((*from)[i++]);
      while (j < hi) (*to)[k++] = std::move((*from)[j++]);
    }
    std::swap(from, to);
  }
  if (from != &v) v = std::move(*from);
}

// True when a comes before b by file name (the last element of the path, natural order).
bool namedBefore(const Photo& a, const Photo& b);
// True when a was taken before b; photos taken at the same instant go by name.
bool takenBefore(const Photo& a, const Photo& b);

// Puts the shoot into story order in place. IDs are left to the caller (`numberInOrder`).
void sortIntoStoryOrder(std::vector<Photo>& photos);
// Timed photos by time, each followed by the untimed photos whose names follow its own.
void sortTimedWithStrays(std::vector<Photo>& photos);

}  // namespace photo

/*
 * Sorts a shoot's photos in place, choosing among three orders by how many of them have a capture
 * time. When all have one, time decides; when at least 70 % do, the timed photos form a backbone
 * and the others are placed beside it; otherwise names alone decide. Equal times fall back to
 * names, so the name comparison has a part in each of the three.
 */
#include "photo/story_order.h"

#include <string_view>

#include "photo/natural_order.h"

namespace photo {

namespace {

std::string_view fileName(const std::string& path) {
  std::string_view p = path;
  // The last element of the path; trailing slashes do not make an empty name.
  while (p.size() > 1 && p.back() == '/') p.remove_suffix(1);
  size_t slash = p.rfind('/');
  return slash == std::string_view::npos ? p : p.substr(slash + 1);
}

}  // namespace

bool namedBefore(const Photo& a, const Photo& b) { return countsBefore(fileName(a.Path), fileName(b.Path)); }

bool takenBefore(const Photo& a, const Photo& b) {
  if (a.TakenAt.same_instant(b.TakenAt)) return namedBefore(a, b);
  return a.TakenAt.before(b.TakenAt);
}

void sortIntoStoryOrder(std::vector<Photo>& photos) {
  size_t timed = 0;
  for (const Photo& p : photos) timed += p.HasTime ? 1 : 0;
  const size_t n = photos.size();
  // An empty list also lands here, as 0 equals 0, and the sort returns at once.
  if (timed == n) {
    stableMergeSort(photos, takenBefore);
  } else if (static_cast<double>(timed) >= 0.7 * static_cast<double>(n)) {
    sortTimedWithStrays(photos);
  } else {
    stableMergeSort(photos, namedBefore);
  }
}

void sortTimedWithStrays(std::vector<Photo>& photos) {
  // Work on indices so that photos move once, when the result is written back.
  std::vector<size_t> timed, strays;
  for (size_t i = 0; i < photos.size(); ++i) (photos[i].HasTime ? timed : strays).push_back(i);
  auto byTime = [&](size_t a, size_t b) { return takenBefore(photos[a], photos[b]); };
  auto byName = [&](size_t a, size_t b) { return namedBefore(photos[a], photos[b]); };

  std::vector<size_t> backbone = timed;
  stableMergeSort(backbone, byTime);
  std::vector<size_t> nameIndex = timed;
  stableMergeSort(nameIndex, byName);
  stableMergeSort(strays, byName);

  std::vector<size_t> leading;
  std::vector<std::vector<size_t>> attached(photos.size());
  for (size_t s : strays) {
    // Looks for the first timed name the stray comes strictly before. An undecided comparison
    // moves right, so with timed names a and x7 the stray x07 ends at lo = 2 and is attached to
    // x7.
    size_t lo = 0, hi = nameIndex.size();
    while (lo < hi) {
      size_t mid = lo + (hi - lo) / 2;
      if (byName(s, nameIndex[mid])) {
        hi = mid;
      } else {
        lo = mid + 1;
      }
    }
    if (lo == 0) {
      leading.push_back(s);
    } else {
      attached[nameIndex[lo - 1]].push_back(s);
    }
  }

  // The comparisons above read the photos through their indices, so no photo may be moved out
  // before the last of them is done.
  std::vector<Photo> out;
  out.reserve(photos.size());
  for (size_t s : leading) out.push_back(std::move(photos[s]));
  for (size_t t : backbone) {
    out.push_back(std::move(photos[t]));
    for (size_t s : attached[t]) out.push_back(std::move(photos[s]));
  }
  photos = std::move(out);
}

}  // namespace photo

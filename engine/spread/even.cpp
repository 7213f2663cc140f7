#include "spread/even.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <tuple>
#include <unordered_set>

#include "album/cropshare.h"

namespace spread {

namespace {
// The memo of lattice cuts and the one lock of this package, held for a whole enumeration.
// Entries are never changed or removed, so the lists handed out stay valid and are read
// without the lock.
std::mutex cutsLock;
std::map<std::tuple<int, int, int>, std::vector<LatticeCut>> cutsMemo;
int64_t enumerations = 0;

LatticeCut moved(const LatticeCut& cut, int rows, int cols) {
  LatticeCut out = cut;
  for (auto& c : out) {
    c.r0 += rows;
    c.r1 += rows;
    c.c0 += cols;
    c.c1 += cols;
  }
  return out;
}

// Must run with cutsLock held.
const std::vector<LatticeCut>& cutsOf(int rows, int cols, int n) {
  const auto key = std::make_tuple(rows, cols, n);
  if (auto it = cutsMemo.find(key); it != cutsMemo.end()) return it->second;
  std::vector<LatticeCut> result;
  if (n == 1) {
    result.push_back({unitCell{0, 0, rows, cols}});
  } else if (n <= rows * cols) {
    std::unordered_set<std::string> seen;
    auto add = [&](const LatticeCut& a, const LatticeCut& b) {
      LatticeCut c = a;
      c.insert(c.end(), b.begin(), b.end());
      if (seen.insert(cutKey(c)).second) result.push_back(std::move(c));
    };
    for (int c = 1; c < cols; ++c) {
      for (int k = 1; k < n; ++k) {
        const auto& as = cutsOf(rows, c, k);
        const auto& bs = cutsOf(rows, cols - c, n - k);
        for (const auto& a : as) {
          for (const auto& b : bs) add(a, moved(b, 0, c));
        }
      }
    }
    for (int r = 1; r < rows; ++r) {
      for (int k = 1; k < n; ++k) {
        const auto& as = cutsOf(r, cols, k);
        const auto& bs = cutsOf(rows - r, cols, n - k);
        for (const auto& a : as) {
          for (const auto& b : bs) add(a, moved(b, r, 0));
        }
      }
    }
  }
  ++enumerations;
  return cutsMemo.emplace(key, std::move(result)).first->second;
}

// The number of different frame sizes (rows spanned, columns spanned) in a cut. A page's cut has
// a dozen frames at most: they are told apart in place, without a set's nodes.
size_t sizesIn(const LatticeCut& cut) {
  constexpr size_t kFew = 16;
  if (cut.size() > kFew) {
    std::set<std::pair<int, int>> sizes;
    for (const auto& c : cut) sizes.emplace(c.r1 - c.r0, c.c1 - c.c0);
    return sizes.size();
  }
  std::array<std::pair<int, int>, kFew> sizes;
  size_t found = 0;
  for (const auto& c : cut) {
    const std::pair<int, int> size{c.r1 - c.r0, c.c1 - c.c0};
    if (std::find(sizes.begin(), sizes.begin() + std::ptrdiff_t(found), size) == sizes.begin() + std::ptrdiff_t(found)) {
      sizes[found++] = size;
    }
  }
  return found;
}

// A frame's rectangle from its cells, for cells cw × ch apart by g: the one formula of every
// path, so that all of them give the very same numbers.
layout::Rect cellRect(const unitCell& c, double cw, double ch, double g) {
  return layout::Rect{c.c0 * (cw + g), c.r0 * (ch + g), (c.c1 - c.c0) * cw + (c.c1 - c.c0 - 1) * g,
                      (c.r1 - c.r0) * ch + (c.r1 - c.r0 - 1) * g};
}

// The indexes 0..count-1 sorted stably by shape class ascending, then by value descending: the
// order of byShape from classes and values already worked out. A page holds a dozen photos at
// most, where an insertion sort (stable too, so giving the very same order) needs no buffer.
void orderByShape(size_t count, const int* bucket, const double* value, size_t* order) {
  auto before = [&](size_t i, size_t j) {
    if (bucket[i] != bucket[j]) return bucket[i] < bucket[j];
    return value[i] > value[j];
  };
  for (size_t i = 0; i < count; ++i) order[i] = i;
  if (count > 16) {
    std::stable_sort(order, order + count, before);
    return;
  }
  for (size_t i = 1; i < count; ++i) {
    const size_t x = order[i];
    size_t j = i;
    for (; j > 0 && before(x, order[j - 1]); --j) order[j] = order[j - 1];
    order[j] = x;
  }
}

// NaN ranks last, so orders built on these values stay strict weak orders.
double rankable(double x) { return std::isnan(x) ? -std::numeric_limits<double>::infinity() : x; }
}  // namespace

std::string cutKey(const LatticeCut& cut) {
  LatticeCut sorted = cut;
  std::sort(sorted.begin(), sorted.end(), [](const unitCell& a, const unitCell& b) {
    return a.r0 != b.r0 ? a.r0 < b.r0 : a.c0 < b.c0;
  });
  std::string key;
  for (const auto& c : sorted) fmt::format_to(std::back_inserter(key), "{},{},{},{};", c.r0, c.c0, c.r1, c.c1);
  return key;
}

const std::vector<LatticeCut>& latticeCuts(int rows, int cols, int n) {
  std::lock_guard<std::mutex> hold(cutsLock);
  return cutsOf(rows, cols, n);
}

int64_t latticeEnumerations() {
  std::lock_guard<std::mutex> hold(cutsLock);
  return enumerations;
}

size_t latticeMemoSize() {
  std::lock_guard<std::mutex> hold(cutsLock);
  return cutsMemo.size();
}

namespace {
// The size of one cell of a rows × cols lattice of the space; none when cells have no size.
std::optional<std::pair<double, double>> cellSize(int rows, int cols, const Space& space) {
  const double g = space.gap;
  const double cw = (space.width - (cols - 1) * g) / cols;
  const double ch = (space.height - (rows - 1) * g) / rows;
  if (!(cw > 0) || !(ch > 0)) return std::nullopt;
  return std::make_pair(cw, ch);
}
}  // namespace

std::vector<layout::Rect> latticeRects(const LatticeCut& cut, int rows, int cols, const Space& space) {
  const auto cell = cellSize(rows, cols, space);
  if (!cell) return {};
  std::vector<layout::Rect> out;
  out.reserve(cut.size());
  for (const auto& c : cut) out.push_back(cellRect(c, cell->first, cell->second, space.gap));
  return out;
}

int shapeBucket(double aspect) {
  // An aspect of 0 or less (or not a number) has no logarithm; it is the limit of ever taller
  // shapes and sorts with them. The class is bounded so that it always converts to an int.
  constexpr double bound = 1e6;
  if (!(aspect > 0)) return -int(bound);
  return int(std::clamp(std::round(8 * std::log(aspect)), -bound, bound));
}

std::vector<size_t> byShape(size_t count, const std::function<double(size_t)>& shape,
                            const std::function<double(size_t)>& rank) {
  // Shape classes ascending, then the larger (or stronger) first: a lexicographic order on
  // numbers, so a strict weak order for the stable sort.
  std::vector<size_t> order(count);
  std::vector<int> bucket(count);
  std::vector<double> value(count);
  for (size_t i = 0; i < count; ++i) {
    bucket[i] = shapeBucket(shape(i));
    value[i] = rankable(rank(i));
  }
  orderByShape(count, bucket.data(), value.data(), order.data());
  return order;
}

bool holdsEvenly(double frameAspect, double crop, const photo::Photo& photo) {
  if (crop > 0.200000001) return false;
  double x0 = 1, y0 = 1, x1 = 0, y1 = 0;
  bool any = false;
  for (const auto& f : photo.Faces) {
    if (f.NotFace) continue;
    any = true;
    x0 = std::min(x0, f.X);
    y0 = std::min(y0, f.Y);
    x1 = std::max(x1, f.X + f.W);
    y1 = std::max(y1, f.Y + f.H);
  }
  if (!any) return true;
  const double sw = x1 - x0, sh = y1 - y0;
  double vw = 1, vh = 1;
  if (photo.Aspect > frameAspect) {
    vw = frameAspect / photo.Aspect;
  } else {
    vh = photo.Aspect / frameAspect;
  }
  if (sw > 0.96 * vw || sh > 0.96 * vh) return false;
  // Small faces on an upright photo sit near its top; cutting its height loses them first.
  if (photo.Aspect < 1 && sh < 0.12 && 1 - vh > 0.06) return false;
  return true;
}

namespace {
// The photos in frames: the k-th photo of `order` in the k-th frame of `frames`.
std::optional<layout::Arrangement> inFrames(const Photos& photos, const std::vector<double>& strengths,
                                            const LatticeCut& cut, const std::vector<layout::Rect>& rects,
                                            const size_t* frames, const size_t* order) {
  const size_t n = photos.size();
  // Most cuts fail a photo: they are told before anything is allocated.
  for (size_t k = 0; k < n; ++k) {
    const layout::Rect& frame = rects[frames[k]];
    const photo::Photo& p = *photos[order[k]];
    const double frameAspect = frame.Width / frame.Height;
    if (!holdsEvenly(frameAspect, album::CropShare(p.Aspect, frameAspect), p)) return std::nullopt;
  }
  layout::Arrangement a;
  a.Rects.resize(n);
  a.Crops.resize(n);
  for (size_t k = 0; k < n; ++k) {
    const layout::Rect& frame = rects[frames[k]];
    const photo::Photo& p = *photos[order[k]];
    const double frameAspect = frame.Width / frame.Height;
    const double crop = album::CropShare(p.Aspect, frameAspect);
    if (!holdsEvenly(frameAspect, crop, p)) return std::nullopt;
    a.Rects[order[k]] = frame;
    a.Crops[order[k]] = crop;
  }
  a.Coverage = 1;
  const auto& w = layout::scoreWeights;
  a.Score = layout::Score(a, w.coverage, w.balance, w.crop, w.hero, strengths) + 0.12 / double(sizesIn(cut));
  return a;
}

// What a lattice's frames of one span (rows and columns covered) share, wherever they lie.
struct spanFacts {
  int bucket = 0;      // shape class
  double value = 0;    // area, ranked
  uint8_t rank = 0;    // spans before it by shape class, then area
  uint16_t holds = 0;  // bit k: the k-th photo in shape order may sit in such a frame
};
constexpr size_t kSpans = 12;  // up to 3 rows by 4 columns
size_t spanOf(int rows, int cols) { return size_t((rows - 1) * 4 + (cols - 1)); }

// Ranks the spans of a rows × cols lattice by orderByShape's key: a span's rank is how many
// spans come strictly before it, so equal keys share a rank and the order is kept.
void rankSpans(std::array<spanFacts, kSpans>& spans, int rows, int cols) {
  for (int r = 1; r <= rows; ++r) {
    for (int c = 1; c <= cols; ++c) {
      spanFacts& x = spans[spanOf(r, c)];
      x.rank = 0;
      for (int r2 = 1; r2 <= rows; ++r2) {
        for (int c2 = 1; c2 <= cols; ++c2) {
          const spanFacts& y = spans[spanOf(r2, c2)];
          if (y.bucket != x.bucket ? y.bucket < x.bucket : y.value > x.value) ++x.rank;
        }
      }
    }
  }
}

// Whether every photo may sit in the frame orderByShape gives it: the frames in rank order,
// equal ranks in the cut's order, exactly as the stable sort places them.
bool holdsAll(const LatticeCut& cut, const std::array<spanFacts, kSpans>& spans) {
  const size_t n = cut.size();
  std::array<uint8_t, kSpans + 1> start{};
  std::array<uint8_t, 12> spanAt;
  for (size_t i = 0; i < n; ++i) {
    spanAt[i] = uint8_t(spanOf(cut[i].r1 - cut[i].r0, cut[i].c1 - cut[i].c0));
    ++start[spans[spanAt[i]].rank + 1u];
  }
  for (size_t r = 1; r <= kSpans; ++r) start[r] = uint8_t(start[r] + start[r - 1]);
  for (size_t i = 0; i < n; ++i) {
    const spanFacts& sf = spans[spanAt[i]];
    if (!(sf.holds >> start[sf.rank]++ & 1u)) return false;
  }
  return true;
}

// The cuts of a lattice by how many frames of each span they have. When no two spans of the
// lattice share a rank, the frames a cut hands the photos in shape order are those of its
// counts, whatever the places of its frames: whether it holds every photo is told once for all
// its cuts. Worked out once per lattice under the package's lock, never changed after.
struct spanGroups {
  std::vector<std::array<uint8_t, kSpans>> counts;  // per group
  std::vector<uint16_t> groupOf;                    // per cut
};
std::map<std::tuple<int, int, int>, spanGroups> groupsMemo;

const spanGroups& groupsOf(int rows, int cols, int n) {
  std::lock_guard<std::mutex> hold(cutsLock);
  const auto key = std::make_tuple(rows, cols, n);
  if (auto it = groupsMemo.find(key); it != groupsMemo.end()) return it->second;
  spanGroups g;
  std::map<std::array<uint8_t, kSpans>, uint16_t> seen;
  for (const auto& cut : cutsOf(rows, cols, n)) {
    std::array<uint8_t, kSpans> count{};
    for (const auto& c : cut) ++count[spanOf(c.r1 - c.r0, c.c1 - c.c0)];
    const auto [it, added] = seen.try_emplace(count, uint16_t(g.counts.size()));
    if (added) g.counts.push_back(count);
    g.groupOf.push_back(it->second);
  }
  return groupsMemo.emplace(key, std::move(g)).first->second;
}

// holdsAll for every cut with these counts, on a lattice whose spans all have ranks of their own.
bool countsHold(const std::array<uint8_t, kSpans>& count, const std::array<spanFacts, kSpans>& spans, int rows,
                int cols) {
  std::array<uint8_t, kSpans + 1> start{};
  for (int r = 1; r <= rows; ++r)
    for (int c = 1; c <= cols; ++c) start[spans[spanOf(r, c)].rank + 1u] = count[spanOf(r, c)];
  for (size_t r = 1; r <= kSpans; ++r) start[r] = uint8_t(start[r] + start[r - 1]);
  for (int r = 1; r <= rows; ++r) {
    for (int c = 1; c <= cols; ++c) {
      const spanFacts& sf = spans[spanOf(r, c)];
      for (uint8_t k = 0; k < count[spanOf(r, c)]; ++k) {
        if (!(sf.holds >> (start[sf.rank] + k) & 1u)) return false;
      }
    }
  }
  return true;
}

std::vector<size_t> photoOrder(const Photos& photos, const std::vector<double>& strengths) {
  return byShape(
      photos.size(), [&](size_t i) { return photos[i]->Aspect; }, [&](size_t i) { return strengths[i]; });
}
}  // namespace

std::optional<layout::Arrangement> evenFit(const Photos& photos, const std::vector<double>& strengths,
                                           const LatticeCut& cut, int rows, int cols, const Space& space) {
  const auto rects = latticeRects(cut, rows, cols, space);
  if (rects.empty() || rects.size() != photos.size()) return std::nullopt;
  const size_t n = photos.size();
  const auto frames = byShape(
      n, [&](size_t i) { return rects[i].Width / rects[i].Height; },
      [&](size_t i) { return rects[i].Width * rects[i].Height; });
  return inFrames(photos, strengths, cut, rects, frames.data(), photoOrder(photos, strengths).data());
}

std::vector<layout::Arrangement> evenBest(const Photos& photos, const pageArea& area, int64_t n) {
  if (photos.empty() || photos.size() > 12) return {};
  std::vector<double> strengths;
  for (const auto* p : photos) {
    if (!(p->Aspect > 0)) return {};
    strengths.push_back(p->Strength());
  }
  const int count = int(photos.size());
  // What evenFit works out for every cut, with what is the same on many cuts worked out once:
  // the photos' order, and the shape class of a frame, which only its spans decide.
  const std::vector<size_t> order = photoOrder(photos, strengths);
  const double g = area.space.gap;
  std::vector<layout::Rect> rects;
  std::array<size_t, 12> frames;
  std::array<int, 12> bucket;
  std::array<double, 12> value;
  std::vector<layout::Arrangement> kept;
  for (int rows = 1; rows <= 3; ++rows) {
    for (int cols = 1; cols <= 4; ++cols) {
      if (rows * cols < count) continue;
      const auto& cuts = latticeCuts(rows, cols, count);
      const auto cell = cellSize(rows, cols, area.space);
      if (cuts.empty() || !cell) continue;
      const auto [cw, ch] = *cell;
      // A frame's size, shape class, rank and whether it holds a photo depend on nothing but
      // how many rows and columns it spans: all of it is worked out once per span here, and
      // each cut is first told by table lookups alone. Most cuts fail a photo; only those that
      // hold every photo go the whole way below, which gives the very same arrangement.
      std::array<std::array<int, 5>, 4> spanBucket;  // by rows and columns spanned
      std::array<spanFacts, kSpans> spans;
      for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= cols; ++c) {
          const layout::Rect f = cellRect(unitCell{0, 0, r, c}, cw, ch, g);
          spanBucket[size_t(r)][size_t(c)] = shapeBucket(f.Width / f.Height);
          spanFacts& sf = spans[spanOf(r, c)];
          sf.bucket = spanBucket[size_t(r)][size_t(c)];
          sf.value = rankable(f.Width * f.Height);
          const double frameAspect = f.Width / f.Height;
          sf.holds = 0;
          for (size_t k = 0; k < photos.size(); ++k) {
            const photo::Photo& p = *photos[order[k]];
            if (holdsEvenly(frameAspect, album::CropShare(p.Aspect, frameAspect), p)) sf.holds |= uint16_t(1u << k);
          }
        }
      }
      rankSpans(spans, rows, cols);
      uint16_t ranks = 0;
      bool ownRanks = true;
      for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= cols; ++c) {
          const uint16_t bit = uint16_t(1u << spans[spanOf(r, c)].rank);
          ownRanks = ownRanks && !(ranks & bit);
          ranks = uint16_t(ranks | bit);
        }
      }
      const spanGroups* groups = ownRanks ? &groupsOf(rows, cols, count) : nullptr;
      std::vector<bool> groupHolds;
      if (groups) {
        for (const auto& c : groups->counts) groupHolds.push_back(countsHold(c, spans, rows, cols));
      }
      for (size_t k = 0; k < cuts.size(); ++k) {
        const auto& cut = cuts[k];
        if (cut.size() != photos.size()) continue;
        if (groups ? !groupHolds[groups->groupOf[k]] : !holdsAll(cut, spans)) continue;
        rects.clear();
        for (size_t i = 0; i < cut.size(); ++i) {
          const unitCell& c = cut[i];
          rects.push_back(cellRect(c, cw, ch, g));
          bucket[i] = spanBucket[size_t(c.r1 - c.r0)][size_t(c.c1 - c.c0)];
          value[i] = rankable(rects[i].Width * rects[i].Height);
        }
        orderByShape(cut.size(), bucket.data(), value.data(), frames.data());
        if (auto a = inFrames(photos, strengths, cut, rects, frames.data(), order.data())) kept.push_back(std::move(*a));
      }
    }
  }
  std::stable_sort(kept.begin(), kept.end(), [](const layout::Arrangement& a, const layout::Arrangement& b) {
    return rankable(a.Score) > rankable(b.Score);
  });
  const size_t keep = n <= 0 ? 0 : size_t(n);
  if (keep < kept.size()) kept.resize(keep);
  return kept;
}

}  // namespace spread

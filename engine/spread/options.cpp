/*
 * Generates and ranks candidate layouts for a spread. Options picks the photos, then either
 * features a single one or splits several between the pages, searching each page through bestFor
 * and pairing the results. MoreOptions repeats the split search at a greater depth and leaves out
 * looks already shown. Both then call keepSafe and finish in bestDistinct, which sorts by score
 * and drops repeated looks. A look is the text of the rounded box rectangles.
 */
#include "spread/options.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "spread/even.h"
#include "spread/safe.h"

namespace spread {

// The ids are positions in photos. Those out of range are skipped and duplicates stay. The result
// points into photos, so that vector must outlive it and must not be resized meanwhile.
Photos pick(const std::vector<photo::Photo>& photos, const std::vector<int64_t>& ids) {
  Photos out;
  out.reserve(ids.size());
  for (int64_t id : ids) {
    if (id >= 0 && size_t(id) < photos.size()) out.push_back(&photos[size_t(id)]);
  }
  return out;
}

// The three lists run in step: index i in each belongs to photos[i].
Facts facts(const Photos& photos) {
  Facts f;
  for (const auto* p : photos) {
    f.aspects.push_back(p->Aspect);
    f.strengths.push_back(p->Strength());
    f.ids.push_back(p->ID);
  }
  return f;
}

// Keeps the incoming order and measures against the best coverage of the whole list, not just of
// those kept. Coverages 0.9, 0.5, 0.6 with n = 2 set the bar at 0.54 and keep the first and third.
std::vector<layout::Arrangement> fullEnough(std::vector<layout::Arrangement> arrangements, int64_t n) {
  double top = 0;
  for (const auto& a : arrangements) top = std::max(top, a.Coverage);
  std::vector<layout::Arrangement> kept;
  for (auto& a : arrangements) {
    if (int64_t(kept.size()) >= n) break;
    if (a.Coverage >= 0.6 * top) kept.push_back(std::move(a));
  }
  return kept;
}

std::vector<layout::Arrangement> bestFor(const album::Spec& spec, const Photos& photos, const pageArea& area,
                                         layout::Random& random, int64_t n) {
  if (spec.Even()) {
    auto even = evenBest(photos, area, n);
    // When evenBest finds nothing, the ordinary search below takes over.
    if (!even.empty()) return even;
  }
  const Facts f = facts(photos);
  // Asks for twice n because fullEnough may discard some for poor coverage.
  auto arrangements = layout::Best(f.aspects, f.strengths, area.space.fill, 2 * n, random, area.space.width,
                                   area.space.height, area.space.gap, area.space.maxCrop);
  return fullEnough(std::move(arrangements), n);
}

// Averages the page scores, rewards equal coverage and charges for uneven splits. Scores 0.8 and
// 0.6, coverages 0.9 and 0.7, with 1 of 4 photos on the left: 0.7 + 0.15 * 0.8 - 0.03 * 1 = 0.79.
double pairScore(const layout::Arrangement& left, const layout::Arrangement& right, int64_t i, int64_t n) {
  return (left.Score + right.Score) / 2 + 0.15 * (1 - std::abs(left.Coverage - right.Coverage)) -
         0.03 * std::abs(double(i) - double(n) / 2);
}

namespace {
Option pairOf(const std::vector<album::PhotoBox>& leftBoxes, const std::vector<album::PhotoBox>& rightBoxes,
              const layout::Arrangement& left, const layout::Arrangement& right, int64_t i, int64_t n) {
  Option o;
  o.Name = fmt::format("{} + {}", i, n - i);
  o.Boxes.reserve(leftBoxes.size() + rightBoxes.size());
  o.Boxes.insert(o.Boxes.end(), leftBoxes.begin(), leftBoxes.end());
  o.Boxes.insert(o.Boxes.end(), rightBoxes.begin(), rightBoxes.end());
  o.Score = pairScore(left, right, i, n);
  return o;
}
}  // namespace

// The first i photos go left and the rest right, so i must lie between 0 and the number of photos.
Option pair(const layout::Arrangement& left, const layout::Arrangement& right, int64_t i, const Photos& photos,
            const pageArea& leftArea, const pageArea& rightArea) {
  const Photos first(photos.begin(), photos.begin() + i), rest(photos.begin() + i, photos.end());
  return pairOf(toBoxes(left, leftArea, first), toBoxes(right, rightArea, rest), left, right, i,
                int64_t(photos.size()));
}

std::vector<Option> twoPageOptionsDeep(const album::Spec& spec, const Photos& photos, layout::Random& random,
                                       int64_t n) {
  const auto areas = pageAreas(spec);
  const int64_t count = int64_t(photos.size());
  std::vector<Option> options;
  // Starts at 1 and stops before count so that both pages get a photo. If each page yields 4
  // arrangements, 5 photos make 4 splits of 16 pairs, 64 options. A split with nothing for one
  // page adds none.
  for (int64_t i = 1; i < count; ++i) {
    const Photos first(photos.begin(), photos.begin() + i), rest(photos.begin() + i, photos.end());
    const auto lefts = bestFor(spec, first, areas.left, random, n);
    const auto rights = bestFor(spec, rest, areas.right, random, n);
    // Every page arrangement meets every other page's; its boxes are made once.
    std::vector<std::vector<album::PhotoBox>> leftBoxes, rightBoxes;
    for (const auto& l : lefts) leftBoxes.push_back(toBoxes(l, areas.left, first));
    for (const auto& r : rights) rightBoxes.push_back(toBoxes(r, areas.right, rest));
    for (size_t a = 0; a < lefts.size(); ++a) {
      for (size_t b = 0; b < rights.size(); ++b) {
        options.push_back(pairOf(leftBoxes[a], rightBoxes[b], lefts[a], rights[b], i, count));
      }
    }
  }
  return options;
}

std::vector<Option> twoPageOptions(const album::Spec& spec, const Photos& photos, layout::Random& random) {
  return twoPageOptionsDeep(spec, photos, random, 4);
}

void appendSingle(std::vector<Option>& options, std::string name, const pageArea& area, double weight,
                  double bonus, const photo::Photo& photo) {
  auto a = layout::Fit(layout::LeafOf(0), {photo.Aspect}, area.space.fill, area.space.width, area.space.height,
                       area.space.gap, area.space.maxCrop);
  // A photo that does not fit the area adds no option.
  if (!a) return;
  Option o;
  o.Name = std::move(name);
  o.Boxes = toBoxes(*a, area, {&photo});
  o.Score = weight * a->Coverage + bonus;
  options.push_back(std::move(o));
}

std::vector<Option> singlePhotoOptions(const album::Spec& spec, const photo::Photo& photo) {
  const auto areas = pageAreas(spec);
  std::vector<Option> options;
  if (spec.layflat && photo.Aspect >= 1.3) {
    appendSingle(options, "Across the fold", areas.both, 1.0, 0.2, photo);
    // Filtered here, before the page features are added, so only the layout across the fold is
    // tested.
    options = keepFacesOutOfFold(spec, std::move(options), photo);
  }
  // At full coverage the scores are 1.2 across the fold, 0.76 on the right and 0.75 on the left;
  // the 0.01 puts the right page first when both cover equally.
  appendSingle(options, "Right page feature", areas.right, 0.75, 0.01, photo);
  appendSingle(options, "Left page feature", areas.left, 0.75, 0, photo);
  return options;
}

namespace {
// One decimal makes near-equal boxes match: 1.02 and 1.04 both become 1.0. Photo ids are not part
// of the key, so the same rectangles with photos swapped count as one look.
void boxKeyInto(std::string& key, const album::Area& a) {
  fmt::format_to(std::back_inserter(key), "{:.1f},{:.1f},{:.1f},{:.1f}|", a.x, a.y, a.width, a.height);
}

// lookKey for many options of one request, whose boxes repeat from option to option (every page
// arrangement meets every other page's): each box's part of the key is written once.
class lookKeys {
 public:
  // Must build the same text as lookKey; both go through boxKeyInto.
  std::string operator()(const Option& option) {
    std::string key;
    for (const auto& b : option.Boxes) {
      const auto [it, added] = parts_.try_emplace(bitsOf(b.area));
      if (added) boxKeyInto(it->second, b.area);
      key += it->second;
    }
    return key;
  }

 private:
  using Bits = std::array<uint64_t, 4>;
  // The cache compares exact bits, which also lets a NaN coordinate match itself; comparing
  // doubles would not.
  static Bits bitsOf(const album::Area& a) {
    return {std::bit_cast<uint64_t>(a.x), std::bit_cast<uint64_t>(a.y), std::bit_cast<uint64_t>(a.width),
            std::bit_cast<uint64_t>(a.height)};
  }
  // The hash only chooses a bucket. The map still compares all four words, so a collision cannot
  // mix up two boxes.
  struct BitsHash {
    size_t operator()(const Bits& b) const {
      uint64_t h = 0x9e3779b97f4a7c15ULL;
      for (uint64_t w : b) {
        h ^= w;
        h *= 0xbf58476d1ce4e5b9ULL;
        h ^= h >> 31;
      }
      return size_t(h);
    }
  };
  std::unordered_map<Bits, std::string, BitsHash> parts_;
};
}  // namespace

std::string lookKey(const Option& option) {
  std::string key;
  for (const auto& b : option.Boxes) boxKeyInto(key, b.area);
  return key;
}

std::vector<Option> bestDistinct(std::vector<Option> options, int64_t want) {
  // A NaN score ranks last, so the comparison stays a strict weak order.
  auto rank = [](double s) { return std::isnan(s) ? -std::numeric_limits<double>::infinity() : s; };
  // Sorting comes first, so the copy of a look that survives is its best-scored one; equal scores
  // keep their incoming order.
  std::stable_sort(options.begin(), options.end(),
                   [&](const Option& a, const Option& b) { return rank(a.Score) > rank(b.Score); });
  std::vector<Option> kept;
  std::unordered_set<std::string> seen;
  lookKeys keyOf;
  for (auto& o : options) {
    // A want of 0 or less means no limit.
    if (want > 0 && int64_t(kept.size()) >= want) break;
    if (!seen.insert(keyOf(o)).second) continue;
    kept.push_back(std::move(o));
  }
  return kept;
}

std::vector<Option> Options(const album::Spec& spec, const std::vector<photo::Photo>& photos,
                            const std::vector<int64_t>& ids, int64_t want, int64_t seed) {
  if (ids.empty()) return {};
  layout::Seeded random(seed);
  const Photos chosen = pick(photos, ids);
  if (chosen.empty()) return {};
  std::vector<Option> options = chosen.size() == 1 ? singlePhotoOptions(spec, *chosen[0])
                                                   : twoPageOptions(spec, chosen, random);
  keepSafe(spec, photos, options, "both");
  return bestDistinct(std::move(options), want);
}

std::vector<Option> MoreOptions(const album::Spec& spec, const std::vector<photo::Photo>& photos,
                                const std::vector<int64_t>& ids, const std::vector<Option>& shown,
                                int64_t want, int64_t seed) {
  const Photos chosen = pick(photos, ids);
  if (chosen.size() < 2) return {};
  layout::Seeded random(seed);
  // Counts the full batches already shown; the max avoids dividing by zero. With none shown the
  // depth is 2 * 4 = 8, twice that of twoPageOptions, and 32 shown at 16 a batch ask for 16,
  // subject to the cap.
  const int64_t rounds = int64_t(shown.size()) / std::max<int64_t>(want, 1);
  // Each request looks deeper, but the pairs grow with the square of the depth and this runs
  // under the album lock: past the deepest look, asking again finds nothing new and gives none.
  const int64_t depth = std::min((rounds + 2) * 4, moreOptionsDeepest);
  std::unordered_set<std::string> seen;
  lookKeys keyOf;
  for (const auto& o : shown) seen.insert(keyOf(o));
  std::vector<Option> kept;
  for (auto& o : twoPageOptionsDeep(spec, chosen, random, depth)) {
    // Drops only looks already shown. Repeats among the new options are left to bestDistinct.
    if (!seen.contains(keyOf(o))) kept.push_back(std::move(o));
  }
  keepSafe(spec, photos, kept, "both");
  return bestDistinct(std::move(kept), want);
}

}  // namespace spread

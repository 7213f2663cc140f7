/*
 * Measures single photos, compares pairs of them, and builds the groups, picks and second shots
 * that album choosing works with. Neighbouring photos are joined into groups by fingerprint or
 * picture likeness, then each group yields a pick by sharpness and strength, and larger groups may
 * yield a second shot that differs enough from it. Groups, picks and second shots refer to photos
 * by position and are matched to each other by index, so their order must not change between these
 * steps. The last function reorders a chosen list so that near copies don't stand side by side
 * where that can be avoided.
 */
#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "photo/photo_ai.h"
#include "pick/pick.h"

namespace pick {
namespace {

const photo::Photo& at(const Photos& photos, int64_t pos) { return photos[static_cast<size_t>(pos)]; }

bool has(const Embeddings& pictures, int64_t pos) { return !pictures[static_cast<size_t>(pos)].empty(); }

double likenessAt(const Embeddings& pictures, int64_t a, int64_t b) {
  return likeness(pictures[static_cast<size_t>(a)], pictures[static_cast<size_t>(b)]);
}

double secondsFrom(const photo::Photo& earlier, const photo::Photo& later) {
  return static_cast<double>(later.TakenAt.sub_ns(earlier.TakenAt)) / 1e9;
}

}  // namespace

// An unjudged photo counts as middling, 0.5, instead of using its Sharpness.
double sharpnessScore(const photo::Photo& p) { return p.Judged ? p.Sharpness : 0.5; }

// A Beauty of 5.8 leaves the strength as it is, and zero or less is ignored. Strength 0.5 with
// Beauty 5.8 and a who value of 1 gives 0.5 × 1.3 = 0.65. Positions past the end of who get no
// such factor.
double worth(const Photos& photos, const WhoList& who, int64_t pos) {
  const photo::Photo& p = at(photos, pos);
  double w = p.Strength();
  if (p.Beauty > 0) w *= static_cast<double>(p.Beauty) / 5.8;
  if (static_cast<size_t>(pos) < who.size()) {
    if (who[static_cast<size_t>(pos)] == 1) w *= 1.3;
    if (who[static_cast<size_t>(pos)] == 2) w *= 0.8;
  }
  return w;
}

// picks[g] belongs to groups[g] only as long as no group is empty, since an empty one is skipped
// without a placeholder.
GroupPicks bestOfEachGroup(const Photos& photos, const Groups& groups) {
  GroupPicks out;
  for (const Positions& g : groups) {
    if (g.empty()) continue;
    int64_t sharpest = g.front();
    for (int64_t m : g) {
      if (sharpnessScore(at(photos, m)) > sharpnessScore(at(photos, sharpest))) sharpest = m;
    }
    // A stronger member may take over, but only one nearly as sharp as the sharpest.
    const double floor = sharpnessScore(at(photos, sharpest)) - 0.15;
    // Starting from the sharpest means a tie in strength leaves it in place. With sharpness 0.80,
    // 0.70, 0.60 and strengths 0.4, 0.6, 0.9, the floor is 0.65: the second is picked, and the
    // third is too soft despite its strength.
    int64_t pick = sharpest;
    for (int64_t m : g) {
      if (sharpnessScore(at(photos, m)) >= floor && at(photos, m).Strength() > at(photos, pick).Strength()) pick = m;
    }
    out.picks.push_back(pick);
    for (int64_t m : g) {
      if (m != pick) out.others.push_back(m);
    }
  }
  return out;
}

Positions worthiestFirst(const Photos& photos, const WhoList& who, const Positions& positions) {
  // Sort on worths worked out once; a worth that is not a number sorts last, so the comparison
  // stays a strict weak ordering.
  std::vector<std::pair<double, int64_t>> keyed;
  keyed.reserve(positions.size());
  for (int64_t p : positions) {
    double w = worth(photos, who, p);
    keyed.emplace_back(std::isnan(w) ? -std::numeric_limits<double>::infinity() : w, p);
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  Positions out;
  out.reserve(keyed.size());
  for (const auto& k : keyed) out.push_back(k.second);
  return out;
}

// Sorts the caller's list in place as well, so positions is ascending afterwards.
Photos inStoryOrder(const Photos& photos, Positions& positions) {
  std::sort(positions.begin(), positions.end());
  Photos out;
  out.reserve(positions.size());
  for (int64_t p : positions) out.push_back(at(photos, p));
  return out;
}

// The plain dot product, which equals the cosine only for vectors of unit length. Vectors of
// different lengths, such as one that is empty, count as unlike.
double likeness(const std::vector<float>& a, const std::vector<float>& b) {
  if (a.size() != b.size()) return 0;
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) sum += static_cast<double>(a[i]) * static_cast<double>(b[i]);
  return sum;
}

// A photo without a picture still gets an empty entry, so that indexes stay the same as in photos.
Embeddings picturesOf(const Photos& photos) {
  Embeddings out;
  out.reserve(photos.size());
  for (const photo::Photo& p : photos) out.push_back(p.Picture.empty() ? std::vector<float>{} : photo::Unsqueeze(p.Picture));
  return out;
}

// Fingerprints may differ in at most 14 bits. The time limit applies only when both photos have a
// time, and it expects the earlier photo first: a negative gap passes.
bool sameMoment(const photo::Photo& earlier, const photo::Photo& later) {
  if (!earlier.Judged || !later.Judged) return false;
  if (earlier.HasTime && later.HasTime && secondsFrom(earlier, later) > 20) return false;
  return std::popcount(earlier.Fingerprint ^ later.Fingerprint) < 15;
}

bool samePose(const Photos& photos, const Embeddings& pictures, int64_t first, int64_t previous, int64_t current) {
  if (!has(pictures, first) || !has(pictures, previous) || !has(pictures, current)) return false;
  const photo::Photo& before = at(photos, previous);
  const photo::Photo& now = at(photos, current);
  if (before.HasTime && now.HasTime && secondsFrom(before, now) > 60) return false;
  // The comparison with the group's first photo stops slow drift: a photo 0.93 like the previous
  // one but 0.85 like the first starts a new group.
  return likenessAt(pictures, previous, current) >= 0.91 && likenessAt(pictures, first, current) >= 0.88;
}

// Each photo is compared with the last group only, so groups are unbroken runs in ascending order
// that cover every photo once. The time limits hold between neighbours, not across a group: shots
// at 0, 15 and 30 seconds can all be joined.
Groups nearCopyGroups(const Photos& photos) {
  Groups groups;
  if (photos.empty()) return groups;
  const Embeddings pictures = picturesOf(photos);
  groups.push_back({0});
  for (int64_t i = 1; i < static_cast<int64_t>(photos.size()); ++i) {
    Positions& last = groups.back();
    if (sameMoment(at(photos, i - 1), at(photos, i)) || samePose(photos, pictures, last.front(), i - 1, i)) {
      last.push_back(i);
    } else {
      groups.push_back({i});
    }
  }
  return groups;
}

std::vector<int64_t> groupNumbers(const Groups& groups, size_t photoCount) {
  std::vector<int64_t> out(photoCount, -1);
  for (size_t g = 0; g < groups.size(); ++g) {
    for (int64_t m : groups[g]) out[static_cast<size_t>(m)] = static_cast<int64_t>(g);
  }
  return out;
}

// Gives one entry per group, −1 where there is no second shot. Groups of fewer than three never
// get one.
Positions secondShots(const Photos& photos, const Embeddings& pictures, const Groups& groups, const Positions& picks) {
  Positions out(groups.size(), -1);
  for (size_t g = 0; g < groups.size() && g < picks.size(); ++g) {
    const Positions& members = groups[g];
    const int64_t pick = picks[g];
    if (members.size() < 3 || !has(pictures, pick)) continue;
    double top = -std::numeric_limits<double>::infinity();
    for (int64_t m : members) top = std::max(top, sharpnessScore(at(photos, m)));
    // The candidate least like the pick wins, if it is at most 0.95 alike; the later one on a tie.
    double bound = 0.95;
    for (int64_t m : members) {
      if (m == pick || !has(pictures, m) || at(photos, m).Rejected || sharpnessScore(at(photos, m)) < top - 0.15) {
        continue;
      }
      double l = likenessAt(pictures, pick, m);
      if (l <= bound) {
        out[g] = m;
        // Lowering the bound makes later candidates match or beat this one: likenesses of 0.93,
        // 0.90 and 0.90 end with the third.
        bound = l;
      }
    }
  }
  return out;
}

Balanced withSecondShots(const Photos& photos, const WhoList& who, const Groups& groups, const Positions& seconds,
                         int64_t count, const Chooser& chooser) {
  const std::vector<int64_t> groupOf = groupNumbers(groups, photos.size());
  auto candidatesOf = [&](const Positions& choice) {
    Positions c;
    for (int64_t p : choice) {
      int64_t g = groupOf[static_cast<size_t>(p)];
      if (g >= 0 && static_cast<size_t>(g) < seconds.size() && seconds[static_cast<size_t>(g)] >= 0) {
        c.push_back(seconds[static_cast<size_t>(g)]);
      }
    }
    return worthiestFirst(photos, who, c);
  };

  const Positions first = chooser(count);
  // At most one place in eight goes to second shots, so a count of 20 allows two and a count below
  // 8 none.
  const int64_t m = std::min(static_cast<int64_t>(candidatesOf(first).size()), count / 8);
  if (m == 0) return Balanced{first, {}};

  Positions result = chooser(count - m);
  // Worked out again because the smaller choice may have dropped a group, and its second shot
  // should go with it.
  Positions candidates = candidatesOf(result);
  Positions used(candidates.begin(), candidates.begin() + std::min<int64_t>(m, static_cast<int64_t>(candidates.size())));
  result.insert(result.end(), used.begin(), used.end());

  // The smaller choice may offer fewer second shots than m; the free places go to the worthiest
  // photos of the first choice not yet in the result.
  if (static_cast<int64_t>(result.size()) < count) {
    Positions left;
    for (int64_t p : first) {
      if (std::find(result.begin(), result.end(), p) == result.end()) left.push_back(p);
    }
    left = worthiestFirst(photos, who, left);
    const size_t missing = static_cast<size_t>(count) - result.size();
    result.insert(result.end(), left.begin(), left.begin() + static_cast<int64_t>(std::min(missing, left.size())));
  }
  std::sort(used.begin(), used.end());
  return Balanced{result, used};
}

// The ids are used as positions in photos; if one is out of range, the whole list comes back
// unchanged. Groups 0 0 0 1 2 come out as 0 1 0 2 0.
std::vector<int64_t> KeepApart(const Photos& photos, const std::vector<int64_t>& ids) {
  if (ids.size() < 3) return ids;
  Photos spread;
  spread.reserve(ids.size());
  for (int64_t id : ids) {
    if (id < 0 || static_cast<size_t>(id) >= photos.size()) return ids;
    spread.push_back(at(photos, id));
  }
  const std::vector<int64_t> group = groupNumbers(nearCopyGroups(spread), spread.size());
  auto groupAt = [&](size_t i) { return group[i]; };

  std::vector<size_t> placed, waiting;
  for (size_t i = 0; i < ids.size(); ++i) {
    // One waiting photo may go first, when it differs from the last one placed.
    for (auto w = waiting.begin(); w != waiting.end(); ++w) {
      if (placed.empty() || groupAt(*w) != groupAt(placed.back())) {
        placed.push_back(*w);
        // Erasing invalidates the iterator, so the loop must end right after it.
        waiting.erase(w);
        break;
      }
    }
    if (!placed.empty() && groupAt(i) == groupAt(placed.back())) {
      waiting.push_back(i);
    } else {
      placed.push_back(i);
    }
  }
  // What still waits goes into the last gap between two photos of other groups, else last.
  for (size_t w : waiting) {
    size_t k = placed.size() > 0 ? placed.size() - 1 : 0;
    // Searches from the back; k reaching 0 means no gap fits. Placed groups 0 1 2 with another 2
    // waiting become 0 2 1 2.
    for (; k >= 1; --k) {
      if (groupAt(placed[k - 1]) != groupAt(w) && groupAt(placed[k]) != groupAt(w)) break;
    }
    if (k >= 1) {
      placed.insert(placed.begin() + static_cast<int64_t>(k), w);
    } else {
      placed.push_back(w);
    }
  }
  std::vector<int64_t> out;
  out.reserve(placed.size());
  for (size_t i : placed) out.push_back(ids[i]);
  return out;
}

}  // namespace pick

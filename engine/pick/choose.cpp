/*
 * Picks which photos go into an album of a given size and records for each photo why it is in or
 * out. Near copies are grouped first and one pick is taken from each group; depending on whether
 * the picks reach the wanted count, they are thinned out or topped up with other group members. A
 * last step may alter that choice for the sake of moments, and the reasons are worked out by
 * comparing the choice before and after it. Photos are passed around as positions in the input
 * list until the final choice is turned back into photos.
 */
#include <algorithm>

#include "pick/pick.h"

namespace pick {
namespace {

bool isBalanced(const std::string& mode) { return mode == "balanced"; }

// Turns a list of positions into a lookup by position. Each position must lie in 0 to n − 1, as
// nothing here checks it.
std::vector<bool> marks(const Positions& list, size_t n) {
  std::vector<bool> out(n, false);
  for (int64_t p : list) out[static_cast<size_t>(p)] = true;
  return out;
}

}  // namespace

std::vector<album::Why> reasons(const Photos& photos, const Groups& groups, const Positions& picks,
                         const Positions& secondsUsed, const Positions& beforeRescue, const Positions& final,
                         const std::vector<std::string>& momentWords, int64_t count) {
  const size_t n = photos.size();
  const std::vector<bool> inFinal = marks(final, n), inBefore = marks(beforeRescue, n),
                          isSecond = marks(secondsUsed, n), isPick = marks(picks, n);
  const bool haveWords = momentWords.size() == n;
  std::vector<album::Why> why(n);
  for (const Positions& g : groups) {
    const bool anyIn = std::any_of(g.begin(), g.end(), [&](int64_t m) { return inFinal[static_cast<size_t>(m)]; });
    const int64_t size = static_cast<int64_t>(g.size());
    for (int64_t m : g) {
      const size_t i = static_cast<size_t>(m);
      album::Why& w = why[i];
      w.id = photos[i].ID;
      // The order of the tests decides the reason, as a photo can meet several. In a group of
      // three whose pick is in the album, the pick gets "best-of-pose" with 3 and the two left out
      // get "better-shot-used".
      if (inFinal[i] && !inBefore[i] && haveWords && !momentWords[i].empty()) {
        w.reason = "moment";
        w.moment = momentWords[i];
      } else if (inFinal[i] && isSecond[i]) {
        w.reason = "second-shot";
        w.of = size;
      } else if (inFinal[i] && isPick[i] && size >= 2) {
        w.reason = "best-of-pose";
        w.of = size;
      } else if (inFinal[i]) {
        w.reason = "part-of-day";
      } else if (anyIn) {
        w.reason = "better-shot-used";
        w.of = size;
      } else {
        w.reason = "album-full";
        w.use = count;
      }
    }
  }
  return why;
}

Choice ChooseWhy(const Photos& photos, int64_t count, const WhoList& who, const std::string& mode,
                 const std::vector<std::string>& momentWords) {
  // With room for everything, the photos come back in their given order and without reasons.
  if (count >= static_cast<int64_t>(photos.size())) return Choice{photos, {}};
  const Groups groups = nearCopyGroups(photos);
  const GroupPicks gp = bestOfEachGroup(photos, groups);

  Positions chosen, secondsUsed;
  if (static_cast<int64_t>(gp.picks.size()) >= count) {
    auto fairShare = [&](int64_t k) { return fairShareByMoment(photos, who, groups, gp.picks, k); };
    if (isBalanced(mode)) {
      const Positions seconds = secondShots(photos, picturesOf(photos), groups, gp.picks);
      Balanced b = withSecondShots(photos, who, groups, seconds, count, fairShare);
      chosen = std::move(b.chosen);
      secondsUsed = std::move(b.secondsUsed);
    } else {
      chosen = fairShare(count);
    }
  } else {
    chosen = gp.picks;
    const Positions fillers = worthiestFirst(photos, who, gp.others);
    // The picks number fewer than count in this branch, so the subtraction can't wrap. With count
    // 10 and 7 picks, three fillers are added.
    const size_t more = std::min(fillers.size(), static_cast<size_t>(count) - gp.picks.size());
    chosen.insert(chosen.end(), fillers.begin(), fillers.begin() + static_cast<int64_t>(more));
  }

  // Kept so that reasons can tell the photos added by everyMomentKept from those already chosen.
  const Positions beforeRescue = chosen;
  Positions final = everyMomentKept(photos, who, momentWords, gp.picks, chosen);
  std::vector<album::Why> why = reasons(photos, groups, gp.picks, secondsUsed, beforeRescue, final, momentWords, count);
  return Choice{inStoryOrder(photos, final), std::move(why)};
}

Positions Weighed(const Photos& photos, int64_t count, const std::string& mode) {
  const Groups groups = nearCopyGroups(photos);
  GroupPicks gp = bestOfEachGroup(photos, groups);
  // Too few picks to fill the album means other group members are needed too, so every position is
  // returned.
  if (static_cast<int64_t>(gp.picks.size()) < count) {
    Positions all(photos.size());
    for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int64_t>(i);
    return all;
  }
  if (isBalanced(mode)) {
    for (int64_t s : secondShots(photos, picturesOf(photos), groups, gp.picks)) {
      if (s >= 0) gp.picks.push_back(s);
    }
    // Second shots were appended behind the picks; sorting restores ascending positions.
    std::sort(gp.picks.begin(), gp.picks.end());
  }
  return gp.picks;
}

}  // namespace pick

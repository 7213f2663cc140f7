/*
 * Splits an arranged photo sequence over a fixed number of spreads at the lowest total cost, by
 * dynamic programming. ShareArranged builds a plan, solve fills its cost table spread by spread,
 * and the starts kept in cameFrom are walked back from the last photo to give the lists. The
 * tables must be reset before solving, because a step extends only splits already reached.
 */
#include <algorithm>

#include "story/story.h"

namespace story {

void emptyTables(sharePlan& plan) {
  const size_t cells = static_cast<size_t>((plan.spreadCount + 1) * (plan.photoCount + 1));
  plan.cost.assign(cells, sharePlan::unreachable);
  plan.cameFrom.assign(cells, 0);
  plan.costAt(0, 0) = 0;
}

sharePlan newSharePlan(const std::vector<photo::Photo>& photos, int64_t spreads, SpreadSize size,
                       const std::vector<double>& turns, const std::vector<double>& apart) {
  sharePlan plan;
  const int64_t n = static_cast<int64_t>(photos.size());
  plan.photoCount = n;
  plan.spreadCount = spreads;
  plan.size = size;
  plan.roomBefore = roomsOf(photos);
  plan.perSpread = plan.roomBefore[static_cast<size_t>(n)] / static_cast<double>(spreads);
  // Boundaries the caller did not weigh count as no pause and no weight.
  plan.turnStrength = turns;
  plan.turnStrength.resize(static_cast<size_t>(n + 1), 0);
  plan.apartBefore.assign(static_cast<size_t>(n + 1), 0);
  for (int64_t i = 1; i <= n; ++i) {
    double w = static_cast<size_t>(i - 1) < apart.size() ? apart[static_cast<size_t>(i - 1)] : 0;
    plan.apartBefore[static_cast<size_t>(i)] = plan.apartBefore[static_cast<size_t>(i - 1)] + w;
  }
  emptyTables(plan);
  return plan;
}

// Tries each allowed size k for spread r, which takes photos b to e − 1. It pays up to 2 for a
// weak turn at b and 10 times the squared relative miss of the even room share. Eight equal rooms
// split 3 + 5 miss by a quarter each, so room costs 0.625 + 0.625 = 1.25.
void sharePlan::bestEndingAt(int64_t r, int64_t e) {
  for (int64_t k = size.Fewest; k <= size.Most && k <= e; ++k) {
    const int64_t b = e - k;
    const double before = costAt(r - 1, b);
    if (before == unreachable) continue;
    const double fill = (roomBefore[static_cast<size_t>(e)] - roomBefore[static_cast<size_t>(b)] - perSpread) / perSpread;
    double c = before + 2 * (1 - turnStrength[static_cast<size_t>(b)]) + 10 * fill * fill;
    // This sums apart entries b + 1 to e − 1, the boundaries inside the spread; the one it starts
    // on is not charged.
    if (k >= 2) c += apartBefore[static_cast<size_t>(e)] - apartBefore[static_cast<size_t>(b + 1)];
    if (c < costAt(r, e)) {
      costAt(r, e) = c;
      cameFromAt(r, e) = b;
    }
  }
}

void sharePlan::solve() {
  // Row r reads only row r − 1, so rows must go upwards; e starts at r because a spread holds at
  // least one photo.
  for (int64_t r = 1; r <= spreadCount; ++r) {
    for (int64_t e = r; e <= photoCount; ++e) bestEndingAt(r, e);
  }
}

std::vector<std::vector<int64_t>> ShareArranged(const std::vector<photo::Photo>& photos, int64_t spreads,
                                                const story::Range& wanted, const std::vector<double>& turns,
                                                const std::vector<double>& apart) {
  const int64_t n = static_cast<int64_t>(photos.size());
  // Must come before the clamp, whose upper bound may not be below 1.
  if (n == 0) return {};
  // A book has at least one spread; with more spreads than photos, one photo a spread.
  const int64_t s = std::clamp<int64_t>(spreads, 1, n);
  sharePlan plan = newSharePlan(photos, s, workableSize(wanted, n, s), turns, apart);
  plan.solve();

  std::vector<std::vector<int64_t>> out(static_cast<size_t>(s));
  int64_t e = n;
  for (int64_t r = s; r >= 1; --r) {
    const int64_t b = plan.cameFromAt(r, e);
    for (int64_t i = b; i < e; ++i) out[static_cast<size_t>(r - 1)].push_back(i);
    // The start of this spread is the end of the one before it, so no photo falls between them.
    e = b;
  }
  return out;
}

}  // namespace story

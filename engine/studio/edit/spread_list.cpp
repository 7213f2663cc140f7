/*
 * Adds, deletes and reorders the spreads of an album in place. Each change ends in
 * afterSpreadsChanged, which brings the numbering, the spread count and the shared paper back in
 * line with the list. moveSpreads does no checks of its own, so canMoveSpreads must have accepted
 * the same arguments first.
 */
#include "studio/edit/spread_list.h"

#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "studio/edit/spread_paper.h"

namespace studio {

core::Status addSpread(session& sess, int64_t after) {
  auto& spreads = sess.design->spreads;
  int64_t n = static_cast<int64_t>(spreads.size());
  if (after < -1 || after >= n) {
    // Counted from 1; the number after the highest one still has a name, in the unsigned range.
    std::string shown = after < 0 ? std::to_string(after + 1) : std::to_string(static_cast<uint64_t>(after) + 1);
    return core::fail(core::errorf("there is no spread {} to add after", shown));
  }
  album::Spread s;
  s.layoutName = "Empty";
  s.boxes.MarkArray();
  // An `after` of -1 inserts at the very front.
  spreads.insert(spreads.begin() + (after + 1), std::move(s));
  spreads.MarkArray();
  afterSpreadsChanged(sess);
  return {};
}

// `index` must already be in range, as erase does not check it.
core::Status deleteSpread(session& sess, int64_t index) {
  auto& spreads = sess.design->spreads;
  if (spreads.size() == 1) return core::fail("an album needs at least one spread");
  spreads.erase(spreads.begin() + index);
  afterSpreadsChanged(sess);
  return {};
}

// `to` is the place in the finished list: in A B C D, moving 1 to 3 gives A C D B. `from` must be
// valid on entry.
core::Status moveSpread(session& sess, int64_t from, int64_t to) {
  auto& spreads = sess.design->spreads;
  int64_t n = static_cast<int64_t>(spreads.size());
  if (to < 0 || to >= n) return core::fail(core::errorf("spreads go from 1 to {}", n));
  if (spreads[0].kind == "cover" && (from == 0 || to == 0)) return core::fail("the cover always comes first");
  album::Spread s = std::move(spreads[from]);
  spreads.erase(spreads.begin() + from);
  spreads.insert(spreads.begin() + to, std::move(s));
  afterSpreadsChanged(sess);
  return {};
}

void afterSpreadsChanged(session& sess) {
  auto& spreads = sess.design->spreads;
  for (size_t i = 0; i < spreads.size(); ++i) spreads[i].index = static_cast<int64_t>(i);
  sess.design->spec.spreads = static_cast<int64_t>(spreads.size());
  sess.resetShuffle();
  // Added and split spreads show the paper the album shares.
  shareWithNewSpreads(sess);
}

core::Status canMoveSpreads(const session& sess, int64_t first, int64_t last, int64_t before) {
  const auto& spreads = sess.design->spreads;
  const int64_t n = static_cast<int64_t>(spreads.size());
  if (first < 0 || last < first || last >= n || before < 0 || before > n) {
    return core::fail(core::errorf("spreads go from 1 to {}", n));
  }
  const core::Error fixed("the cover, the opening page and the closing page keep their places");
  for (int64_t i = first; i <= last; ++i) {
    if (!spreads[static_cast<size_t>(i)].kind.empty()) return core::fail(fixed);
  }
  // Standing before any spread of the run, or just after it, changes nothing: for 2 to 3 that
  // means 2, 3 and 4.
  if (first <= before && before <= last + 1) return core::fail("those spreads are there already");
  // Finds the span where a run may land. With a cover, one opening page, two plain spreads and a
  // closing page, s is 2 and e is 4, so `before` may be 2 to 4.
  int64_t s = 0;
  while (s < n && !spreads[static_cast<size_t>(s)].kind.empty() && spreads[static_cast<size_t>(s)].kind != "closing") ++s;
  int64_t e = n;
  while (e > 0 && spreads[static_cast<size_t>(e - 1)].kind == "closing") --e;
  if (s <= before && before <= e) return {};
  return core::fail(fixed);
}

// A rotation keeps the run's own order: in A B C D E, moving 1 to 2 before 4 gives A D B C E.
void moveSpreads(session& sess, int64_t first, int64_t last, int64_t before) {
  auto& spreads = sess.design->spreads;
  auto from = spreads.begin() + first, to = spreads.begin() + last + 1;
  if (before < first) {
    std::rotate(spreads.begin() + before, from, to);
  } else {
    std::rotate(from, to, spreads.begin() + before);
  }
  afterSpreadsChanged(sess);
}

}  // namespace studio

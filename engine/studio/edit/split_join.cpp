// Cutting a spread in two and joining it with the next, with the memory of the arrangements
// taken apart.
#include "studio/edit/split_join.h"

#include <algorithm>

#include <fmt/format.h>

#include "core/json_fields.h"
#include "studio/edit/arrangement.h"
#include "studio/edit/layout_choice.h"
#include "studio/edit/session.h"
#include "studio/edit/spread_list.h"

namespace studio {

namespace {

std::vector<int64_t> photoIDsOf(const album::Spread& s) {
  std::vector<int64_t> ids;
  ids.reserve(s.boxes.size());
  for (const auto& b : s.boxes) ids.push_back(b.photoId);
  return ids;
}

}  // namespace

std::string photoSetKey(const std::vector<int64_t>& ids) { return fmt::format("{}", fmt::join(ids, ",")); }

void rememberLayout(session& sess, const album::Spread& spread) {
  if (spread.boxes.empty()) return;
  std::vector<int64_t> ids = photoIDsOf(spread);
  // Sorting makes the key the same whatever the box order: boxes with photos 12, 3, 10 are stored
  // under "3,10,12".
  std::sort(ids.begin(), ids.end());
  album::Spread kept;
  kept.layoutName = spread.layoutName;
  kept.boxes = spread.boxes;
  // A later arrangement of the same photos replaces the earlier one.
  sess.layoutMemory.insert_or_assign(photoSetKey(ids), std::move(kept));
}

void placeRemembered(session& sess, int64_t spread, std::vector<int64_t> ids) {
  std::sort(ids.begin(), ids.end());
  auto it = sess.layoutMemory.find(photoSetKey(ids));
  if (it == sess.layoutMemory.end()) {
    relayout(sess, spread, ids);
    return;
  }
  album::Spread& s = sess.design->spreads[static_cast<size_t>(spread)];
  s.layoutName = it->second.layoutName;
  // Copied rather than moved, so that the memory can serve the same photos again.
  s.boxes = it->second.boxes;
  s.boxes.MarkArray();
  resetLayoutOptions(sess, spread);
}

core::Status splitSpread(session& sess, int64_t spread, int64_t after) {
  auto& spreads = sess.design->spreads;
  const album::Spread& s = spreads[static_cast<size_t>(spread)];
  if (!s.kind.empty()) return core::fail("the cover, opening and closing pages can't be split");
  std::vector<int64_t> ids = photoIDsOf(s);
  std::sort(ids.begin(), ids.end());
  auto at = std::find(ids.begin(), ids.end(), after);
  // With photos 3, 10, 12, a cut after 10 gives {3, 10} and {12}; a cut after 12 is refused
  // because the second half would be empty.
  if (at == ids.end() || at + 1 == ids.end()) return core::fail("cut between two photos on the same spread");
  // s refers into the vector and the insert below may move its elements, so everything needed from
  // s is read before it. The refusals above come before any change.
  rememberLayout(sess, s);
  std::vector<int64_t> first(ids.begin(), at + 1);
  std::vector<int64_t> second(at + 1, ids.end());
  album::Spread added;
  added.background = s.background;
  added.boxes.MarkArray();
  spreads.insert(spreads.begin() + (spread + 1), std::move(added));
  afterSpreadsChanged(sess);
  placeRemembered(sess, spread, std::move(first));
  placeRemembered(sess, spread + 1, std::move(second));
  return {};
}

core::Status joinWithNext(session& sess, int64_t spread) {
  auto& spreads = sess.design->spreads;
  if (spread + 1 >= static_cast<int64_t>(spreads.size())) return core::fail("there is no spread after this one to join");
  album::Spread& s = spreads[static_cast<size_t>(spread)];
  album::Spread& next = spreads[static_cast<size_t>(spread + 1)];
  if (!s.kind.empty() || !next.kind.empty()) return core::fail("the cover, opening and closing pages can't be joined");
  // Both halves go into the memory before they are mixed: after joining {3, 10} and {12}, a cut
  // after 10 finds "3,10" and "12" again.
  rememberLayout(sess, s);
  rememberLayout(sess, next);
  std::vector<int64_t> ids = photoIDsOf(s);
  for (const auto& b : next.boxes) {
    // A photo that stands on both spreads is taken once.
    if (std::find(ids.begin(), ids.end(), b.photoId) == ids.end()) ids.push_back(b.photoId);
  }
  // The texts must move before the erase, which destroys next. s sits before the erased element
  // and stays valid.
  s.texts.insert(s.texts.end(), std::make_move_iterator(next.texts.begin()),
                 std::make_move_iterator(next.texts.end()));
  spreads.erase(spreads.begin() + (spread + 1));
  afterSpreadsChanged(sess);
  placeRemembered(sess, spread, std::move(ids));
  return {};
}

}  // namespace studio

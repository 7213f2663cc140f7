// Several spreads at once: the selection of the spread overview and what it can do.
#include "studio/edit/several_spreads.h"

#include <algorithm>
#include <iterator>

#include "core/json_fields.h"
#include "studio/edit/keep_tweaks.h"
#include "studio/edit/session.h"
#include "studio/edit/shuffle.h"
#include "studio/edit/spread_list.h"

namespace studio {

namespace {

using spreadList = std::vector<album::Spread>;

// The first place a spread may go: past a leading cover and opening page.
size_t firstFree(const spreadList& spreads) {
  // A closing page also ends the search, so in an album of just a cover and a closing page the
  // free place is 1, between them. With neither a plain nor a closing spread it is the end of the
  // list.
  auto it = std::find_if(spreads.begin(), spreads.end(),
                         [](const album::Spread& s) { return s.kind.empty() || s.kind == "closing"; });
  return static_cast<size_t>(it - spreads.begin());
}

// The last place a spread may go: before the closing pages at the end.
size_t lastFree(const spreadList& spreads) {
  size_t last = spreads.size();
  while (last > 0 && spreads[last - 1].kind == "closing") --last;
  return std::max(last, firstFree(spreads));
}

// For cover, opening page, two plain spreads and a closing page the free places run from 2 to 4: a
// wish for 0 becomes 2, and 5 becomes 4.
size_t placeWithin(const spreadList& spreads, size_t wanted) {
  return std::min(std::max(wanted, firstFree(spreads)), lastFree(spreads));
}

// The binary search needs the positions in ascending order, as spreadsNamed gives them.
bool named(const std::vector<int64_t>& positions, size_t i) {
  return std::binary_search(positions.begin(), positions.end(), static_cast<int64_t>(i));
}

}  // namespace

// Joins spreads named by place with those named by key into one ascending list without repeats.
// Places out of range and unknown keys drop out quietly. The functions below index the album with
// such positions unchecked, so this is where they are held to its range.
std::vector<int64_t> spreadsNamed(const session& sess, const std::vector<int64_t>& positions,
                                  const std::vector<std::string>& keys) {
  std::vector<int64_t> out;
  if (!sess.design) return out;
  const auto& spreads = sess.design->spreads;
  const auto n = static_cast<int64_t>(spreads.size());
  for (int64_t p : positions) {
    if (p >= 0 && p < n) out.push_back(p);
  }
  for (int64_t i = 0; i < n; ++i) {
    const std::string& key = spreads[static_cast<size_t>(i)].key;
    if (!key.empty() && std::find(keys.begin(), keys.end(), key) != keys.end()) out.push_back(i);
  }
  std::sort(out.begin(), out.end());
  // unique removes only neighbouring repeats, so it depends on the sort before it.
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// Runs a change to several spreads as a single undo step, or not at all. An album must be open.
// Keys are given out before the copy is taken, so the stored album has them as well.
core::Status oneStep(session& sess, std::string_view label, const std::function<core::Status()>& change) {
  ensureKeys(*sess.design);
  albumCopy before = sess.copyForHistory(*sess.design);
  if (core::Status done = change(); !done) {
    *sess.design = before.whole();
    // The photo list was put back along with the album, and cached layout options may belong to
    // the failed attempt, so both are marked stale.
    sess.photosChanged();
    sess.resetShuffle();
    return done;
  }
  ++sess.edits;
  // Kept only after success: a new step ends every redo, which a failed change must not do.
  sess.keepStep(label, std::move(before));
  return {};
}

// Covers among the positions are passed over. Both refusals come before the first spread is moved
// out, so a failure leaves the list whole. A repeated position would be counted twice, so each may
// appear once.
core::Status deleteSpreads(session& sess, const std::vector<int64_t>& positions) {
  auto& spreads = sess.design->spreads;
  std::vector<bool> marked(spreads.size(), false);
  size_t count = 0;
  for (int64_t p : positions) {
    if (spreads[static_cast<size_t>(p)].kind == "cover") continue;
    marked[static_cast<size_t>(p)] = true;
    ++count;
  }
  if (count == 0) return core::fail("The cover cannot be deleted from here.");
  // A cover counts as a spread that remains: with a cover and two plain spreads, both plain ones
  // may go, since 2 is less than 3.
  if (count >= spreads.size()) return core::fail("An album needs at least one spread.");
  album::List<album::Spread> kept;
  kept.reserve(spreads.size() - count);
  for (size_t i = 0; i < spreads.size(); ++i) {
    if (!marked[i]) kept.push_back(std::move(spreads[i]));
  }
  kept.MarkArray();
  spreads = std::move(kept);
  afterSpreadsChanged(sess);
  return {};
}

// Puts copies of the plain spreads, in album order, right behind the place `after`; other kinds
// are passed over. The copies are gathered apart because inserting into the list while reading
// from it would disturb the spreads still to be copied.
core::Status copySpreads(session& sess, const std::vector<int64_t>& positions, int64_t after) {
  auto& spreads = sess.design->spreads;
  int64_t nextText = largestTextID(*sess.design) + 1;
  std::vector<album::Spread> copies;
  for (int64_t p : positions) {
    const album::Spread& from = spreads[static_cast<size_t>(p)];
    if (!from.kind.empty()) continue;
    album::Spread& c = copies.emplace_back(from);
    // The key is dropped so that ensureKeys gives a new one. Were it kept, a copy standing ahead
    // of its original would hold on to the key and the original would lose it.
    c.key.clear();
    for (auto& t : c.texts) t.id = nextText++;
  }
  if (copies.empty()) return core::fail("The cover, opening page and closing page cannot be copied.");
  // Held to the list first, so that no position far out of range runs past the largest number.
  const auto n = static_cast<int64_t>(spreads.size());
  // An `after` of -1 asks for the front, which placeWithin then moves past a cover and opening
  // page.
  const auto wanted = static_cast<size_t>(std::clamp<int64_t>(after, -1, n) + 1);
  const size_t at = placeWithin(spreads, wanted);
  spreads.insert(spreads.begin() + static_cast<std::ptrdiff_t>(at), std::make_move_iterator(copies.begin()),
                 std::make_move_iterator(copies.end()));
  afterSpreadsChanged(sess);
  ensureKeys(*sess.design);
  return {};
}

// Gathers the named plain spreads into one block and sets it down before the spread now at
// `before`, a place in the old list. With A B C D E, positions 1 and 3 and `before` 4, the rest is
// A C E, two of them stood ahead, and the result is A C B D E.
core::Status moveBlock(session& sess, const std::vector<int64_t>& positions, int64_t before) {
  auto& spreads = sess.design->spreads;
  auto inBlock = [&](size_t i) { return named(positions, i) && spreads[i].kind.empty(); };
  bool any = false;
  // Settled before anything is moved, so a refusal leaves the spreads in place.
  for (size_t i = 0; i < spreads.size() && !any; ++i) any = inBlock(i);
  if (!any) return core::fail("The cover, opening page and closing page cannot be moved.");
  spreadList block;
  spreadList rest;
  size_t ahead = 0;  // spreads of the rest that stood before `before`
  for (size_t i = 0; i < spreads.size(); ++i) {
    if (inBlock(i)) {
      block.push_back(std::move(spreads[i]));
      continue;
    }
    if (static_cast<int64_t>(i) < before) ++ahead;
    rest.push_back(std::move(spreads[i]));
  }
  const size_t at = placeWithin(rest, ahead);
  album::List<album::Spread> moved;
  moved.reserve(spreads.size());
  std::move(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(at), std::back_inserter(moved));
  std::move(block.begin(), block.end(), std::back_inserter(moved));
  std::move(rest.begin() + static_cast<std::ptrdiff_t>(at), rest.end(), std::back_inserter(moved));
  moved.MarkArray();
  spreads = std::move(moved);
  afterSpreadsChanged(sess);
  return {};
}

// Covers and spreads without photos are skipped; it fails only when nothing was left to shuffle.
core::Status shuffleSpreads(session& sess, const std::vector<int64_t>& positions) {
  size_t shuffled = 0;
  for (int64_t p : positions) {
    const album::Spread& s = sess.design->spreads[static_cast<size_t>(p)];
    if (s.kind == "cover" || s.boxes.empty()) continue;
    shuffle(sess, p, 1);
    ++shuffled;
  }
  if (shuffled == 0) return core::fail("None of these spreads have photos to shuffle.");
  return {};
}

core::Status backgroundFrom(session& sess, int64_t from, const std::vector<int64_t>& positions) {
  if (!sess.validSpread(from) || sess.design->spreads[static_cast<size_t>(from)].kind == "cover")
    return core::fail("The cover's background cannot be copied.");
  auto& spreads = sess.design->spreads;
  album::Paper paper = spreads[static_cast<size_t>(from)].PaperNow();
  // The backdrop names a photo, so it is not handed on with the rest of the paper.
  paper.backdrop.reset();
  for (int64_t p : positions) {
    album::Spread& s = spreads[static_cast<size_t>(p)];
    if (p == from || s.kind == "cover") continue;
    s.PutPaper(paper, true);
  }
  return {};
}

}  // namespace studio

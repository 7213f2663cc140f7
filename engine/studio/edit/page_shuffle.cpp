/*
 * Steps a spread's photos through layouts made for single pages, for one page alone or for both as
 * a pair. splitByPage sorts the boxes by page, and pageOptions asks the engine for a page's
 * layouts once and keeps them in sess.pageShuffles. The places shown are stored there too, so the
 * next click goes on from the last. Both walks take the finish off, save the spread and try
 * candidates until one will do; if none does, the saved spread goes back.
 */
#include "studio/edit/page_shuffle.h"

#include <algorithm>
#include <string>

#include "studio/edit/keep_tweaks.h"
#include "studio/edit/layout_choice.h"
#include "studio/edit/layout_tiles.h"
#include "studio/edit/likeness.h"
#include "studio/edit/shuffle.h"

namespace studio {

namespace {

void writeIds(std::string& out, const std::vector<int64_t>& ids) {
  out += '[';
  for (size_t i = 0; i < ids.size(); ++i) {
    if (i > 0) out += ' ';
    out += std::to_string(ids[i]);
  }
  out += ']';
}

// The cached option has to stay as the engine made it, since later steps show it again; tweaks and
// page filling change only these copies.
std::vector<album::PhotoBox> madeCopies(const spread::Option& o) {
  std::vector<album::PhotoBox> boxes = o.Boxes;
  rememberMade(boxes);
  return boxes;
}

}  // namespace

// Spread 3 with photos 4 and 9 on its left page gives "3 left [4 9]". The photos are part of the
// key, so a page whose photos change gets new options instead of stale ones.
std::string pageKey(int64_t spread, std::string_view page, const std::vector<int64_t>& ids) {
  std::string key = std::to_string(spread) + " " + std::string(page) + " ";
  writeIds(key, ids);
  return key;
}

std::string bothKey(int64_t spread, const std::vector<int64_t>& left, const std::vector<int64_t>& right) {
  std::string key = std::to_string(spread) + " both ";
  writeIds(key, left);
  key += ' ';
  writeIds(key, right);
  return key;
}

core::Result<std::pair<std::vector<int64_t>, std::vector<album::PhotoBox>>> splitByPage(const session& sess,
    int64_t index, std::string_view page) {
  const double fold = sess.design->spec.pageWidth;
  std::vector<int64_t> ids;
  std::vector<album::PhotoBox> others;
  for (const auto& b : sess.design->spreads[index].boxes) {
    std::string_view on = pageOfBox(b, fold);
    if (on == "both") return core::fail("a photo crosses the fold, so shuffle the whole spread instead");
    if (on == page) {
      ids.push_back(b.photoId);
    } else {
      others.push_back(b);
    }
  }
  if (ids.empty()) return core::fail("there are no photos on the " + std::string(page) + " page");
  // In ascending order the same photos give the same cache key, whatever order their boxes are in.
  std::sort(ids.begin(), ids.end());
  return std::pair{std::move(ids), std::move(others)};
}

// The reference points into sess.pageShuffles, and shuffleBothPages holds two of them while it
// adds further entries, so that container must keep references valid when it grows.
pageShuffle& pageOptions(session& sess, int64_t index, std::string_view page, const std::vector<int64_t>& ids) {
  auto [it, fresh] = sess.pageShuffles.try_emplace(pageKey(index, page, ids));
  if (fresh) {
    const layoutEngine& engine = engineOf(sess);
    const album::Spec spec = specFor(sess, index);
    const int64_t s = seeded(sess.seed, index);
    const auto& photos = sess.design->photos;
    auto opts = engine.optionsOnPage(spec, photos, ids, page, kOptionsAsked, s);
    auto collages = engine.collages(spec, photos, ids, page, s);
    opts.insert(opts.end(), collages.begin(), collages.end());
    it->second.options = std::move(opts);
  }
  return it->second;
}

core::Status shufflePage(session& sess, int64_t index, std::string_view page, int64_t step) {
  if (page != "left" && page != "right") return core::fail("choose the left or right page");
  // Every refusal comes before the finish is taken off, so a refused click leaves the spread alone.
  auto split = splitByPage(sess, index, page);
  if (!split) return core::fail(split.error());
  pageShuffle& p = pageOptions(sess, index, page, split->first);
  const auto n = static_cast<int64_t>(p.options.size());
  if (n < 2) return core::fail("there's only one layout for the photos on this page");

  finishesOf(sess).takeFinishOff(sess, index);
  split = splitByPage(sess, index, page);  // the other page's boxes as the finish left them
  if (!split) return core::fail(split.error());
  const std::vector<album::PhotoBox>& others = split->second;
  const std::vector<filledPage> filled = filledOnly(filledPages(sess, index), page);
  // Copied before the tiles are dropped, so that a walk without success brings them back;
  // keepTweaks and sameAreas also compare against these boxes.
  const album::Spread saved = sess.design->spreads[index];
  album::Spread& s = sess.design->spreads[index];
  dropTiles(s, page, sess.design->spec.pageWidth);
  for (int64_t round = 0; round < n; ++round) {
    // The place moves on even when the candidate is turned down, so neither the next round nor the
    // next click starts with it again.
    p.shown = stepped(p.shown, step, n);
    std::vector<album::PhotoBox> boxes = others;
    auto fresh = madeCopies(p.options[static_cast<size_t>(p.shown)]);
    boxes.insert(boxes.end(), fresh.begin(), fresh.end());
    keepTweaks(boxes, saved.boxes, sess.design->photos);
    s.boxes = std::move(boxes);
    s.layoutName = "Custom";
    // With no filled page the first candidate is taken. Otherwise it must keep the pages filled
    // and also differ in its areas from what was there before.
    if (filled.empty()) return {};
    fillPages(sess, index, filled);
    if (fillHeld(sess, index, filled) && !sameAreas(saved.boxes, s.boxes)) return {};
  }
  s = saved;
  return {};
}

bool shuffleBothPages(session& sess, int64_t index, int64_t step) {
  album::Spread& s = sess.design->spreads[index];
  if (!s.kind.empty()) return false;
  auto split = splitByPage(sess, index, "left");
  // The split fails when a photo crosses the fold or the left page has none, and an empty second
  // half means the right page has none; either way there are no pairs to walk.
  if (!split || split->second.empty()) return false;
  const std::vector<int64_t> leftIds = split->first;
  if (oneScene(sess, leftIds, split->second)) return false;
  std::vector<int64_t> rightIds;
  for (const auto& b : split->second) rightIds.push_back(b.photoId);
  std::sort(rightIds.begin(), rightIds.end());
  pageShuffle& l = pageOptions(sess, index, "left", leftIds);
  pageShuffle& r = pageOptions(sess, index, "right", rightIds);
  const auto nL = static_cast<int64_t>(l.options.size());
  const auto nR = static_cast<int64_t>(r.options.size());
  // A page without any option has no pair to show.
  if ((nL <= 1 && nR <= 1) || nL == 0 || nR == 0) return false;

  finishesOf(sess).takeFinishOff(sess, index);
  const std::vector<filledPage> filled = filledPages(sess, index);
  const bool bleeding = bleeds(sess, index);
  const album::Spread saved = s;
  const double h = sess.design->spec.pageHeight;
  dropTiles(s, "left", sess.design->spec.pageWidth);
  dropTiles(s, "right", sess.design->spec.pageWidth);
  pageShuffle& q = sess.pageShuffles[bothKey(index, leftIds, rightIds)];
  const int64_t n = nL * nR;
  for (int64_t round = 0; round < n; ++round) {
    const int64_t f = stepped(q.shown, step, n);
    q.shown = f;
    l.shown = f % nL;
    // Adding f / nL shifts the right page by one more each time the left list starts over. With
    // three options a page, f = 0, 1, 2 pairs 0-0, 1-1, 2-2, and f = 3 pairs 0 with (3 + 1) % 3 =
    // 1 instead of repeating 0-0.
    r.shown = (f + f / nL) % nR;
    const spread::Option& lo = l.options[static_cast<size_t>(l.shown)];
    const spread::Option& ro = r.options[static_cast<size_t>(r.shown)];
    // Such a pair uses up its round, and q.shown has already moved past it.
    if (bleeding && (keepsOnPaper(lo.Style) || keepsOnPaper(ro.Style))) continue;
    std::vector<album::PhotoBox> boxes = madeCopies(lo);
    auto right = madeCopies(ro);
    boxes.insert(boxes.end(), right.begin(), right.end());
    keepTweaks(boxes, saved.boxes, sess.design->photos);
    s.boxes = std::move(boxes);
    s.layoutName = "Custom";
    s.layoutPicked = true;
    if (!filled.empty()) {
      fillPages(sess, index, filled);
      if (fillHeld(sess, index, filled) && !sameAreas(saved.boxes, s.boxes)) return true;
    } else if (!looksAlike(saved.boxes, s.boxes, h)) {
      return true;
    }
  }
  // True still, since it tells that the spread is one for this walk, not that its layout changed.
  s = saved;
  return true;
}

}  // namespace studio

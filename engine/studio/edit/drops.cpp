/*
 * Photos are placed on a spread by trying the smallest rearrangement first and laying the whole
 * spread out again if that fails. The spreads touched are set aside before anything moves, and
 * after a full layout the aside is asked whether the photos arrived; if not, its putBack gives the
 * result. Boxes are copied before they are taken out, because the photographer's tweaks are
 * carried from those copies onto the new arrangement. Covers are refused throughout.
 */
#include "studio/edit/drops.h"

#include <algorithm>
#include <cmath>

#include "covers/held.h"
#include "studio/edit/arrange_order.h"
#include "studio/edit/arrangement.h"
#include "studio/edit/joining.h"
#include "studio/edit/joining_aside.h"
#include "studio/edit/keep_tweaks.h"
#include "studio/edit/layout_choice.h"
#include "studio/edit/layout_tiles.h"
#include "studio/edit/photo_copies.h"

namespace studio {

// The list is the boxes' own order with the new id put in front of the first box, on the page
// under the drop, that reads after the point. Boxes on the other page are passed over but keep
// their places.
std::vector<int64_t> orderWith(const std::vector<album::PhotoBox>& boxes, int64_t id, double x, double y,
                               double pageWidth) {
  std::vector<int64_t> order;
  order.reserve(boxes.size() + 1);
  for (const auto& b : boxes) order.push_back(b.photoId);
  const bool dropRight = x >= pageWidth;
  std::ptrdiff_t before = -1, last = -1;
  for (size_t i = 0; i < boxes.size(); ++i) {
    const album::Area& a = boxes[i].area;
    const double cx = a.x + a.width / 2, cy = a.y + a.height / 2;
    if ((cx >= pageWidth) != dropRight) continue;
    if (before < 0) {
      // A box counts as in the drop's row when its middle is within a third of its height of the
      // point. For a box 3 inches tall with its middle at y 4, that is y 3 to 5. In the row left
      // and right decide; elsewhere a box lower down comes after.
      const bool inRow = std::abs(cy - y) <= a.height / 3;
      if (inRow ? cx > x : cy > y) before = static_cast<std::ptrdiff_t>(i);
    }
    last = static_cast<std::ptrdiff_t>(i);
  }
  // When no box reads after the point, the photo follows the last one on that page. If the page
  // has no boxes it goes to the front of the order.
  const std::ptrdiff_t at = before >= 0 ? before : last >= 0 ? last + 1 : 0;
  order.insert(order.begin() + at, id);
  return order;
}

// The id canUse returns may differ from the photo dropped, since it can add a copy to the album,
// so all later steps use the returned id.
core::Status addArranged(session& sess, int64_t index, int64_t photo, double x, double y) {
  if (isCover(sess, index)) return core::fail(std::string(kCoverKeepsPhotos));
  spreadsAside aside(sess, {index});
  auto placed = canUse(sess, index, photo);
  if (!placed) return core::fail(placed.error());
  album::Spread& s = sess.design->spreads[index];
  const double w = sess.design->spec.pageWidth;
  const std::string usable = s.UsablePages();
  // The drop point chooses the page only when both can be used; otherwise the one usable page
  // takes the photo wherever it fell.
  const std::string page = usable == "both" ? (x >= w ? "right" : "left") : usable;
  const std::vector<int64_t> order = orderWith(s.boxes, *placed, x, y, w);
  const album::List<album::PhotoBox> old = s.boxes;
  album::List<album::PhotoBox> withNew = old;
  // A box without an area stands in for the new photo, so the preview finds it on the spread. The
  // old boxes are kept apart to lend their looks to the result.
  album::PhotoBox bare;
  bare.photoId = *placed;
  withNew.push_back(bare);
  s.boxes = std::move(withNew);
  if (auto preview = previewOrder(sess, index, order, *placed, page, {})) {
    sess.design->spreads[index].boxes = album::List<album::PhotoBox>(std::move(keepLooks(*preview, old)));
    markCustom(sess, index);
    return {};
  }
  // A drop is never refused for the arrangement: the spread is laid out again instead.
  sess.design->spreads[index].boxes = old;
  // The old boxes were put back above, so the new id isn't among these yet and is added just once.
  std::vector<int64_t> ids = photoIDsOn(sess, index);
  ids.push_back(*placed);
  relayout(sess, index, ids);
  if (!aside.holds(index, {*placed})) return aside.putBack(index);
  return {};
}

// A result shorter than the ids tells the caller that some photo isn't on the spread;
// sendPhotosOnto relies on that.
std::vector<album::PhotoBox> boxesOf(const session& sess, int64_t index, const std::vector<int64_t>& ids) {
  std::vector<album::PhotoBox> out;
  if (!sess.validSpread(index)) return out;
  for (int64_t id : ids)
    if (const album::PhotoBox* b = findBox(sess, index, id)) out.push_back(*b);
  return out;
}

// With a page named and both pages of the target usable, the photos are arranged on that page.
// Otherwise sendPhotos does the move and only the tweaks are carried over here.
core::Status sendPhotosOnto(session& sess, int64_t from, const std::vector<int64_t>& ids, int64_t to,
                            std::string_view page) {
  std::vector<album::PhotoBox> moved = boxesOf(sess, from, ids);
  const auto n = static_cast<int64_t>(sess.design->spreads.size());
  // Clamped just to look at the target's pages without reading outside the list. The real number
  // is still checked before the move by page.
  const int64_t held = std::clamp<int64_t>(to, 0, std::max<int64_t>(n - 1, 0));
  const bool byPage =
      (page == "left" || page == "right") && n > 0 && sess.design->spreads[held].UsablePages() == "both";
  if (!byPage) {
    if (auto sent = sendPhotos(sess, from, ids, to); !sent) return sent;
    keepTweaks(sess.design->spreads[to].boxes, moved, sess.design->photos);
    return {};
  }
  if (!sess.validSpread(to) || to == from) return core::fail("choose a different spread to move the photos to");
  if (isCover(sess, from) || isCover(sess, to)) return core::fail(std::string(kCoverKeepsPhotos));
  // Past this check there is one copied box for each id, in the same order, which the loop below
  // needs to pair them by position.
  if (moved.size() < ids.size()) return core::fail("those photos aren't all on this spread");
  spreadsAside aside(sess, {from, to});
  takeOut(sess, from, ids);
  // Copied after the photos have left their spread and before they are added here, so going back
  // to it drops the arrivals alone.
  const album::List<album::PhotoBox> targetBefore = sess.design->spreads[to].boxes;
  std::vector<int64_t> order = photoIDsOn(sess, to);
  std::vector<int64_t> arriving;
  for (size_t k = 0; k < ids.size(); ++k) {
    const int64_t placed = placeable(sess, to, ids[k]);
    // The copy takes the id used on the target, so its tweaks are later matched to the right box.
    moved[k].photoId = placed;
    // The box arrives with its own looks, so the arrangement keeps its focus and colours
    // rather than those of an empty box.
    sess.design->spreads[to].boxes.push_back(moved[k]);
    arriving.push_back(placed);
    order.push_back(placed);
  }
  // The first arrival leads the arrangement and the rest go along as its companions; an empty list
  // has no first to skip.
  const std::vector<int64_t> others(arriving.begin() + (arriving.empty() ? 0 : 1), arriving.end());
  if (!arriving.empty() && arrangeInOrder(sess, to, order, arriving.front(), page, others)) {
    keepTweaks(sess.design->spreads[to].boxes, moved, sess.design->photos);
    return {};
  }
  sess.design->spreads[to].boxes = targetBefore;
  relayout(sess, to, order);
  if (!aside.holds(to, arriving)) return aside.putBack(to);
  keepTweaks(sess.design->spreads[to].boxes, moved, sess.design->photos);
  return {};
}

// Only the destination page is laid out afresh when no box crosses the fold and the spread has no
// design. The photos on the page left behind close up, and the two results are joined.
core::Status moveToPage(session& sess, int64_t index, int64_t photo, std::string_view page) {
  if (isCover(sess, index)) return core::fail(std::string(kCoverDecides));
  album::Spread* s = &sess.design->spreads[index];
  if (s->UsablePages() != "both" || (page != "left" && page != "right"))
    return core::fail("this spread has no other page to move it to");
  const album::PhotoBox* box = findBox(sess, index, photo);
  if (box == nullptr) return core::fail("that photo isn't on this spread");
  const double w = sess.design->spec.pageWidth;
  const std::string_view side = pageOfBox(*box, w);
  if (side == page) return core::fail("it's on that page already");
  const bool crossing =
      std::any_of(s->boxes.begin(), s->boxes.end(), [&](const album::PhotoBox& b) { return pageOfBox(b, w) == "both"; });
  // A box across the fold or a design ties the pages together, so neither can be laid out alone
  // and the whole spread is arranged.
  if (!s->design.empty() || crossing) return arrangeInOrder(sess, index, photoIDsOn(sess, index), photo, page, {});
  spreadsAside aside(sess, {index});
  // Copied now, because the pointer is no use once the box has been removed.
  const album::PhotoBox moving = *box;
  const bool alone = std::none_of(s->boxes.begin(), s->boxes.end(), [&](const album::PhotoBox& b) {
    return &b != box && pageOfBox(b, w) == side;
  });
  // Alone on its page, the photo leaves no neighbours to rearrange, so its box is simply erased.
  if (alone) {
    s->boxes.erase(s->boxes.begin() + (box - s->boxes.data()));
  } else {
    takeOut(sess, index, {photo});
  }
  s = &sess.design->spreads[index];
  std::vector<album::PhotoBox> kept;
  std::vector<int64_t> target{photo};
  for (const auto& b : s->boxes) {
    if (pageOfBox(b, w) == page)
      target.push_back(b.photoId);
    else
      kept.push_back(b);
  }
  std::sort(target.begin(), target.end());
  std::vector<album::PhotoBox> before(s->boxes.begin(), s->boxes.end());
  // The moved photo is no longer among the boxes, so its copy is added for its tweaks to be found.
  before.push_back(moving);
  auto opts = engineOf(sess).optionsOnPage(specFor(sess, index), sess.design->photos, target, page, 1,
                                           seeded(sess.seed, index));
  // No layout for that page means the whole spread is laid out again below with the photo added.
  if (!opts.empty()) {
    kept.insert(kept.end(), opts.front().Boxes.begin(), opts.front().Boxes.end());
    keepTweaks(kept, before, sess.design->photos);
    s->boxes = album::List<album::PhotoBox>(std::move(kept));
    dropTiles(*s, page, w);
    markCustom(sess, index);
    covers::holdOn(sess.design->spreads[index]);
    return {};
  }
  std::vector<int64_t> ids = photoIDsOn(sess, index);
  ids.push_back(photo);
  relayout(sess, index, ids);
  if (!aside.holds(index, {photo})) return aside.putBack(index);
  keepTweaks(sess.design->spreads[index].boxes, before, sess.design->photos);
  return {};
}

}  // namespace studio

// Photos leaving and joining a spread. A photo that leaves changes the spread as little as the
// photos that stay allow: its neighbours grow over its hole, or only its page is laid out again,
// or, failing both, the whole spread. A photo that joins gets a fresh layout of the spread.
#include <algorithm>
#include <cmath>

#include "album/cropshare.h"
#include "album/focus.h"
#include "covers/held.h"
#include "spread/respace.h"
#include "studio/edit/arrangement.h"
#include "studio/edit/joining.h"
#include "studio/edit/joining_aside.h"
#include "studio/edit/keep_tweaks.h"
#include "studio/edit/layout_choice.h"
#include "studio/edit/layout_tiles.h"
#include "studio/edit/photo_copies.h"
#include "studio/edit/shuffle.h"

namespace studio {

namespace {

bool listed(const std::vector<int64_t>& ids, int64_t id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

// Within this of a hole's edge a box counts as touching or covering it.
constexpr double kSlack = 0.05;

}  // namespace

// The outcome is read off the spread after the relayout: if a box has no size or the new photo is
// missing, the spread and the photo list are put back and the refusal is returned.
core::Status addPhoto(session& sess, int64_t spread, int64_t photo) {
  if (isCover(sess, spread)) return core::fail(std::string(kCoverKeepsPhotos));
  // Set up before canUse because it records the length of the photo list; putBack pops whatever
  // was appended after this point.
  spreadsAside aside(sess, {spread});
  auto placed = canUse(sess, spread, photo);
  if (!placed) return core::fail(placed.error());
  std::vector<int64_t> list = photoIDsOn(sess, spread);
  list.push_back(*placed);
  relayout(sess, spread, list);
  if (!aside.holds(spread, {*placed})) return aside.putBack(spread);
  return {};
}

core::Status addPhotos(session& sess, int64_t spread, const std::vector<int64_t>& ids) {
  if (isCover(sess, spread)) return core::fail(std::string(kCoverKeepsPhotos));
  if (ids.empty()) return core::fail("choose the photos to add");
  const auto n = static_cast<int64_t>(sess.design->photos.size());
  // The whole list is checked before the first box is appended, so one bad id refuses the drop
  // with the spread untouched.
  if (std::any_of(ids.begin(), ids.end(), [&](int64_t id) { return id < 0 || id >= n; }))
    return core::fail(std::string(kNoSuchPhoto));
  spreadsAside aside(sess, {spread});
  // Read before the loop appends its bare boxes; read afterwards, the list would hold each new
  // photo twice, once from its box and once from push_back.
  std::vector<int64_t> list = photoIDsOn(sess, spread);
  std::vector<int64_t> placed;
  auto& boxes = sess.design->spreads[spread].boxes;
  for (int64_t id : ids) {
    // Each placement sees the boxes appended before it, so a photo dropped twice comes twice.
    const int64_t p = placeable(sess, spread, id);
    album::PhotoBox bare;
    bare.photoId = p;
    boxes.push_back(bare);
    list.push_back(p);
    placed.push_back(p);
  }
  relayout(sess, spread, list);
  if (!aside.holds(spread, placed)) return aside.putBack(spread);
  return {};
}

// Tries the smallest change first. closeGap and relayPage leave the boxes as they were when they
// return false, so each next attempt starts from the same spread. A cover only loses its boxes,
// and a spread with a design goes straight to the full relayout.
void takeOut(session& sess, int64_t spread, const std::vector<int64_t>& ids) {
  album::Spread& s = sess.design->spreads[spread];
  if (s.kind == "cover") {
    std::erase_if(s.boxes, [&](const album::PhotoBox& b) { return listed(ids, b.photoId); });
    covers::holdOn(s);
    return;
  }
  if (s.design.empty() && ids.size() == 1 && closeGap(sess, spread, ids.front())) return;
  if (s.design.empty() && relayPage(sess, spread, ids)) return;
  std::vector<int64_t> staying;
  for (const auto& b : s.boxes)
    if (!listed(ids, b.photoId)) staying.push_back(b.photoId);
  relayout(sess, spread, staying);
}

bool closeGap(session& sess, int64_t spread, int64_t photo) {
  album::Spread& s = sess.design->spreads[spread];
  const album::PhotoBox* box = findBox(sess, spread, photo);
  if (box == nullptr || s.UsablePages() != "both") return false;
  const double w = sess.design->spec.pageWidth;
  const std::string_view page = pageOfBox(*box, w);
  if (page == "both") return false;
  // A photo alone on its page has no neighbour there to grow. relayPage declines that case too,
  // since nobody is left for the page, so takeOut ends in the full relayout.
  const bool company = std::any_of(s.boxes.begin(), s.boxes.end(), [&](const album::PhotoBox& b) {
    return b.photoId != photo && pageOfBox(b, w) == page;
  });
  if (!company) return false;
  // Copied by value because box points into the list that erase_if is about to shift.
  const album::Area hole = box->area;
  const std::string side(page);
  album::List<album::PhotoBox> old = s.boxes;
  std::erase_if(s.boxes, [&](const album::PhotoBox& b) { return b.photoId == photo; });
  if (!closeOver(sess, spread, hole.x, hole.y, hole.width, hole.height)) {
    sess.design->spreads[spread].boxes = std::move(old);
    return false;
  }
  album::Spread& now = sess.design->spreads[spread];
  dropTiles(now, side, w);
  now.layoutName = "Custom";
  resetLayoutOptions(sess, spread);
  covers::holdOn(now);
  return true;
}

// Works only when all leaving photos sit on one page, at least one photo stays there and no box
// crosses the fold, leaving or not. The checks and the search for an option come before the first
// write, so false means an unchanged spread.
bool relayPage(session& sess, int64_t spread, const std::vector<int64_t>& leaving) {
  album::Spread& s = sess.design->spreads[spread];
  if (s.UsablePages() != "both") return false;
  const double w = sess.design->spec.pageWidth;
  std::string page;
  for (const auto& b : s.boxes) {
    const std::string_view p = pageOfBox(b, w);
    if (p == "both") return false;
    if (!listed(leaving, b.photoId)) continue;
    if (page.empty()) page = p;
    if (p != page) return false;
  }
  if (page.empty()) return false;
  std::vector<album::PhotoBox> kept;
  std::vector<int64_t> again;
  for (const auto& b : s.boxes) {
    if (listed(leaving, b.photoId)) continue;
    if (pageOfBox(b, w) == page)
      again.push_back(b.photoId);
    else
      kept.push_back(b);
  }
  if (again.empty()) return false;
  std::sort(again.begin(), again.end());
  auto opts = engineOf(sess).optionsOnPage(specFor(sess, spread), sess.design->photos, again, page, 1,
                                           seeded(sess.seed, spread));
  if (opts.empty()) return false;
  // Taken while the spread still has its old boxes, then applied again by fillPages once the new
  // ones are in place.
  std::optional<filledPage> filled;
  for (const auto& f : filledPages(sess, spread))
    if (f.page == page) filled = f;
  const std::vector<album::PhotoBox> old(s.boxes.begin(), s.boxes.end());
  std::vector<album::PhotoBox> fresh = std::move(kept);
  fresh.insert(fresh.end(), opts.front().Boxes.begin(), opts.front().Boxes.end());
  keepTweaks(fresh, old, sess.design->photos);
  s.boxes = album::List<album::PhotoBox>(fresh);
  dropTiles(s, page, w);
  s.layoutName = "Custom";
  resetLayoutOptions(sess, spread);
  if (filled) fillPages(sess, spread, {*filled});
  covers::holdOn(sess.design->spreads[spread]);
  return true;
}

// Looks for one side of the hole whose touching boxes together match its full length, then
// stretches them across it. Sides are tried in the order left, right, top, bottom, and the first
// match wins.
bool closeOver(session& sess, int64_t spread, double x, double y, double w, double h) {
  const album::Spec spec = specFor(sess, spread);
  // Neighbours normally stand one gap away from the hole, so with a gap of 0.25 a box up to 0.30
  // away still counts as touching.
  const double reach = spec.gap + kSlack;
  const auto& boxes = sess.design->spreads[spread].boxes;
  struct candidate {
    size_t at;
    double from, to;
  };
  std::vector<candidate> found;
  std::string taken;
  for (std::string_view side : {"left", "right", "top", "bottom"}) {
    const bool across = side == "left" || side == "right";
    found.clear();
    for (size_t i = 0; i < boxes.size(); ++i) {
      const album::Area& a = boxes[i].area;
      bool touches = false;
      if (side == "left") touches = std::abs(a.x + a.width - x) <= reach;
      if (side == "right") touches = std::abs(a.x - (x + w)) <= reach;
      if (side == "top") touches = std::abs(a.y + a.height - y) <= reach;
      if (side == "bottom") touches = std::abs(a.y - (y + h)) <= reach;
      // A box must share more than the slack with the hole's side, which keeps out diagonal
      // neighbours that meet it only at a corner.
      const bool overlaps = across ? a.y < y + h - kSlack && a.y + a.height > y + kSlack
                                   : a.x < x + w - kSlack && a.x + a.width > x + kSlack;
      if (touches && overlaps)
        found.push_back(across ? candidate{i, a.y, a.y + a.height} : candidate{i, a.x, a.x + a.width});
    }
    if (found.empty()) continue;
    double lo = found.front().from, hi = found.front().to;
    for (const auto& c : found) {
      lo = std::min(lo, c.from);
      hi = std::max(hi, c.to);
    }
    const double start = across ? y : x, end = across ? y + h : x + w;
    // Only the outermost ends count. For a hole from y 2 to 6, left neighbours at 2 to 3.9 and 4.1
    // to 6 give 2 and 6 and match; the upper one alone ends at 3.9 and fails. A box reaching past
    // the hole fails too, as it would grow beyond it.
    if (std::abs(lo - start) <= kSlack && std::abs(hi - end) <= kSlack) {
      taken = side;
      break;
    }
  }
  if (taken.empty()) return false;
  // Growth happens on a copy, and the spread is written once, after the final fit.
  std::vector<album::PhotoBox> grown(boxes.begin(), boxes.end());
  const auto& photos = sess.design->photos;
  for (const auto& c : found) {
    album::PhotoBox& b = grown[c.at];
    album::Area& a = b.area;
    if (taken == "left") a.width = x + w - a.x;
    if (taken == "right") {
      // Width goes first because it needs the old x. A box at 5, 3 wide, growing to a hole at 1
      // becomes 3 + 5 - 1 = 7 wide, so its right edge stays at 8.
      a.width = a.width + a.x - x;
      a.x = x;
    }
    if (taken == "top") a.height = y + h - a.y;
    if (taken == "bottom") {
      a.height = a.height + a.y - y;
      a.y = y;
    }
    const double aspect = a.height > 0 ? a.width / a.height : 0;
    // A zero shape stays zero, which shapeInItsSpace reads as the photo's own aspect; only a box
    // with a set shape takes the new one.
    if (b.shape > 0) b.shape = aspect;
    // An id outside the photo list has no aspect to measure against, so that box keeps its crop
    // and focus.
    if (b.photoId >= 0 && b.photoId < static_cast<int64_t>(photos.size())) {
      const photo::Photo& p = photos[static_cast<size_t>(b.photoId)];
      b.crop = album::CropShare(p.Aspect, aspect);
      std::tie(b.focusX, b.focusY) = album::FocusFor(aspect, p);
    }
    b.zoom = 0;
  }
  const std::vector<album::PhotoBox> first{grown[found.front().at]};
  const auto pages = spread::PagesOf(spec, grown, first);
  sess.design->spreads[spread].boxes = album::List<album::PhotoBox>(spread::FitPhotosOn(spec, photos, grown, pages));
  return true;
}

}  // namespace studio

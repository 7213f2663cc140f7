/*
 * Lays a spread's photos out again in an order the caller gives, optionally with a dragged photo
 * and its companions put on a named page. previewOrder works out the boxes and leaves the spread
 * as it is; arrangeInOrder takes the same path, then carries each photo's look over and stores the
 * result. The spread's design decides who answers first: a title grid, then a finish, then the
 * plain layout engine. A design that gives nothing falls through to the next way, so an error
 * comes only when the plain layouts fail too.
 */
#include "studio/edit/arrange_order.h"

#include <algorithm>
#include <map>

#include "covers/paper_looks.h"
#include "studio/edit/joining.h"
#include "studio/edit/layout_choice.h"
#include "studio/edit/layout_tiles.h"
#include "studio/edit/photo_copies.h"

namespace studio {

// The `studio::` in the call is needed: inside the member, the plain name would find the member
// itself.
std::optional<std::vector<album::PhotoBox>> orderedDesigns::titleGridOf(const album::Spec& spec,
                                                                        const std::vector<photo::Photo>& photos,
                                                                        std::string_view design,
                                                                        const std::vector<int64_t>& order,
                                                                        const titleWords& words) const {
  static const layoutEngine own;
  auto [grid, ok] = studio::titleGridOf(spec, photos, order, design, words, own);
  if (!ok) return std::nullopt;
  return std::move(grid.Boxes);
}

std::optional<std::vector<album::PhotoBox>> orderedDesigns::designedWith(const album::Spec& spec,
                                                                         const std::vector<photo::Photo>& photos,
                                                                         const std::vector<int64_t>& order,
                                                                         std::string_view design, int64_t seed,
                                                                         const pagesFn& plain) const {
  auto [option, ok] = covers::designedWith(spec, photos, order, design, seed, plain);
  if (!ok) return std::nullopt;
  return std::move(option.Boxes);
}

std::optional<spread::Option> orderedDesigns::designedLayout(const album::Spec& spec,
                                                             const std::vector<photo::Photo>& photos,
                                                             const std::vector<int64_t>& order, std::string_view design,
                                                             int64_t seed) const {
  auto [option, ok] = covers::designedLayout(spec, photos, order, design, seed);
  if (!ok) return std::nullopt;
  // A name from a structured binding is not moved by itself on return, so without std::move the
  // option would be copied.
  return std::move(option);
}

namespace {

// A session with no designs of its own shares one default object, so callers never have to test
// for null.
const orderedDesigns& designsOf(const session& s) {
  static const orderedDesigns none;
  return s.ordered ? *s.ordered : none;
}

}  // namespace

// Repeats count: {1, 1, 2} and {1, 2, 2} differ, though both hold the same ids.
bool sameSet(const std::vector<int64_t>& a, const std::vector<int64_t>& b) {
  if (a.size() != b.size()) return false;
  std::vector<int64_t> x = a, y = b;
  std::sort(x.begin(), x.end());
  std::sort(y.begin(), y.end());
  return x == y;
}

// A page the engine has no layout for adds no boxes, so the result can be shorter than the two
// lists together; the caller must compare the counts.
std::vector<album::PhotoBox> onPages(const layoutEngine& engine, const album::Spec& spec,
                                     const std::vector<photo::Photo>& photos, const std::vector<int64_t>& left,
                                     const std::vector<int64_t>& right, int64_t seed) {
  std::vector<album::PhotoBox> out;
  for (auto [page, ids] : {std::pair{"left", &left}, std::pair{"right", &right}}) {
    if (ids->empty()) continue;
    auto opts = engine.optionsOnPage(spec, photos, *ids, page, 1, seed);
    if (!opts.empty()) out.insert(out.end(), opts.front().Boxes.begin(), opts.front().Boxes.end());
  }
  return out;
}

// Only the look is copied, matched by photo id; the area stays the new layout's. A photo with no
// old box keeps its fresh values, and if several old boxes hold it, the last one wins.
std::vector<album::PhotoBox>& keepLooks(std::vector<album::PhotoBox>& fresh, const std::vector<album::PhotoBox>& old) {
  for (auto& n : fresh) {
    for (const auto& o : old) {
      if (o.photoId != n.photoId) continue;
      n.focusX = o.focusX;
      n.focusY = o.focusY;
      n.zoom = o.zoom;
      n.mono = o.mono;
      n.flip = o.flip;
      n.tone = o.tone;
      n.fade = o.fade;
      n.tilt = o.tilt;
      n.brightness = o.brightness;
      n.contrast = o.contrast;
      n.frame = o.frame;
      n.made = o.made;
    }
  }
  return fresh;
}

// `index` must be a valid spread, as it is used unchecked.
core::Result<std::vector<album::PhotoBox>> previewOrder(session& sess, int64_t index, const std::vector<int64_t>& order,
                                                        int64_t moved, std::string_view page,
                                                        const std::vector<int64_t>& together) {
  const album::Spread& s = sess.design->spreads[index];
  if (!sameSet(order, photoIDsOn(sess, index))) return core::fail("those aren't the photos on this spread");
  const int64_t seedNow = seeded(sess.seed, index);
  const album::Spec spec = specFor(sess, index);
  const auto& photos = sess.design->photos;
  const orderedDesigns& designs = designsOf(sess);
  if (isTitleGrid(s.design)) {
    if (auto grid = designs.titleGridOf(spec, photos, s.design, order, gridWords(sess, order.size()))) return *grid;
  }
  const bool full = s.UsablePages() == "both";
  if ((page == "left" || page == "right") && full) {
    const double w = sess.design->spec.pageWidth;
    std::map<int64_t, bool> onLeft;
    // The box's centre decides its page. With a page 12 wide, a box at 9 of width 4 has its centre
    // at 11 and is left; one at 10 has it at 12 and is right.
    for (const auto& b : s.boxes) onLeft[b.photoId] = w > b.area.x + b.area.width * 0.5;
    // Set after the loop over the boxes, so that the requested page overrides where the photos
    // stand now.
    onLeft[moved] = page == "left";
    for (int64_t id : together) onLeft[id] = page == "left";
    std::vector<int64_t> left, right;
    // Each page keeps its photos in the sequence of `order`.
    for (int64_t id : order) (onLeft[id] ? left : right).push_back(id);
    const layoutEngine& engine = engineOf(sess);
    auto plain = [&](const album::Spec& on) { return onPages(engine, on, photos, left, right, seedNow); };
    if (covers::isFinish(s.design)) {
      std::vector<int64_t> both = left;
      both.insert(both.end(), right.begin(), right.end());
      if (auto laid = designs.designedWith(spec, photos, both, s.design, seedNow, plain)) return *laid;
    }
    std::vector<album::PhotoBox> boxes = plain(spec);
    // Catches a page that gave no layout, which would otherwise drop its photos from the spread.
    if (boxes.size() != order.size()) return core::fail("those photos don't fit on those pages");
    return boxes;
  }
  std::vector<spread::Option> opts = layoutsFor(sess, index, order);
  if (covers::isFinish(s.design) && full) {
    if (auto laid = designs.designedLayout(spec, photos, order, s.design, seedNow)) return std::move(laid->Boxes);
  }
  if (opts.empty()) return core::fail("those photos don't fit on this spread");
  return std::move(opts.front().Boxes);
}

core::Status arrangeInOrder(session& sess, int64_t index, const std::vector<int64_t>& order, int64_t moved,
                            std::string_view page, const std::vector<int64_t>& together) {
  if (isCover(sess, index)) return core::fail(std::string(kCoverDecides));
  auto boxes = previewOrder(sess, index, order, moved, page, together);
  if (!boxes) return core::fail(boxes.error());
  album::Spread& s = sess.design->spreads[index];
  // keepLooks reads the old boxes before the assignment replaces them. Errors return above this,
  // leaving the spread's boxes unchanged.
  s.boxes = album::List<album::PhotoBox>(std::move(keepLooks(*boxes, s.boxes)));
  markCustom(sess, index);
  return {};
}

}  // namespace studio

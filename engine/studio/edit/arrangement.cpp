/*
 * Lays a spread out afresh when its photos change, and moves its boxes when its spacing changes.
 * relayout strips the spread to bare photo ids, takes the first option offered for them and
 * carries the hand work over from the old boxes. A new spacing goes through setSpreadSpacing to
 * respaced, which moves the boxes from the former spec to the spread's spec now, works out their
 * crops and only then looks after the faces.
 */
#include "studio/edit/arrangement.h"

#include <algorithm>
#include <string_view>

#include "covers/cover_photos.h"
#include "covers/designs.h"
#include "spread/drawn_space.h"
#include "spread/respace.h"
#include "spread/safe.h"
#include "studio/edit/keep_tweaks.h"
#include "studio/edit/layout_choice.h"
#include "studio/edit/session.h"

namespace studio {

namespace {

const photo::Photo* photoOf(const std::vector<photo::Photo>& photos, int64_t id) {
  if (id < 0 || id >= static_cast<int64_t>(photos.size())) return nullptr;
  return &photos[static_cast<size_t>(id)];
}

// The pages whose faces the safe zone guards on a spread of this kind.
std::string_view safePages(const album::Spread& s) {
  if (s.kind == "closing") return "left";
  if (s.kind == "opening") return "right";
  return "both";
}

// Whether the box's page runs to the trimmed edge under the spec.
bool filledUnder(const album::Spec& spec, const album::PhotoBox& b) {
  const double pw = spec.pageWidth;
  // A box across the fold needs both pages filled; any other is judged by the page its centre lies
  // on. With pages 10 wide, a box from 8 to 13 crosses, while one from 10 to 14 has its centre at
  // 12 and asks only the right page.
  if (b.area.x < pw - 0.01 && b.area.x + b.area.width > pw + 0.01) return spec.fill && spec.RightFill();
  if (b.area.x + b.area.width * 0.5 < pw) return spec.fill;
  return spec.RightFill();
}

void clampPage(album::PageSpacing& p) {
  p.margin = std::clamp(p.margin, 0.0, 2.0);
  // Fill overrules the margin: a filled page given a margin of 1.5 ends with 0.
  if (p.fill) p.margin = 0;
  p.gap = std::clamp(p.gap, 0.0, 1.0);
}

}  // namespace

std::vector<album::PhotoBox> idsAsBoxes(const std::vector<int64_t>& ids) {
  std::vector<album::PhotoBox> out(ids.size());
  for (size_t i = 0; i < ids.size(); ++i) out[i].photoId = ids[i];
  return out;
}

bool keepsItsArrangement(const album::Spread& s) {
  return s.layoutName == "Custom" || !s.design.empty() || covers::isDesignedLayoutName(s.layoutName);
}

void respaceDrawn(album::Spread& s, const album::Spec& oldSpec, const album::Spec& newSpec) {
  std::vector<album::Area> areas;
  areas.reserve(s.boxes.size() + s.slots.size());
  for (const auto& b : s.boxes) areas.push_back(b.area);
  // Boxes first, then empty frames: the split after the move relies on this order.
  areas.insert(areas.end(), s.slots.begin(), s.slots.end());
  std::vector<album::Area> moved = spread::RespaceDrawn(oldSpec, areas, newSpec);
  // An answer of another length can't be matched back to the boxes, so the spread stays as it was.
  if (moved.size() != areas.size()) return;
  for (size_t i = 0; i < s.boxes.size(); ++i) s.boxes[i].area = moved[i];
  s.slots.assign(moved.begin() + static_cast<std::ptrdiff_t>(s.boxes.size()), moved.end());
}

void wholeAgain(album::Spread& s, const album::Spec& oldSpec, const album::Spec& newSpec,
                const std::vector<photo::Photo>& photos) {
  // Only a page that filled before and no longer does is freed; without one, nothing is refitted.
  const bool leftOff = oldSpec.fill && !newSpec.fill;
  const bool rightOff = oldSpec.RightFill() && !newSpec.RightFill();
  if (!leftOff && !rightOff) return;
  for (auto& b : s.boxes) {
    const bool left = b.area.x + b.area.width * 0.5 < newSpec.pageWidth;
    if (left ? leftOff : rightOff) b.shape = 0;
  }
  s.boxes = spread::FitPhotosOn(newSpec, photos, s.boxes, std::nullopt);
}

// ---- the session's spreads ----

void relayout(session& sess, int64_t index, std::vector<int64_t>& ids) {
  album::Spread& s = sess.design->spreads[index];
  // Boxes without a place (photos just dropped on the spread) carry no hand work: taken as old
  // boxes, their empty crop focus would count as the photographer's own.
  std::vector<album::PhotoBox> old;
  for (const auto& b : s.boxes)
    if (b.area.width > 0 && b.area.height > 0) old.push_back(b);
  std::sort(ids.begin(), ids.end());
  resetLayoutOptions(sess, index);
  s.layoutPicked = false;
  if (ids.empty()) {
    s.layoutName = "Empty";
    s.boxes.clear();
    s.boxes.MarkArray();
    s.slots.clear();
    s.drawn = false;
    return;
  }
  // optionsFor is given only the spread's index, so the new photos must be on the spread before it
  // is asked.
  s.boxes = idsAsBoxes(ids);
  const auto& opts = optionsFor(sess, index);
  if (opts.empty()) {
    // No box without a size is kept: the photos that stay keep their places, and a tool that
    // brought a photo in finds it missing and puts everything back.
    album::Spread& now = sess.design->spreads[index];
    now.boxes.clear();
    for (const auto& b : old)
      if (b.area.width > 0 && b.area.height > 0 && std::find(ids.begin(), ids.end(), b.photoId) != ids.end())
        now.boxes.push_back(b);
    now.boxes.MarkArray();
    return;
  }
  // A copy, so it stays good whatever layOn does to the session's options.
  spread::Option first = opts.front();
  // The bare boxes carry no hand work: the tweaks come from the boxes the spread had.
  layOn(sess, index, first);
  keepTweaks(sess.design->spreads[index].boxes, old, sess.design->photos);
}

void setSpreadSpacing(session& sess, int64_t index, std::optional<album::Spacing> spacing) {
  if (spacing) {
    clampPage(spacing->left);
    clampPage(spacing->right);
  }
  // Read before the new spacing goes in: respaced looks up the new spec itself, and taking both
  // afterwards would leave no difference to move the boxes by.
  album::Spec oldSpec = specFor(sess, index);
  sess.design->spreads[index].spacing = std::move(spacing);
  respaced(sess, index, oldSpec);
}

void respaced(session& sess, int64_t index, const album::Spec& oldSpec) {
  album::Spread& s = sess.design->spreads[index];
  const album::Spec newSpec = specFor(sess, index);
  const auto& photos = sess.design->photos;
  if (s.drawn) {
    respaceDrawn(s, oldSpec, newSpec);
  } else {
    s.boxes = spread::Respace(oldSpec, s.boxes, newSpec);
    wholeAgain(s, oldSpec, newSpec, photos);
  }
  for (auto& b : s.boxes) {
    const photo::Photo* p = photoOf(photos, b.photoId);
    if (filledUnder(newSpec, b)) {
      if (p) b = covers::boxIn(*p, b.area.x, b.area.y, b.area.width, b.area.height, b);
      continue;
    }
    if (p && p->Aspect > 0 && b.area.height > 0) {
      // r is the frame's aspect over the photo's, and the crop is the share cut away whichever of
      // the two is wider. A photo of aspect 1.5 in a square frame gives r = 0.67 and a crop of
      // 0.33.
      const double r = b.area.width / b.area.height / p->Aspect;
      if (r > 0) b.crop = 1 - std::min(r, 1 / r);
    }
  }
  spread::KeepFacesSafe(newSpec, photos, s.boxes, safePages(s));
  // The index is used only when the list has one entry for each spread.
  if (sess.options.size() == sess.design->spreads.size()) sess.options[static_cast<size_t>(index)] = {};
  sess.pageShuffles.clear();
  sess.layoutsAnswered.reset();
}

void someEdgeToEdge(session& sess) {
  int64_t count = 0;
  for (size_t i = 0; i < sess.design->spreads.size(); ++i) {
    const album::Spread& s = sess.design->spreads[i];
    if (s.boxes.empty() || s.kind == "opening" || s.kind == "closing") continue;
    // Counts 1, 5 and 9 match: the second, sixth and tenth spreads counted. One with more than
    // three photos still counts, so its turn is lost and not passed to the next.
    if (count % 4 == 1 && s.boxes.size() <= 3) {
      setSpreadSpacing(sess, static_cast<int64_t>(i), album::Spacing{.left = kEdgeToEdge, .right = kEdgeToEdge});
    }
    ++count;
  }
}

}  // namespace studio

/*
 * Hands each photo id to a visitor and, in the walks that may edit, drops the reference when the
 * answer is false. Boxes are compacted in place, while the other references are optional members
 * that get reset. The const walk spells out the same order by hand, so a new kind of reference has
 * to be added there and in walkOthers.
 */
#include "album/photo_refs.h"

#include <cstddef>
#include <utility>

namespace album {

namespace {

void walkBoxes(Spread& s, const PhotoRefVisit& visit) {
  // A spread whose every box goes still has a list of boxes, an empty one.
  if (!s.boxes.IsNull()) s.boxes.MarkArray();
  size_t kept = 0;
  for (size_t i = 0; i < s.boxes.size(); ++i) {
    if (!visit(PhotoRef::Box, s.boxes[i].photoId)) continue;
    // Closes the gap left by refused boxes: with the second of three refused, box 2 moves to place
    // 1 and the tail is erased. The check avoids moving a box onto itself.
    if (kept != i) s.boxes[kept] = std::move(s.boxes[i]);
    ++kept;
  }
  s.boxes.erase(s.boxes.begin() + static_cast<std::ptrdiff_t>(kept), s.boxes.end());
}

void walkBackdrop(std::optional<Backdrop>& b, PhotoRef ref, const PhotoRefVisit& visit) {
  if (b && !visit(ref, b->photoId)) b.reset();
}

void walkOthers(Spread& s, const PhotoRefVisit& visit) {
  walkBackdrop(s.backdrop, PhotoRef::Backdrop, visit);
  for (TextBox& t : s.texts) {
    if (t.photo && !visit(PhotoRef::Words, t.photo->photoId)) t.photo.reset();
  }
  if (s.made) walkBackdrop(s.made->backdrop, PhotoRef::MadeBackdrop, visit);
  if (s.paperBefore) walkBackdrop(s.paperBefore->backdrop, PhotoRef::BackdropBefore, visit);
}

}  // namespace

bool Shown(PhotoRef ref) { return ref == PhotoRef::Box || ref == PhotoRef::Backdrop || ref == PhotoRef::Words; }

void WalkPhotoRefs(Spread& s, const PhotoRefVisit& visit) {
  walkBoxes(s, visit);
  walkOthers(s, visit);
}

void WalkPhotoRefs(const Spread& s, const std::function<void(PhotoRef ref, int64_t id)>& visit) {
  for (const PhotoBox& b : s.boxes) visit(PhotoRef::Box, b.photoId);
  if (s.backdrop) visit(PhotoRef::Backdrop, s.backdrop->photoId);
  for (const TextBox& t : s.texts) {
    if (t.photo) visit(PhotoRef::Words, t.photo->photoId);
  }
  if (s.made && s.made->backdrop) visit(PhotoRef::MadeBackdrop, s.made->backdrop->photoId);
  if (s.paperBefore && s.paperBefore->backdrop) visit(PhotoRef::BackdropBefore, s.paperBefore->backdrop->photoId);
}

void WalkPhotoRefs(Album& a, const PhotoRefVisit& visit) {
  // Two passes on purpose: merging them would break the promised order of all boxes first.
  for (Spread& s : a.spreads) walkBoxes(s, visit);
  for (Spread& s : a.spreads) walkOthers(s, visit);
}

}  // namespace album

/*
 * Carries out the hand edits on a spread's photo boxes. An edit finds its box by photo id, changes
 * its place or its photo, and then brings crop, shape and focus into line with the frame. Moving a
 * box on a spread other than the cover ends in markCustom, as does a swap that lets the frames go.
 * Covers are held tighter: setBoxArea refuses them, and swaps neither refit them nor mark them.
 * fillWith and setAreas move photos through setBoxArea and so share its rules.
 */
#include "studio/edit/box_edits.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "album/cropshare.h"
#include "album/focus.h"
#include "album/json.h"
#include "album/rules.h"
#include "covers/cover_photos.h"
#include "studio/edit/arrangement.h"
#include "studio/edit/layout_choice.h"
#include "studio/edit/photo_copies.h"
#include "studio/edit/spread_spacing.h"

namespace studio {

const photo::Photo* photoFor(const session& sess, int64_t id) {
  if (!sess.design || id < 0 || id >= static_cast<int64_t>(sess.design->photos.size())) return nullptr;
  return &sess.design->photos[static_cast<size_t>(id)];
}

// Nothing is checked here: the caller must have an album open and an index in range.
album::Spread& spreadAt(session& sess, int64_t index) { return sess.design->spreads[static_cast<size_t>(index)]; }

// The pointer leads into the spread's own list of boxes, so it must not be used after boxes are
// added, removed or reordered.
album::PhotoBox* firstBoxOf(album::Spread& s, int64_t photo) {
  auto it = std::ranges::find(s.boxes, photo, &album::PhotoBox::photoId);
  return it == s.boxes.end() ? nullptr : &*it;
}

void refocus(const session& sess, album::PhotoBox& box) {
  const photo::Photo* p = photoFor(sess, box.photoId);
  if (!p) return;
  // The focus depends on the frame's aspect, so the area must be final before this is called.
  auto [fx, fy] = album::FocusFor(box.area.Aspect(), *p);
  box.focusX = fx;
  box.focusY = fy;
}

double cropIn(const session& sess, const album::PhotoBox& box) {
  const photo::Photo* p = photoFor(sess, box.photoId);
  return album::CropShare(p ? p->Aspect : 0, box.area.Aspect());
}

void cropAndShape(const session& sess, album::PhotoBox& box) {
  box.crop = cropIn(sess, box);
  // A photo of aspect 1.5 in a frame of 1.49 loses about 0.7 percent, so the shape becomes 1.49;
  // in a frame of 1.495 it loses about 0.3 percent and the shape stays 0.
  box.shape = box.crop >= 0.005 ? box.area.Aspect() : 0;
}

namespace {

bool isCover(const album::Spread& s) { return s.kind == "cover"; }

// After a swap without keeping frames, a frame that was cut to an earlier photo lets go of that
// shape so the refit can give the new photo its own.
void freeTheFrame(album::PhotoBox& box) {
  box.zoom = 0;
  // Only a shape marked as kept is let go. One given by setBoxArea has the mark cleared, so a
  // frame sized by hand holds its aspect through a swap.
  if (box.kept) {
    box.shape = 0;
    box.kept = false;
  }
}

// A photo's aspect for sizing a new box: a photo of unknown size counts as square, so no size
// worked out from it is ever infinite or no number.
double sizingAspect(const photo::Photo* p) {
  if (!p || !photo::usableAspect(p->Aspect)) return 1;
  return p->Aspect;
}

}  // namespace

core::Status setBoxArea(session& sess, int64_t spread, int64_t photo, double x, double y, double w, double h) {
  album::Spread& s = spreadAt(sess, spread);
  if (isCover(s)) return core::fail(std::string(kCoverDecides));
  album::PhotoBox* box = firstBoxOf(s, photo);
  if (!box) return core::fail("that photo isn't on this spread");
  // The area is stored first, because crop and shape are worked out from what keepInsideSpread
  // returns and not from the numbers asked for.
  box->area = album::keepInsideSpread(sess.design->spec, x, y, w, h);
  cropAndShape(sess, *box);
  box->kept = false;
  markCustom(sess, spread);
  return {};
}

core::Status swapPhotos(session& sess, int64_t spread, int64_t first, int64_t second, bool keepFrame) {
  album::Spread& s = spreadAt(sess, spread);
  album::PhotoBox* a = firstBoxOf(s, first);
  album::PhotoBox* b = firstBoxOf(s, second);
  if (!a || !b) return core::fail("both photos must be on this spread");
  // Only the ids trade places: area, layer, mono and flip stay with the frame, while focus and
  // zoom are set anew for the photo that arrives.
  std::swap(a->photoId, b->photoId);
  for (album::PhotoBox* box : {a, b}) {
    refocus(sess, *box);
    box->zoom = 0;
  }
  // The cover's design set its frames: the photos swap inside them as they are.
  if (isCover(s)) return {};
  if (keepFrame) {
    for (album::PhotoBox* box : {a, b})
      if (const photo::Photo* p = photoFor(sess, box->photoId)) cutToFrame(*box, *p);
    return {};
  }
  freeTheFrame(*a);
  freeTheFrame(*b);
  fitPageOf(sess, spread, {first, second});
  markCustom(sess, spread);
  return {};
}

core::Status swapAcross(session& sess, int64_t firstSpread, int64_t first, int64_t secondSpread, int64_t second,
                        bool keepFrame) {
  if (!sess.validSpread(firstSpread) || !sess.validSpread(secondSpread) || firstSpread == secondSpread)
    return core::fail("choose a photo on another spread");
  album::PhotoBox* a = firstBoxOf(spreadAt(sess, firstSpread), first);
  album::PhotoBox* b = firstBoxOf(spreadAt(sess, secondSpread), second);
  if (!a || !b) return core::fail("those photos aren't on those spreads any more");
  a->photoId = second;
  b->photoId = first;
  const std::pair<int64_t, album::PhotoBox*> pairs[] = {{firstSpread, a}, {secondSpread, b}};
  for (auto [index, box] : pairs) {
    refocus(sess, *box);
    box->zoom = 0;
    const bool cover = isCover(spreadAt(sess, index));
    // A cover's frames are fixed by its design, so the arriving photo is cut to the frame there
    // even when keepFrame is false.
    if (cover || keepFrame) {
      if (const photo::Photo* p = photoFor(sess, box->photoId)) cutToFrame(*box, *p);
    }
    // Unlike a swap within one spread, this changes which photos the spread holds, so options made
    // for the former set are dropped.
    if (!cover && keepFrame) resetLayoutOptions(sess, index);
  }
  if (keepFrame) return {};
  for (auto [index, box] : pairs) {
    if (isCover(spreadAt(sess, index))) continue;
    // The box is freed before its own spread is refitted, and the pointer is not used after that.
    freeTheFrame(*box);
    fitPageOf(sess, index, {first, second});
    markCustom(sess, index);
  }
  return {};
}

core::Status placePhoto(session& sess, int64_t spread, int64_t photo, double x, double y) {
  auto id = canUse(sess, spread, photo);
  if (!id) return core::fail(id.error());
  album::Spread& s = spreadAt(sess, spread);
  const album::Spec& spec = sess.design->spec;
  const double W = spec.pageWidth;
  double base = 0.4 * spec.pageHeight;
  if (!isCover(s) && !s.boxes.empty()) {
    double sum = 0;
    for (const auto& b : s.boxes) sum += b.area.height;
    base = sum / static_cast<double>(s.boxes.size());
  }
  // Looked up by the id canUse returned, which may be that of a copy and not the number passed in.
  const photo::Photo* p = photoFor(sess, *id);
  const double aspect = sizingAspect(p);
  // The height follows from the capped width, so the photo's aspect holds. With a base height of
  // 4, pages 8 wide and a margin of 0.5, a photo of aspect 1.5 gets 6 by 4, while one of aspect 2
  // is held to 7 by 3.5.
  const double width = std::min(base * aspect, W - 2 * spec.margin);
  const double height = width / aspect;
  album::PhotoBox box;
  box.photoId = *id;
  box.area = album::keepInsideSpread(spec, x - width / 2, y - height / 2, width, height);
  if (isCover(s)) {
    // A cover box stays on the page of the drop point: the back or the front of the book.
    const double page = x >= W ? W : 0;
    // With pages 10 wide, a box 4 wide dropped at 10.5 would start at 8.5 and reach over the fold;
    // it is moved to start at 10. A box wider than the page starts at the page's left edge.
    box.area.x = std::max(page, std::min(box.area.x, page + W - box.area.width));
  }
  box.crop = cropIn(sess, box);
  refocus(sess, box);
  box.zoom = 0;
  s.boxes.push_back(std::move(box));
  if (!isCover(s)) markCustom(sess, spread);
  return {};
}

core::Status placeInFrame(session& sess, int64_t spread, int64_t photo, double x, double y, double w, double h) {
  // Written as a negated test so that a size that is not a number is refused too.
  if (!(w >= 0.3 && h >= 0.3)) {
    // Refused before `canUse`, which may add a copy of the photo to the album's list, so a
    // refusal leaves no stray copy; an unknown photo number is still told first.
    if (!photoFor(sess, photo)) return core::fail("there is no photo with that number");
    return core::fail("draw a bigger frame");
  }
  auto id = canUse(sess, spread, photo);
  if (!id) return core::fail(id.error());
  const photo::Photo* p = photoFor(sess, *id);
  if (!p) return core::fail("there is no photo with that number");
  const album::Area frame = album::keepInsideSpread(sess.design->spec, x, y, w, h);
  album::PhotoBox box = covers::wholeIn(*p, frame.x, frame.y, frame.width, frame.height);
  box.photoId = *id;
  box.zoom = 0;
  spreadAt(sess, spread).boxes.push_back(std::move(box));
  markCustom(sess, spread);
  return {};
}

core::Status setZoom(session& sess, int64_t spread, int64_t photo, double zoom) {
  album::PhotoBox* box = firstBoxOf(spreadAt(sess, spread), photo);
  if (!box) return core::fail("that photo isn't on this spread");
  // The order of the arguments matters: a zoom that is not a number passes through min and comes
  // out of max as 1.
  box->zoom = std::max(1.0, std::min(zoom, 4.0));
  return {};
}

core::Result<album::Area> fillArea(const album::Spec& spec, std::string_view where, bool edgeToEdge) {
  const double W = spec.pageWidth, H = spec.pageHeight, G = spec.gutter;
  // Edge to edge drops the margin but not the gutter beside the fold. With pages 10 wide, gutter
  // and margin both 0.5, the left area runs from 0.5 to 9 and the right from 11 to 19.5; the
  // spread runs from 0.5 to 19.5, straight across the gutter.
  const double M = edgeToEdge ? 0 : spec.margin;
  if (where == "left") return album::Area{M, M, W - 2 * M - G, H - 2 * M};
  if (where == "right") return album::Area{W + G + M, M, W - 2 * M - G, H - 2 * M};
  if (where == "spread") return album::Area{M, M, 2 * W - 2 * M, H - 2 * M};
  return core::fail("fill the left page, the right page or the spread");
}

core::Status fillWith(session& sess, int64_t spread, int64_t photo, std::string_view where, bool edgeToEdge) {
  auto area = fillArea(sess.design->spec, where, edgeToEdge);
  if (!area) return core::fail(area.error());
  if (auto st = setBoxArea(sess, spread, photo, area->x, area->y, area->width, area->height); !st) return st;
  return reorder(sess, spread, photo, "front");
}

core::Status setAreas(session& sess, int64_t spread, const std::vector<boxArea>& areas) {
  album::Spread& s = spreadAt(sess, spread);
  // Every entry is checked before the first one moves, so a bad entry late in the list can't leave
  // the earlier ones moved. On a cover, words may move but photos may not.
  for (const boxArea& e : areas) {
    if (e.textId < 1) {
      if (isCover(s)) return core::fail(std::string(kCoverDecides));
      if (!firstBoxOf(s, e.photoId)) return core::fail("a photo you moved isn't on this spread");
    } else if (std::ranges::find(s.texts, e.textId, &album::TextBox::id) == s.texts.end()) {
      return core::fail("words you moved aren't on this spread");
    }
  }
  for (const boxArea& e : areas) {
    const album::Area& a = e.area;
    if (e.textId < 1) {
      if (auto st = setBoxArea(sess, spread, e.photoId, a.x, a.y, a.width, a.height); !st) return st;
      continue;
    }
    auto t = std::ranges::find(s.texts, e.textId, &album::TextBox::id);
    t->area = album::keepInsideSpread(sess.design->spec, a.x, a.y, a.width, a.height);
  }
  return {};
}

core::Status reorder(session& sess, int64_t spread, int64_t photo, std::string_view to) {
  auto& boxes = spreadAt(sess, spread).boxes;
  // Later boxes lie in front, so the search runs from the end and takes the frontmost box of the
  // photo. Rotating keeps the others in order: with A, B, C, sending B to the front gives A, C, B,
  // and to the back B, A, C.
  auto last = std::ranges::find(boxes.rbegin(), boxes.rend(), photo, &album::PhotoBox::photoId);
  if (last == boxes.rend()) return core::fail("that photo isn't on this spread");
  auto at = std::prev(last.base());
  if (to == "back") {
    std::rotate(boxes.begin(), at, std::next(at));
  } else {
    std::rotate(at, std::next(at), boxes.end());
  }
  return {};
}

core::Status setLook(session& sess, int64_t spread, int64_t photo, bool mono, bool flip) {
  album::PhotoBox* box = firstBoxOf(spreadAt(sess, spread), photo);
  if (!box) return core::fail("that photo isn't on this spread");
  box->mono = mono;
  box->flip = flip;
  return {};
}

void tidySpread(session& sess, int64_t spread) {
  // relayout sorts the list it is given, so it gets one of its own; the hand work on the photos is
  // carried over there.
  std::vector<int64_t> ids = photoIDsOn(sess, spread);
  relayout(sess, spread, ids);
}

}  // namespace studio

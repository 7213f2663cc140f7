/*
 * Decides which photo number a box gets, and links, swaps and moves photos on that basis. Boxes on
 * one spread are told apart by number, so showing a picture twice takes a second record: placeable
 * compares originals and copyOf appends the record. Appending can move the photo list in memory,
 * so references into it must be taken after the number is settled. Several functions index the
 * spreads directly and need a valid spread number from the caller.
 */
#include "studio/edit/photo_copies.h"

#include <algorithm>
#include <map>
#include <set>

#include "album/focus.h"
#include "studio/edit/arrangement.h"
#include "studio/edit/joining.h"
#include "studio/edit/joining_aside.h"
#include "studio/edit/layout_choice.h"
#include "studio/edit/spread_spacing.h"

namespace studio {

namespace {

bool validPhoto(const std::vector<photo::Photo>& photos, int64_t id) {
  return id >= 0 && id < static_cast<int64_t>(photos.size());
}

bool listed(const std::vector<int64_t>& ids, int64_t id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

double aspectOf(const album::Area& a) { return a.height > 0 ? a.width / a.height : 0; }

}  // namespace

int64_t originalOf(const std::vector<photo::Photo>& photos, int64_t id) {
  if (!validPhoto(photos, id)) return id;
  // CopyOf holds the original's number plus one, so 0 can mean no copy: a copy of photo 0 carries
  // 1. One step back is enough, since copyOf links each copy to what originalOf gives.
  const int64_t c = photos[static_cast<size_t>(id)].CopyOf;
  // A copy that points outside the list is treated as an original of its own.
  return c > 0 && validPhoto(photos, c - 1) ? c - 1 : id;
}

bool isCover(const session& sess, int64_t spread) {
  return sess.validSpread(spread) && sess.design->spreads[spread].kind == "cover";
}

const album::PhotoBox* findBox(const session& sess, int64_t spread, int64_t photo) {
  if (!sess.validSpread(spread)) return nullptr;
  for (const auto& b : sess.design->spreads[spread].boxes)
    if (b.photoId == photo) return &b;
  return nullptr;
}

// Originals are compared, not numbers, so a copy already on the spread also counts as showing the
// picture.
int64_t placeable(session& sess, int64_t spread, int64_t photo) {
  const auto& photos = sess.design->photos;
  const int64_t o = originalOf(photos, photo);
  for (const auto& b : sess.design->spreads[spread].boxes)
    if (originalOf(photos, b.photoId) == o) return copyOf(sess, photo);
  return photo;
}

int64_t copyOf(session& sess, int64_t photo) {
  auto& photos = sess.design->photos;
  const int64_t o = originalOf(photos, photo);
  // A number outside the list has no record to copy.
  if (!validPhoto(photos, o)) return photo;
  // The record is copied out by value before push_back, which may move the whole list.
  photo::Photo copy = photos[static_cast<size_t>(o)];
  const auto id = static_cast<int64_t>(photos.size());
  // The number is the record's position in the list, so records must only be appended.
  copy.ID = id;
  copy.CopyOf = o + 1;
  copy.Picture = {};
  photos.push_back(std::move(copy));
  sess.photosChanged();
  return id;
}

void keepCopiesApart(session& sess) {
  if (!sess.design) return;
  for (auto& s : sess.design->spreads) {
    std::set<int64_t> seen;
    for (auto& b : s.boxes) {
      // The first box keeps its number and later ones change: with 10 photos, boxes 4, 4 become 4,
      // 10.
      if (seen.contains(b.photoId)) b.photoId = copyOf(sess, b.photoId);
      seen.insert(b.photoId);
    }
  }
}

// Checks the photo number but not the spread number. Success may already have added a copy to the
// photo list.
core::Result<int64_t> canUse(session& sess, int64_t spread, int64_t photo) {
  if (!sess.design || !validPhoto(sess.design->photos, photo)) return core::fail(std::string(kNoSuchPhoto));
  return placeable(sess, spread, photo);
}

// Every photo is looked up before any link is written, so a refusal leaves the spread as it was.
core::Status linkPhotos(session& sess, int64_t spread, const std::vector<int64_t>& ids) {
  if (ids.size() < 2) return core::fail("select two or more photos to link");
  auto& boxes = sess.design->spreads[spread].boxes;
  std::set<int64_t> groups;
  for (int64_t id : ids) {
    const album::PhotoBox* b = findBox(sess, spread, id);
    if (b == nullptr) return core::fail("a photo you picked isn't on this spread");
    if (b->link != 0) groups.insert(b->link);
  }
  // A number above every link in use can't run into another group. With links 0, 1, 1, 2, picking
  // the first two boxes gives 3, 3, 3, 2: the whole of group 1 comes along.
  int64_t m = 0;
  for (const auto& b : boxes) m = std::max(m, b.link);
  for (auto& b : boxes)
    if (groups.contains(b.link) || listed(ids, b.photoId)) b.link = m + 1;
  markCustom(sess, spread);
  return {};
}

void unlinkPhotos(session& sess, int64_t spread, const std::vector<int64_t>& ids) {
  auto& boxes = sess.design->spreads[spread].boxes;
  for (auto& b : boxes)
    if (listed(ids, b.photoId)) b.link = 0;
  // Counted after the picked boxes are cleared: a pair that loses one box leaves a single member,
  // and a link of one is cleared too. The unlinked boxes are counted under 0, where clearing
  // changes nothing.
  std::map<int64_t, int64_t> members;
  for (const auto& b : boxes) ++members[b.link];
  for (auto& b : boxes)
    if (members[b.link] < 2) b.link = 0;
  markCustom(sess, spread);
}

core::Status replacePhoto(session& sess, int64_t spread, int64_t old, int64_t photo, bool keepFrame) {
  if (findBox(sess, spread, old) == nullptr) return core::fail("that photo isn't on this spread");
  auto placed = canUse(sess, spread, photo);
  if (!placed) return core::fail(placed.error());
  const int64_t p = *placed;
  album::Spread& s = sess.design->spreads[spread];
  auto box = std::find_if(s.boxes.begin(), s.boxes.end(), [&](const album::PhotoBox& b) { return b.photoId == old; });
  // Taken after canUse, which may have grown the photo list and moved its records.
  const photo::Photo& rec = sess.design->photos[static_cast<size_t>(p)];
  box->photoId = p;
  std::tie(box->focusX, box->focusY) = album::FocusFor(aspectOf(box->area), rec);
  box->zoom = 0;
  // A cover keeps its frame whatever keepFrame says, and its layout options are not reset.
  if (s.kind == "cover") {
    cutToFrame(*box, rec);
    return {};
  }
  if (keepFrame) {
    cutToFrame(*box, rec);
    resetLayoutOptions(sess, spread);
    return {};
  }
  // A shape held for the previous photo would constrain the refit, so it is released before
  // fitPageOf.
  if (box->kept) {
    box->shape = 0;
    box->kept = false;
  }
  fitPageOf(sess, spread, {p});
  markCustom(sess, spread);
  return {};
}

namespace {

// The target and cover tests every plain move makes first.
core::Status canSend(const session& s, int64_t from, int64_t to, std::string_view otherSpread) {
  if (!s.design || !s.validSpread(to) || to == from) return core::fail(std::string(otherSpread));
  if (isCover(s, from) || isCover(s, to)) return core::fail(std::string(kCoverKeepsPhotos));
  return {};
}

}  // namespace

core::Status sendPhoto(session& sess, int64_t from, int64_t photo, int64_t to) {
  return sendPhotos(sess, from, {photo}, to);
}

// All checks come before the spreads are touched. Arrivals get their numbers while the target is
// unchanged, then the source gives them up and the target is laid out again; if it doesn't hold
// them all, putBack supplies the result.
core::Status sendPhotos(session& sess, int64_t from, const std::vector<int64_t>& ids, int64_t to) {
  const bool one = ids.size() == 1;
  if (auto ok = canSend(sess, from, to,
                        one ? "choose a different spread to move the photo to"
                            : "choose a different spread to move the photos to");
      !ok)
    return ok;
  for (int64_t id : ids)
    if (findBox(sess, from, id) == nullptr)
      return core::fail(one ? "that photo isn't on this spread" : "those photos aren't all on this spread");
  spreadsAside aside(sess, {from, to});
  // Every placement looks at the target as it was before the move.
  std::vector<int64_t> order = photoIDsOn(sess, to);
  std::vector<int64_t> arriving;
  for (int64_t id : ids) arriving.push_back(placeable(sess, to, id));
  // An empty list takes nothing off: the source keeps its arrangement.
  if (!ids.empty()) takeOut(sess, from, ids);
  // Arrivals go after the photos already there, in the order they were asked for.
  order.insert(order.end(), arriving.begin(), arriving.end());
  relayout(sess, to, order);
  if (!aside.holds(to, arriving)) return aside.putBack(to);
  return {};
}

void cutToFrame(album::PhotoBox& box, const photo::Photo& p) {
  box.zoom = 0;
  const double a = aspectOf(box.area);
  std::tie(box.focusX, box.focusY) = album::FocusFor(a, p);
  if (p.Aspect > 0 && a > 0) {
    const double r = a / p.Aspect;
    // The share of the photo cut away, the same for frames too wide or too narrow: a square frame
    // on a photo of aspect 1.5 gives r = 0.667 and a crop of 0.333. With either aspect unknown the
    // old crop stays.
    box.crop = 1 - std::min(r, 1 / r);
  }
  box.shape = a;
  // Marks the shape as held; replacePhoto releases it when the frame needn't be kept.
  box.kept = true;
}

}  // namespace studio

// Layouts the photographer draws by hand: empty frames drawn on a spread, photos dropped into
// them, and saved layouts laid on a spread with its photos matched to the frames by shape.
#include "studio/edit/drawn_frames.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "album/rules.h"
#include "covers/cover_photos.h"
#include "spread/drawn_space.h"
#include "studio/edit/box_edits.h"
#include "studio/edit/layout_choice.h"
#include "studio/edit/my_designs.h"
#include "studio/edit/photo_copies.h"
#include "studio/edit/refusals.h"
#include "studio/edit/session.h"

namespace studio {

namespace {

// Drawn frames smaller than this either way are slips of the mouse.
constexpr double kSmallestDrawn = 0.3;

album::Area keptInside(const album::Spec& spec, const album::Area& a) {
  return album::keepInsideSpread(spec, a.x, a.y, a.width, a.height);
}

// A photo whose size is unknown is matched as a square one.
double matchAspect(const photo::Photo* p) {
  return p != nullptr && photo::usableAspect(p->Aspect) ? p->Aspect : 1.0;
}

// A known photo gets its box from covers::boxIn. An unknown one still gets a box with its id and
// the frame's area, focused on the middle, so the frame isn't lost.
album::PhotoBox boxFor(const photo::Photo* p, int64_t id, const album::Area& frame) {
  if (p != nullptr) return covers::boxIn(*p, frame.x, frame.y, frame.width, frame.height);
  album::PhotoBox b;
  b.photoId = id;
  b.area = frame;
  b.focusX = 0.5;
  b.focusY = 0.5;
  return b;
}

// What every hand-built arrangement ends with.
void markDrawn(session& sess, int64_t spread) {
  // The spread is marked before its gaps are measured, and gapsAsDrawn reads the slots and boxes
  // as they stand, so callers must have stored both by now.
  markCustom(sess, spread);
  sess.design->spreads[static_cast<size_t>(spread)].drawn = true;
  gapsAsDrawn(sess, spread);
}

}  // namespace

// The count only chooses the text and isn't printed, so a caller that wants the number writes it
// into the text or beside it.
std::string plural(int64_t count, std::string_view singular, std::string_view pluralText) {
  return std::string(count == 1 ? singular : pluralText);
}

// The new areas replace the old slots entirely. When all are too small the spread ends with no
// slots, but it isn't marked as drawn and its spacing stays.
void setSlots(session& sess, int64_t spread, const std::vector<album::Area>& areas) {
  std::vector<album::Area> kept;
  for (const auto& a : areas) {
    // Both sides must reach the minimum: a 5 by 0.2 inch stroke is dropped. The size is tested as
    // drawn, before the area is moved inside the spread.
    if (a.width >= kSmallestDrawn && a.height >= kSmallestDrawn) kept.push_back(keptInside(sess.design->spec, a));
  }
  // Read before the move below, which gives the list away.
  const bool any = !kept.empty();
  sess.design->spreads[static_cast<size_t>(spread)].slots = std::move(kept);
  if (any) markDrawn(sess, spread);
}

// The photos are added to the boxes already on the spread; only the slots they fill disappear.
core::Status fillSlots(session& sess, int64_t spread, const std::vector<int64_t>& ids, int64_t slot) {
  const auto m = static_cast<int64_t>(sess.design->spreads[static_cast<size_t>(spread)].slots.size());
  // This also refuses a spread with no slots, so the remainder taken by m below never divides by
  // zero.
  if (slot < 0 || slot >= m) return core::fail("that box isn't on this spread any more");
  const auto n = static_cast<int64_t>(ids.size());
  if (n > m) {
    const std::string boxes = plural(m, "is 1 empty box", fmt::format("are {} empty boxes", m));
    return core::fail(fmt::format("there {} for {} photos. Draw more boxes, or drop fewer photos", boxes, n));
  }
  // All the numbers are looked up before the first photo is placed, so an unknown one late in the
  // list is refused with nothing changed.
  for (int64_t id : ids) {
    if (photoFor(sess, id) == nullptr) return core::fail(std::string(kNoSuchPhoto));
  }
  std::vector<bool> used(static_cast<size_t>(m), false);
  for (int64_t j = 0; j < n; ++j) {
    auto placed = canUse(sess, spread, ids[static_cast<size_t>(j)]);
    if (!placed) return core::fail(placed.error());
    // With 3 slots, a start at 2 and two photos, the frames are 2 and then 0. No frame is met
    // twice, because there are at most as many photos as slots.
    const auto frame = static_cast<size_t>((slot + j) % m);
    album::Spread& s = sess.design->spreads[static_cast<size_t>(spread)];
    s.boxes.push_back(boxFor(photoFor(sess, *placed), *placed, s.slots[frame]));
    used[frame] = true;
  }
  // Slots are removed only after the loop, since the frame numbers above count positions in the
  // full list.
  album::Spread& s = sess.design->spreads[static_cast<size_t>(spread)];
  std::vector<album::Area> left;
  for (size_t i = 0; i < s.slots.size(); ++i) {
    if (!used[i]) left.push_back(s.slots[i]);
  }
  s.slots = std::move(left);
  markDrawn(sess, spread);
  return {};
}

// Boxes and slots are both replaced: the photos go into the best fitting frames and the frames
// left over become the empty slots. The refusal comes before anything is changed.
core::Status useLayout(session& sess, int64_t spread, const myDesign& layout) {
  const auto f = static_cast<int64_t>(layout.frames.size());
  const auto b = static_cast<int64_t>(sess.design->spreads[static_cast<size_t>(spread)].boxes.size());
  if (f < b) {
    return core::fail(fmt::format(
        "this layout holds {} {}, and this spread has {}. Take some photos off, or use a layout with more boxes", f,
        plural(f, "photo", "photos"), b));
  }
  const album::Spec& spec = sess.design->spec;
  const double spreadWidth = spec.SpreadWidth();
  std::vector<album::Area> frames;
  frames.reserve(layout.frames.size());
  for (const auto& fr : layout.frames) {
    // A saved frame holds shares of the whole spread's width and of the page height, so one layout
    // suits any album size: an x of 0.5 on a spread 24 inches wide becomes 12.
    frames.push_back(keptInside(spec, {fr.x * spreadWidth, fr.y * spec.pageHeight, fr.width * spreadWidth,
                                       fr.height * spec.pageHeight}));
  }
  auto [boxes, empty] = fillFrames(sess, frames, photoIDsOn(sess, spread));
  album::Spread& s = sess.design->spreads[static_cast<size_t>(spread)];
  s.boxes = album::List<album::PhotoBox>(std::move(boxes));
  s.slots = std::move(empty);
  // The layout's name is written after markCustom so that it is the name that stays.
  markCustom(sess, spread);
  s.layoutName = layout.name;
  s.drawn = true;
  gapsAsDrawn(sess, spread);
  return {};
}

// Greedy matching: each photo in turn takes the free frame nearest its own shape. Choosing first
// matters most for a long panorama, which suits few frames, while a square photo loses less in a
// frame that is slightly off.
std::pair<std::vector<album::PhotoBox>, std::vector<album::Area>> fillFrames(const session& sess,
    const std::vector<album::Area>& frames, const std::vector<int64_t>& ids) {
  std::vector<double> aspect;
  aspect.reserve(ids.size());
  for (int64_t id : ids) aspect.push_back(matchAspect(photoFor(sess, id)));
  std::vector<size_t> order(ids.size());
  std::iota(order.begin(), order.end(), size_t{0});
  // The logarithm makes wide and tall count alike: aspects 2 and 0.5 both give about 0.69, and a
  // square gives 0. The sort is stable, so equally long photos keep the order they were given in.
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return std::abs(std::log(aspect[a])) > std::abs(std::log(aspect[b])); });

  std::vector<bool> used(frames.size(), false);
  std::vector<album::PhotoBox> boxes;
  boxes.reserve(ids.size());
  for (size_t k : order) {
    size_t best = frames.size();
    double bestScore = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
      if (used[i]) continue;
      // The score is 0 for equal shapes and grows with their ratio. A photo of aspect 1.5 scores
      // about 0.07 against a frame of 1.4 and 0.41 against a square one, so it takes the first. On
      // a tie the earlier frame wins.
      const double score = std::abs(std::log(frames[i].Aspect() / aspect[k]));
      if (best == frames.size() || score < bestScore) {
        best = i;
        bestScore = score;
      }
    }
    // No frame is free, so the photos still waiting, the least elongated ones, get no box.
    // useLayout refuses such a layout beforehand.
    if (best == frames.size()) break;
    used[best] = true;
    boxes.push_back(boxFor(photoFor(sess, ids[k]), ids[k], frames[best]));
  }
  std::vector<album::Area> empty;
  for (size_t i = 0; i < frames.size(); ++i) {
    if (!used[i]) empty.push_back(frames[i]);
  }
  return {std::move(boxes), std::move(empty)};
}

// Slots and photo boxes are measured together, so a half filled layout gives the same gaps as an
// empty one with the same areas.
void gapsAsDrawn(session& sess, int64_t spread) {
  album::Spread& s = sess.design->spreads[static_cast<size_t>(spread)];
  std::vector<album::Area> rects(s.slots.begin(), s.slots.end());
  for (const auto& b : s.boxes) rects.push_back(b.area);
  const album::Spec spec = specFor(sess, spread);
  const spread::DrawnGapsResult gaps = spread::DrawnGaps(spec, rects);
  // With no gap measured on either page, the spread's spacing is left alone.
  if (!gaps.leftHas && !gaps.rightHas) return;
  const auto [rightMargin, rightGap] = spec.RightPage();
  // Both pages start from the spacing in force, so a page without a measured gap keeps its values,
  // and margins and fill carry over on both.
  album::Spacing own{.left = {.margin = spec.margin, .gap = spec.gap, .fill = spec.fill},
                     .right = {.margin = rightMargin, .gap = rightGap, .fill = spec.RightFill()}};
  // Gaps are held between 0 and 1 inch: a measured 1.4 is stored as 1.
  if (gaps.leftHas) own.left.gap = std::clamp(gaps.leftGap, 0.0, 1.0);
  if (gaps.rightHas) own.right.gap = std::clamp(gaps.rightGap, 0.0, 1.0);
  s.spacing = own;
}

}  // namespace studio

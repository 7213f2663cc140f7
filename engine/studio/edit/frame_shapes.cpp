// Frame shapes: a photo box given an aspect of its own. A page laid out with margins is refitted
// around the new shape; on a page whose photos run off the paper the box is reshaped where it
// stands, in the space its neighbours and the page edges leave it.
#include <algorithm>

#include "spread/respace.h"
#include "studio/edit/box_edits.h"
#include "studio/edit/layout_choice.h"
#include "studio/edit/spread_spacing.h"

namespace studio {

namespace {

constexpr double kTouch = 0.01;  // inches: neighbours closer than this meet

// The page half of a box by its centre: a box centred on the fold belongs to the right page.
bool onRightHalf(const album::Area& a, double pageWidth) { return a.x + a.width / 2 >= pageWidth; }

}  // namespace

core::Status setShape(session& sess, int64_t spread, int64_t photo, double shape) {
  album::Spread& s = spreadAt(sess, spread);
  album::PhotoBox* box = firstBoxOf(s, photo);
  if (!box) return core::fail("that photo isn't on this spread");
  if (shape != 0) shape = std::max(0.2, std::min(shape, 5.0));
  box->shape = shape;
  box->kept = false;
  box->zoom = 0;
  refocus(sess, *box);
  if (bledPage(sess, spread, *box)) {
    shapeInItsSpace(sess, spread, photo, shape);
  } else {
    fitPageOf(sess, spread, {photo});
  }
  markCustom(sess, spread);
  return {};
}

bool bledPage(const session& sess, int64_t spread, const album::PhotoBox& box) {
  const album::Spec spec = specFor(sess, spread);
  const bool right = onRightHalf(box.area, spec.pageWidth);
  const auto& boxes = sess.design->spreads[static_cast<size_t>(spread)].boxes;
  return std::ranges::any_of(boxes, [&](const album::PhotoBox& b) {
    return onRightHalf(b.area, spec.pageWidth) == right && spread::PageOf(spec, b).empty();
  });
}

void shapeInItsSpace(session& sess, int64_t spread, int64_t photo, double shape) {
  album::Spread& s = spreadAt(sess, spread);
  album::PhotoBox* box = firstBoxOf(s, photo);
  const photo::Photo* p = photoFor(sess, photo);
  if (!box || !p) return;
  if (shape == 0) shape = p->Aspect;
  if (!(shape > 0)) return;
  const album::Area space = spaceRound(specFor(sess, spread), s, *box);
  double w = space.width, h = space.width / shape;
  if (space.height < space.width / shape) {
    h = space.height;
    w = shape * h;
  }
  box->area = {space.x + (space.width - w) / 2, space.y + (space.height - h) / 2, w, h};
  box->crop = cropIn(sess, *box);
  refocus(sess, *box);
  box->zoom = 0;
}

album::Area spaceRound(const album::Spec& spec, const album::Spread& s, const album::PhotoBox& box) {
  const double W = spec.pageWidth, H = spec.pageHeight;
  const album::Area& a = box.area;
  const double boxRight = a.x + a.width, boxBottom = a.y + a.height;
  const bool right = onRightHalf(a, W);
  double left = std::min(right ? W : 0.0, a.x);
  double rightEdge = std::max(right ? 2 * W : W, boxRight);
  double top = std::min(0.0, a.y);
  double bottom = std::max(H, boxBottom);

  std::vector<album::Area> obstacles;
  for (const auto& b : s.boxes)
    if (b.photoId != box.photoId) obstacles.push_back(b.area);
  for (const auto& b : s.blocks)
    if (b.layout) obstacles.push_back(b.area);

  // Across the box's own rows first, then up and down over the whole widened band.
  for (const auto& o : obstacles) {
    if (!(o.y < boxBottom - kTouch && o.y + o.height > a.y + kTouch)) continue;
    if (o.x + o.width <= a.x + kTouch) {
      left = std::max(left, o.x + o.width);
    } else if (o.x >= boxRight - kTouch) {
      rightEdge = std::min(rightEdge, o.x);
    }
  }
  for (const auto& o : obstacles) {
    if (!(o.x < rightEdge - kTouch && o.x + o.width > left + kTouch)) continue;
    if (o.y + o.height <= a.y + kTouch) {
      top = std::max(top, o.y + o.height);
    } else if (o.y >= boxBottom - kTouch) {
      bottom = std::min(bottom, o.y);
    }
  }
  return {left, top, rightEdge - left, bottom - top};
}

}  // namespace studio

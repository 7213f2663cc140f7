/*
 * Builds whole-spread layouts: a few photos are placed by fixed geometry on the left page and the
 * rest go to the layout search on the right. moreLayouts drives this. It checks the aspects,
 * measures both pages and ranks the photos by strength, then hands each design's left boxes and
 * leftover photos to one closure, which calls gridOn and keeps the option only if it is complete.
 * The designs place photos through wholeIn. One random source runs through all the searches, so
 * the order of the designs can affect the result.
 */
#include "spread/families.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "album/focus.h"
#include "layout/tree.h"
#include "spread/collage.h"
#include "spread/options.h"

namespace spread {

namespace {
// Each side is clipped at zero on its own: rectangles apart in both directions would otherwise
// multiply two negative lengths into a positive area.
double overlapOf(const album::Area& a, const album::Area& b) {
  const double w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
  const double h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
  return std::max(0.0, w) * std::max(0.0, h);
}

album::Area pageRect(const pageArea& area, double fx, double fy, double fw, double fh) {
  const double W = area.space.width, H = area.space.height;
  return album::Area{area.x + fx * W, area.y + fy * H, fw * W, fh * H};
}

// The photos whose positions are not among the given ones, in their order.
Photos others(const Photos& photos, std::initializer_list<size_t> taken) {
  Photos out;
  for (size_t i = 0; i < photos.size(); ++i) {
    if (std::find(taken.begin(), taken.end(), i) == taken.end()) out.push_back(photos[i]);
  }
  return out;
}
}  // namespace

album::Area shapeInside(const album::Area& rect, double aspect) {
  // Written as a negation so that a NaN aspect also returns the rectangle unchanged.
  if (!(aspect > 0)) return rect;
  double w = rect.width, h = rect.height;
  // In a 10 by 4 rectangle aspect 2 would need a height of 5, so the height is the limit: the
  // result is 8 by 4, moved in by 1.
  if (w / aspect > h) {
    w = h * aspect;
  } else {
    h = w / aspect;
  }
  return album::Area{rect.x + (rect.width - w) / 2, rect.y + (rect.height - h) / 2, w, h};
}

album::Area ShapeInside(const album::Area& rect, double aspect) { return shapeInside(rect, aspect); }

album::PhotoBox wholeIn(double x, double y, double w, double h, const photo::Photo& photo) {
  album::PhotoBox box;
  box.photoId = photo.ID;
  box.area = shapeInside(album::Area{x, y, w, h}, photo.Aspect);
  album::Focus(box, photo);
  return box;
}

// Faces are fractions of the photo, so photoRect must be the rectangle of the whole, uncropped
// photo.
double peopleHidden(const album::Area& photoRect, const album::Area& rect, const photo::Photo& photo) {
  double cost = 0;
  for (const auto& f : photo.Faces) {
    if (f.NotFace) continue;
    const album::Area face{photoRect.x + f.X * photoRect.width, photoRect.y + f.Y * photoRect.height,
                           f.W * photoRect.width, f.H * photoRect.height};
    // The body is taken as three faces wide and seven high from the top of the face, so it
    // contains the face: covering a whole 1 by 1 face costs 4 + 1 = 5.
    const album::Area body{face.x - face.width, face.y, 3 * face.width, 7 * face.height};
    // A covered face is worse than a covered shoulder.
    cost += 4 * overlapOf(face, rect) + overlapOf(body, rect);
  }
  return cost;
}

std::vector<album::PhotoBox> insetPage(const pageArea& area, const photo::Photo& hero, const photo::Photo& second) {
  const album::Area whole = pageRect(area, 0, 0, 1, 1);
  album::PhotoBox big = wholeIn(whole.x, whole.y, whole.width, whole.height, hero);
  const double bx = big.area.x, by = big.area.y, bw = big.area.width, bh = big.area.height;
  // A photo narrower than 0.5 gets a rectangle of aspect 0.5, and wholeIn centres it there.
  const double a2 = std::max(second.Aspect, 0.5);
  // On a 10 by 10 page with a square hero, a second photo of aspect 1.5 may be min(4, 5) = 4 wide,
  // so it is 2.67 high, under the limit of 6.
  const double ih = std::min(std::min(0.4 * area.space.width, 0.5 * bw) / a2, 0.6 * bh);
  const double iw = a2 * ih;
  const double ys[] = {by + 0.94 * bh - ih, by + 0.06 * bh};
  const double xs[] = {bx + 0.06 * bw, bx + 0.94 * bw - iw};
  bool first = true;
  double bestX = 0, bestY = 0, bestCost = 0;
  for (double y : ys) {
    for (double x : xs) {
      const double cost = peopleHidden(big.area, album::Area{x, y, iw, ih}, hero);
      // Corners are tried bottom-left, bottom-right, top-left, top-right. A later one must be
      // cheaper by more than rounding noise, so ties stay with the earliest.
      if (first || cost < bestCost - 1e-9) {
        first = false;
        bestX = x;
        bestY = y;
        bestCost = cost;
      }
    }
  }
  album::PhotoBox small = wholeIn(bestX, bestY, iw, ih, second);
  small.frame = album::BoxFrame{0.08, "#FFFFFF", 0};
  small.shadow = 0.4;
  return {big, small};
}

album::PhotoBox airyPhoto(const pageArea& area, const photo::Photo& photo) {
  const double X = area.x, Y = area.y, W = area.space.width, H = area.space.height;
  const double a = std::max(photo.Aspect, 0.5);
  // On a 12 by 9 page aspect 1.5 gives min(4, 6.3) = 4 high and 6 wide. Of the 5 left over, 2 go
  // above and 3 below.
  const double h = std::min(0.5 * W / a, 0.7 * H);
  const double w = a * h;
  return wholeIn(X + 0.5 * (W - w), Y + 0.4 * (H - h), w, h, photo);
}

std::vector<album::PhotoBox> bands(const pageArea& area, const Photos& photos) {
  const double X = area.x, Y = area.y, W = area.space.width, H = area.space.height, g = area.space.gap;
  const double k = double(photos.size());
  // Three photos on a height of 9 with gap 0.3 get (9 - 0.6) / 3 = 2.8 each.
  const double bh = (H - (k - 1) * g) / k;
  std::vector<album::PhotoBox> out;
  for (size_t i = 0; i < photos.size(); ++i) out.push_back(wholeIn(X, Y + double(i) * (g + bh), W, bh, *photos[i]));
  return out;
}

std::vector<album::PhotoBox> pinwheel(const pageArea& area, const Photos& photos) {
  const double X = area.x, Y = area.y, W = area.space.width, H = area.space.height, g = area.space.gap;
  // Four arms run clockwise from the top left around a centre cell. Each inner edge gives up half
  // a gap, so neighbours stand one full gap apart.
  const album::Area rects[5] = {
      {0, 0, 2 * W / 3 - g / 2, H / 3 - g / 2},
      {2 * W / 3 + g / 2, 0, W / 3 - g / 2, 2 * H / 3 - g / 2},
      {W / 3 + g / 2, 2 * H / 3 + g / 2, 2 * W / 3 - g / 2, H / 3 - g / 2},
      {0, H / 3 + g / 2, W / 3 - g / 2, 2 * H / 3 - g / 2},
      {W / 3 + g / 2, H / 3 + g / 2, W / 3 - g, H / 3 - g},
  };
  std::vector<album::PhotoBox> out;
  for (size_t i = 0; i < 5 && i < photos.size(); ++i) {
    const auto& r = rects[i];
    out.push_back(wholeIn(X + r.x, Y + r.y, r.width, r.height, *photos[i]));
  }
  return out;
}

// Returns positions in photos, not ids: strengths 1, 3, 3 give 1, 2, 0.
std::vector<size_t> strongestFirstOf(const Photos& photos) {
  std::vector<size_t> order(photos.size());
  std::vector<double> strength(photos.size());
  for (size_t i = 0; i < photos.size(); ++i) {
    order[i] = i;
    strength[i] = photos[i]->Strength();
  }
  // Insertion sort that moves a photo forward only past strictly weaker ones: defined for any
  // values, NaN included, and equal strengths keep their order.
  for (size_t i = 1; i < order.size(); ++i) {
    for (size_t j = i; j > 0 && strength[order[j]] > strength[order[j - 1]]; --j) std::swap(order[j], order[j - 1]);
  }
  return order;
}

std::vector<album::PhotoBox> gridOn(const Photos& photos, const pageArea& area, layout::Random& random) {
  if (photos.empty()) return {};
  const Facts f = facts(photos);
  const auto best = layout::Best(f.aspects, f.strengths, area.space.fill, 1, random, area.space.width,
                                 area.space.height, area.space.gap, area.space.maxCrop);
  if (best.empty()) return {};
  return toBoxes(best[0], area, photos);
}

bool LayoutBorder(const album::BoxFrame& frame) {
  std::string colour = frame.borderColour;
  // The cast is needed because toupper is undefined for negative char values.
  for (auto& ch : colour) ch = char(std::toupper(static_cast<unsigned char>(ch)));
  return frame.corner == 0 && colour == "#FFFFFF" && (frame.border == 0.08 || frame.border == 0.15);
}

std::vector<Option> moreLayouts(const album::Spec& spec, const Photos& photos, layout::Random& random) {
  const size_t n = photos.size();
  // Each photo is shown whole, in its own shape; one without a shape cannot be.
  for (const auto* p : photos) {
    if (!photo::usableAspect(p->Aspect)) return {};
  }
  // The designed page is measured on the onPaper spec, so it keeps a margin even in a filled
  // album, while the right page follows the spec as given.
  const pageArea left = pageAreas(onPaper(spec)).left;
  const pageArea right = pageAreas(spec).right;
  const auto order = strongestFirstOf(photos);
  std::vector<Option> out;
  auto complete = [&](const char* name, const char* style, std::vector<album::PhotoBox> boxes, const Photos& rest) {
    auto more = gridOn(rest, right, random);
    boxes.insert(boxes.end(), more.begin(), more.end());
    // If the right page cannot take the rest, gridOn returns nothing, the count falls short of n
    // and the design is dropped. With nothing left over, the left boxes alone reach n.
    if (boxes.size() != n || !allHaveRoom(boxes)) return;
    Option o;
    o.Name = name;
    o.Style = style;
    o.Boxes = std::move(boxes);
    o.Score = 0.5;
    out.push_back(std::move(o));
  };
  if (n >= 2) {
    complete("Photo in photo", "inset", insetPage(left, *photos[order[0]], *photos[order[1]]),
             others(photos, {order[0], order[1]}));
  }
  if (n >= 1 && n <= 7) {
    complete("Lots of white", "airy", {airyPhoto(left, *photos[order[0]])}, others(photos, {order[0]}));
  }
  // Leaves at least one photo for the right page: 4 photos give 3 bands, 5 or more give 4. The
  // test for n keeps the unsigned n - 1 from wrapping.
  const size_t k = n >= 1 ? std::min<size_t>(n - 1, 4) : 0;
  if (k >= 3) {
    const Photos first(photos.begin(), photos.begin() + std::ptrdiff_t(k)), rest(photos.begin() + std::ptrdiff_t(k), photos.end());
    complete("Thin bands", "bands", bands(left, first), rest);
  }
  if (n > 5) {
    const Photos first(photos.begin(), photos.begin() + 5), rest(photos.begin() + 5, photos.end());
    complete("Pinwheel", "pinwheel", pinwheel(left, first), rest);
  }
  return out;
}

}  // namespace spread

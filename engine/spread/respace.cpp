/*
 * Refits the boxes already on a spread to new spacing or to their photos' shapes. Boxes are first
 * grouped by page, or into one group for the whole spread once any box crosses the fold; boxes
 * running to the paper's edge join no group and stay as they are. Each group is turned back into a
 * layout tree and fitted into its area, with plain scaling or shrinking as the fallback. Groups
 * hold indices into the box list, so its order must not change while they are in use.
 */
#include "spread/respace.h"

#include <algorithm>
#include <cmath>

#include "album/cropshare.h"
#include "layout/rebuild.h"
#include "layout/tree.h"

namespace spread {
namespace {

constexpr double kEdge = 0.005;  // how close to the paper's edge a box counts as touching it
constexpr double kFold = 0.01;   // how far past the fold a box must reach on each side

layout::Rect rectOf(const album::Area& a) { return {a.x, a.y, a.width, a.height}; }

// A box of height 0 gives infinity or NaN here. refit rejects such boxes before asking for a
// proportion, and the fallback in FitPhotosOn tests the result before using it.
double presentAspect(const album::PhotoBox& b) { return b.area.width / b.area.height; }

// A photo's id is its position in the list. Ids outside the list give null, so callers must check
// before reading the photo.
const photo::Photo* photoOf(const std::vector<photo::Photo>& photos, int64_t id) {
  if (id < 0 || id >= int64_t(photos.size())) return nullptr;
  return &photos[size_t(id)];
}

// The bounding box of a group: the smallest left and top, the largest right and bottom (these
// two never below 0).
struct Bounds {
  double left, top, right, bottom;
};
Bounds boundsOf(const std::vector<album::PhotoBox>& boxes, const std::vector<size_t>& group) {
  // An empty group keeps these starting values, with left above right, and hasRoom then turns it
  // down.
  Bounds b{INFINITY, INFINITY, 0, 0};
  for (size_t i : group) {
    const album::Area& a = boxes[i].area;
    b.left = std::min(b.left, a.x);
    b.top = std::min(b.top, a.y);
    b.right = std::max(b.right, a.x + a.width);
    b.bottom = std::max(b.bottom, a.y + a.height);
  }
  return b;
}

// Guards the divisions in stretchToFill and scaleInto: a group without width or height would
// divide by zero.
bool hasRoom(const Bounds& b, double W, double H) {
  return b.left < b.right && b.top < b.bottom && W > 0 && H > 0;
}

// Any name other than "left" or "right" gets the area across the fold, so the empty name from
// PageOf must be filtered out first, as pageGroups does.
const pageArea& areaFor(const PageAreas& areas, const std::string& page) {
  if (page == "left") return areas.left;
  if (page == "right") return areas.right;
  return areas.both;
}

}  // namespace

bool reachesEdge(const album::Area& r, const album::Spec& spec) {
  // The page is chosen by the middle of the box, because the right page may have its own margin.
  double m = r.x + 0.5 * r.width >= spec.pageWidth ? rightPage(spec).first : spec.margin;
  const double distances[] = {
      r.x,
      2 * spec.pageWidth - (r.x + r.width),
      r.y,
      spec.pageHeight - (r.y + r.height),
  };
  for (double d : distances) {
    // The second test matters for small margins. With margin 0.5 a box at distance 0 reaches the
    // edge, but with margin 0 that is its normal place, and it counts only when it runs more than
    // 0.005 past the paper.
    if (d <= kEdge && d < m - kEdge) return true;
  }
  return false;
}

std::string PageOf(const album::Spec& spec, const album::PhotoBox& box) {
  const album::Area& a = box.area;
  if (reachesEdge(a, spec)) return "";
  // A box must pass the fold by more than 0.01 on both sides, so one that merely touches it
  // through rounding still belongs to a single page.
  if (a.x < spec.pageWidth - kFold && a.x + a.width > spec.pageWidth + kFold) return "both";
  if (spec.pageWidth > a.x + 0.5 * a.width) return "left";
  return "right";
}

std::vector<pageGroup> pageGroups(const album::Spec& spec, const std::vector<album::PhotoBox>& boxes) {
  pageGroup both{"both", {}}, left{"left", {}}, right{"right", {}};
  for (size_t i = 0; i < boxes.size(); i++) {
    std::string page = PageOf(spec, boxes[i]);
    if (page == "both") {
      both.boxes.push_back(i);
    } else if (page == "left") {
      left.boxes.push_back(i);
    } else if (page == "right") {
      right.boxes.push_back(i);
    }
  }
  // One box across the fold ties both pages together, so all boxes are fitted as one group, those
  // across the fold first. Indices in that group are therefore not in ascending order.
  if (!both.boxes.empty()) {
    both.boxes.insert(both.boxes.end(), left.boxes.begin(), left.boxes.end());
    both.boxes.insert(both.boxes.end(), right.boxes.begin(), right.boxes.end());
    return {both};
  }
  // Both groups are returned even when empty, so users of the result must cope with a group
  // without boxes.
  return {left, right};
}

std::vector<std::string> PagesOf(const album::Spec& spec, const std::vector<album::PhotoBox>& all,
                                 const std::vector<album::PhotoBox>& chosen) {
  // Looks at all boxes, not just the chosen ones, so the names agree with the groups that
  // pageGroups forms and FitPhotosOn can match them.
  for (const album::PhotoBox& b : all) {
    if (PageOf(spec, b) == "both") return {"both"};
  }
  std::vector<std::string> pages;
  for (const album::PhotoBox& b : chosen) {
    std::string page = PageOf(spec, b);
    if (!page.empty() && std::find(pages.begin(), pages.end(), page) == pages.end()) {
      pages.push_back(page);
    }
  }
  return pages;
}

// Tells whether a change of gap can act on the group: it needs at least two upright boxes with a
// size, and a tree that can be read from their rectangles, the same conditions refit puts on them.
bool groupGapsMove(const std::vector<album::PhotoBox>& boxes, const std::vector<size_t>& group) {
  if (group.size() < 2) return false;
  std::vector<layout::Rect> rects;
  rects.reserve(group.size());
  for (size_t i : group) {
    const album::PhotoBox& b = boxes[i];
    if (b.rotate != 0 || b.area.width <= 0 || b.area.height <= 0) return false;
    rects.push_back(rectOf(b.area));
  }
  return layout::TreeFromRects(rects) != nullptr;
}

std::pair<bool, bool> GapsMovePages(const album::Spec& spec, const std::vector<album::PhotoBox>& boxes) {
  bool left = false, right = false;
  for (const pageGroup& g : pageGroups(spec, boxes)) {
    bool moves = groupGapsMove(boxes, g.boxes);
    if (g.page == "both") {
      left = right = moves;
    } else if (g.page == "left") {
      left = moves;
    } else {
      right = moves;
    }
  }
  return {left, right};
}

// Returns false before writing anything, so after a failure the boxes are unchanged and the caller
// can try another way. An empty group counts as success. Only areas are written; crop and focus
// are left to the caller.
bool refit(std::vector<album::PhotoBox>& boxes, const std::vector<size_t>& group, const pageArea& area,
           const AspectOf& aspect) {
  if (group.empty()) return true;
  std::vector<layout::Rect> rects;
  std::vector<double> aspects;
  rects.reserve(group.size());
  aspects.reserve(group.size());
  // A frame of fixed shape or a mask must keep its outline, so such a group may not crop to fit.
  double maxCrop = area.tidy;
  for (size_t i : group) {
    const album::PhotoBox& b = boxes[i];
    if (b.area.width <= 0 || b.area.height <= 0 || b.rotate != 0) return false;
    rects.push_back(rectOf(b.area));
    aspects.push_back(aspect(b));
    if (b.shape > 0 || !b.mask.empty()) maxCrop = 0;
  }
  layout::TreePtr tree = layout::TreeFromRects(rects);
  if (!tree) return false;
  // The crop limit passed here comes from the area's tidy value, not from space.maxCrop, which is
  // how Respace forbids cropping by setting tidy to 0.
  std::optional<layout::Arrangement> fitted = layout::Fit(
      tree, aspects, area.space.fill, area.space.width, area.space.height, area.space.gap, maxCrop);
  if (!fitted) return false;
  // Rectangle k belongs to group[k], so rects, aspects and group must stay in the same order.
  for (size_t k = 0; k < group.size(); k++) {
    const layout::Rect& r = fitted->Rects[k];
    boxes[group[k]].area = {area.x + r.X, area.y + r.Y, r.Width, r.Height};
  }
  if (group.size() == 1) centreOnPage(boxes[group[0]].area, area);
  return true;
}

void stretchToFill(std::vector<album::PhotoBox>& boxes, const std::vector<size_t>& group,
                   const pageArea& area) {
  if (group.empty()) return;
  Bounds b = boundsOf(boxes, group);
  double W = area.space.width, H = area.space.height;
  if (!hasRoom(b, W, H)) return;
  // Width and height scale separately, so proportions and gaps change too: a 10 by 5 group in a
  // 10.25 by 11 area is scaled by 1.025 across and 2.2 down.
  double sx = W / (b.right - b.left), sy = H / (b.bottom - b.top);
  for (size_t i : group) {
    album::Area& a = boxes[i].area;
    a.x = (a.x - b.left) * sx + area.x;
    a.y = (a.y - b.top) * sy + area.y;
    a.width *= sx;
    a.height *= sy;
  }
}

void scaleInto(std::vector<album::PhotoBox>& boxes, const std::vector<size_t>& group,
               const pageArea& area) {
  if (group.empty()) return;
  Bounds b = boundsOf(boxes, group);
  double W = area.space.width, H = area.space.height;
  if (!hasRoom(b, W, H)) return;
  // One scale for both directions keeps every proportion, and the spare room is split evenly. A 20
  // by 10 group in a 10.25 by 11 area gets 0.5125, becomes 5.125 high and has 2.9375 free above
  // and below.
  double s = std::min(W / (b.right - b.left), H / (b.bottom - b.top));
  double ox = (W - (b.right - b.left) * s) * 0.5 + area.x;
  double oy = (H - (b.bottom - b.top) * s) * 0.5 + area.y;
  for (size_t i : group) {
    album::Area& a = boxes[i].area;
    a.x = (a.x - b.left) * s + ox;
    a.y = (a.y - b.top) * s + oy;
    a.width *= s;
    a.height *= s;
  }
}

std::vector<album::PhotoBox> Respace(const album::Spec& oldSpec, const std::vector<album::PhotoBox>& boxes,
                                     const album::Spec& newSpec) {
  std::vector<album::PhotoBox> out = boxes;
  const PageAreas areas = pageAreas(newSpec);
  const bool leftFills = newSpec.fill, rightFills = rightFill(newSpec);
  // Grouping uses the old spec, since the boxes still lie where its margins put them; the target
  // areas come from the new one.
  for (const pageGroup& g : pageGroups(oldSpec, out)) {
    pageArea area = areaFor(areas, g.page);
    bool fills = g.page == "left"    ? leftFills
                 : g.page == "right" ? rightFills
                                     : leftFills && rightFills;
    // Every box keeps its present proportion and nothing is cropped to fit.
    area.tidy = 0;
    // The fit without fill brings in the new gap at present proportions, then the stretch takes up
    // the room left over. Its result can be ignored, because a failed refit leaves the boxes as
    // they were and the stretch works on those.
    if (fills) {
      pageArea tight = area;
      tight.space.fill = false;
      refit(out, g.boxes, tight, presentAspect);
      stretchToFill(out, g.boxes, areaFor(areas, g.page));
    } else if (!refit(out, g.boxes, area, presentAspect)) {
      scaleInto(out, g.boxes, area);
    }
  }
  return out;
}

std::vector<album::PhotoBox> FitPhotosOn(const album::Spec& spec, const std::vector<photo::Photo>& photos,
                                         const std::vector<album::PhotoBox>& boxes,
                                         const std::optional<std::vector<std::string>>& pages) {
  std::vector<album::PhotoBox> out = boxes;
  const PageAreas areas = pageAreas(spec);
  // A zoomed box was framed by hand and keeps its frame; others take their photo's shape.
  auto wanted = [&photos](const album::PhotoBox& b) {
    if (b.shape > 0) return b.shape;
    if (b.zoom > 1) return presentAspect(b);
    if (const photo::Photo* p = photoOf(photos, b.photoId); p && p->Aspect > 0) return p->Aspect;
    return presentAspect(b);
  };
  const double limit = std::max(spec.maxCrop, spec.tidy);
  for (const pageGroup& g : pageGroups(spec, out)) {
    // No list means every group, while an empty list means none. When a box crosses the fold the
    // only group is "both", so asking for "left" changes nothing.
    if (pages && std::find(pages->begin(), pages->end(), g.page) == pages->end()) continue;
    const pageArea& area = areaFor(areas, g.page);
    if (!refit(out, g.boxes, area, wanted)) {
      for (size_t i : g.boxes) {
        album::Area& a = out[i].area;
        double q = wanted(out[i]);
        double share = album::CropShare(q, a.width / a.height);
        // A box without size or a photo without shape has no proportion to shrink to.
        if (share <= limit || !(q > 0) || !std::isfinite(q) || !(a.width > 0) || !(a.height > 0)) {
          continue;
        }
        double w = a.width, h = a.height;
        // Shrinks the side that is too long and keeps the centre. A 4 by 4 box for a 1.5 photo
        // becomes 4 by 2.667 and moves down by 0.667; the box never grows, so it cannot run into a
        // neighbour.
        if (w / q > h) {
          a.width = q * h;
        } else {
          a.height = w / q;
        }
        a.x += (w - a.width) / 2;
        a.y += (h - a.height) / 2;
      }
    }
    // The crop is worked out again even for boxes whose area stayed the same, after the areas are
    // final. Zoomed boxes keep the crop they came with.
    for (size_t i : g.boxes) {
      album::PhotoBox& b = out[i];
      const photo::Photo* p = photoOf(photos, b.photoId);
      if (b.zoom <= 1 && p) b.crop = album::CropShare(p->Aspect, b.area.width / b.area.height);
    }
  }
  return out;
}

std::vector<album::PhotoBox> FitPhotos(const album::Spec& spec, const std::vector<photo::Photo>& photos,
                                       const std::vector<album::PhotoBox>& boxes) {
  return FitPhotosOn(spec, photos, boxes, std::nullopt);
}

}  // namespace spread

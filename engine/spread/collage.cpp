/*
 * Gathers designed arrangements for the chosen photos by running each family in turn and appending
 * what it yields. One random source, seeded once in Collages, is handed from the mosaics to the
 * scattered prints and on to the further two-page layouts, so each family's result depends on how
 * many draws came before it. The hero layout takes no draws. A family that doesn't suit the photos
 * or the page adds nothing, and keepSafe runs last over the joined list.
 */
#include "spread/collage.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_map>

#include "layout/tree.h"
#include "album/focus.h"
#include "spread/families.h"
#include "spread/onepage.h"
#include "spread/options.h"
#include "spread/safe.h"

namespace spread {

std::vector<int64_t> positions(size_t n) {
  std::vector<int64_t> out(n);
  for (size_t i = 0; i < n; ++i) out[i] = int64_t(i);
  return out;
}

void styled(std::vector<Option>& options, const std::string& name, const std::string& style) {
  for (auto& o : options) {
    o.Name = name;
    o.Style = style;
  }
}

album::Spec onPaper(const album::Spec& spec) {
  album::Spec s = spec;
  if (s.fill) {
    // A margin already wider than the safe zone stays as it is. The right page's own spacing, when
    // present, is measured against the same safe zone.
    s.margin = std::max(s.margin, s.safeZone);
    s.fill = false;
  }
  if (s.right && s.right->fill) {
    s.right->margin = std::max(s.right->margin, s.safeZone);
    s.right->fill = false;
  }
  return s;
}

bool allHaveRoom(const std::vector<album::PhotoBox>& boxes) {
  // An empty list passes, so callers get true when there are no boxes at all.
  return std::all_of(boxes.begin(), boxes.end(),
                     [](const album::PhotoBox& b) { return b.area.width > 0 && b.area.height > 0; });
}

pageArea pageFor(const album::Spec& spec, std::string_view page) {
  const auto areas = pageAreas(spec);
  if (page == "left") return areas.left;
  if (page == "right") return areas.right;
  return areas.both;
}

album::Spec mosaicSpec(const album::Spec& spec) {
  // A hairline gap, and room to crop so that the tiles close up.
  album::Spec s = spec;
  s.gap = 0.04;
  if (s.right) s.right->gap = 0.04;
  if (s.maxCrop > 0) s.maxCrop = std::max(s.maxCrop, 0.25);
  return s;
}

std::vector<Option> mosaics(const album::Spec& spec, const Photos& photos, std::string_view page,
                            layout::Random& random) {
  const album::Spec s = mosaicSpec(spec);
  std::vector<Option> out;
  if (page == "both") {
    out = bestDistinct(twoPageOptions(s, photos, random), 2);
  } else {
    // Takes a single draw from the shared source, whatever the search does with the seed. Adding
    // or dropping a draw here would change the scattered prints that follow.
    const int64_t seed = random.Int63();
    std::vector<photo::Photo> list;
    list.reserve(photos.size());
    for (const auto* p : photos) list.push_back(*p);
    // The positions count into the copied list, not into the caller's full set of photos.
    out = OptionsOnPage(s, list, positions(list.size()), page, 2, seed);
  }
  styled(out, "Mosaic", "mosaic");
  return out;
}

// Ties go to the earliest photo because the comparison is strict. An empty list also gives 0,
// which is then no valid index, so callers must pass at least one photo.
size_t strongest(const Photos& photos) {
  size_t best = 0;
  for (size_t i = 1; i < photos.size(); ++i) {
    if (photos[i]->Strength() > photos[best]->Strength()) best = i;
  }
  return best;
}

bool facesClear(const album::Spec& spec, const std::vector<album::PhotoBox>& boxes, const Photos& photos) {
  std::unordered_map<int64_t, const photo::Photo*> byID;
  for (const auto* p : photos) byID[p->ID] = p;
  for (const auto& box : boxes) {
    auto it = byID.find(box.photoId);
    if (it == byID.end()) continue;
    // The gutter is widened by 0.25, so a face close beside the fold counts as well as one on it.
    if (album::FaceNear(spec.pageWidth, spec.gutter + 0.25, box, *it->second)) return false;
  }
  return true;
}

namespace {
// The other photos left to right, each beside the strip so far.
layout::TreePtr strip(const Photos& photos, size_t hero) {
  layout::TreePtr tree;
  // Runs from the last photo to the first, putting each leaf to the left of the tree so far. With
  // four photos and hero 1 it builds 3, then 2|3, then 0|(2|3). Leaves keep their positions in
  // photos, which index the aspects given to Fit.
  for (size_t k = photos.size(); k-- > 0;) {
    if (k == hero) continue;
    auto leaf = layout::LeafOf(int64_t(k));
    tree = tree ? layout::NodeOf(layout::SideBySide, std::move(leaf), std::move(tree)) : std::move(leaf);
  }
  return tree;
}
}  // namespace

std::optional<Option> heroWithStrip(const album::Spec& spec, const Photos& photos, std::string_view page) {
  if (photos.size() < 3) return std::nullopt;
  // One tree is fitted across both pages here, so photos may run over the fold.
  if (page == "both" && !spec.layflat) return std::nullopt;
  const size_t hero = strongest(photos);
  auto tree = layout::NodeOf(layout::Stacked, layout::LeafOf(int64_t(hero)), strip(photos, hero));
  const pageArea area = pageFor(spec, page);
  const Facts f = facts(photos);
  auto a = layout::Fit(tree, f.aspects, area.space.fill, area.space.width, area.space.height, area.space.gap,
                       area.space.maxCrop);
  if (!a) return std::nullopt;
  Option o;
  o.Boxes = toBoxes(*a, area, photos);
  if (page == "both" && !facesClear(spec, o.Boxes, photos)) return std::nullopt;
  o.Name = "Hero + strip";
  o.Style = "hero";
  o.Score = a->Coverage;
  return o;
}

// A draw of 0 gives -0.08 and 0.5 gives 0. The result is a fraction of a grid cell, which scatter
// scales by the cell's size.
double jitter(layout::Random& random) { return (2 * random.Float64() - 1) * 0.08; }

// Divides by the photo's aspect, so that must be usable; scatteredPrints checks it beforehand.
album::PhotoBox loosePrint(const photo::Photo& photo, double cx, double cy, double maxW, double maxH,
                           const pageArea& area, layout::Random& random) {
  const double X = area.x, Y = area.y, W = area.space.width, H = area.space.height;
  const double a = photo.Aspect;
  const double f = random.Float64();
  const bool negative = random.Intn(2) == 0;
  double tilt = (0.3 + 0.7 * f) * 7;
  if (negative) tilt = -tilt;
  // Rounded before the sine and cosine are taken, so the fit is worked out for the very angle
  // stored in the box. A draw of 0.2 gives 0.44 * 7 = 3.08, hence 3.1 degrees.
  tilt = std::round(tilt * 10) / 10;
  const double rad = tilt * std::numbers::pi / 180;
  const double s = std::abs(std::sin(rad)), c = std::cos(rad);
  // A print w wide and w / a tall, once tilted, spans w * (c + s / a) across and w * (s + c / a)
  // down. The last two limits keep that outline within the area; the first two cap the untilted
  // sides.
  const double w = std::min({maxW, maxH * a, W / (c + s / a), H / (s + c / a)});
  const double h = w / a;
  // Half the tilted outline's width and height, the least distance the centre must keep from the
  // area's edges.
  const double b = 0.5 * w * (c + s / a), d = 0.5 * w * (s + c / a);
  // Clamped by hand: rounding may leave the bounds a hair the wrong way round.
  cx = std::max(X + b, std::min(cx, X + W - b));
  cy = std::max(Y + d, std::min(cy, Y + H - d));
  album::PhotoBox box;
  box.photoId = photo.ID;
  // The untilted rectangle around the centre; the angle is kept apart in rotate.
  box.area = album::Area{cx - w / 2, cy - h / 2, w, h};
  box.crop = 0;
  box.focusX = 0.5;
  box.focusY = 0.5;
  box.zoom = 0;
  box.rotate = tilt;
  box.shadow = 0.6;
  box.frame = album::BoxFrame{0.15, "#FFFFFF", 0};
  return box;
}

std::vector<album::PhotoBox> scatter(const Photos& photos, const pageArea& area, layout::Random& random) {
  std::vector<album::PhotoBox> boxes;
  const size_t n = photos.size();
  if (n == 0) return boxes;
  // Five photos give ceil(2.24) = 3 columns and 2 rows.
  const size_t columns = size_t(std::ceil(std::sqrt(double(n))));
  const size_t rows = (n + columns - 1) / columns;
  const double X = area.x, Y = area.y, W = area.space.width, H = area.space.height;
  const double cw = W / double(columns), ch = H / double(rows);
  for (size_t i = 0; i < n; ++i) {
    // Separate statements fix the order of draws, across before down, which argument evaluation
    // would not.
    const double jx = jitter(random);
    const double jy = jitter(random);
    const size_t row = i / columns, column = i % columns;
    // Prints in this row: for five photos the second row has min(3, 5 - 3) = 2, so it shifts by
    // half a cell to sit centred.
    const size_t k = std::min(columns, n - columns * row);
    const double shift = double(columns - k) * cw * 0.5;
    const double cx = X + shift + (double(column) + 0.5) * cw + jx * cw;
    const double cy = Y + (double(row) + 0.5) * ch + jy * ch;
    // The limit is 1.12 cells, so neighbouring prints may overlap.
    boxes.push_back(loosePrint(*photos[i], cx, cy, 1.12 * cw, 1.12 * ch, area, random));
  }
  return boxes;
}

std::optional<Option> scatteredPrints(const album::Spec& spec, const Photos& photos, std::string_view page,
                                      layout::Random& random) {
  if (photos.size() > 8) return std::nullopt;
  // A print's size comes from its aspect; without one it would have no size at all.
  for (const auto* p : photos) {
    if (!photo::usableAspect(p->Aspect)) return std::nullopt;
  }
  const album::Spec s = onPaper(spec);
  Option o;
  o.Name = "Scattered prints";
  o.Style = "scattered";
  o.Score = 0;
  if (page == "both") {
    const auto areas = pageAreas(s);
    // An odd photo goes to the right page: five split into two and three. Each half gets its own
    // grid inside its own page's area.
    const size_t half = photos.size() / 2;
    const Photos left(photos.begin(), photos.begin() + std::ptrdiff_t(half));
    const Photos right(photos.begin() + std::ptrdiff_t(half), photos.end());
    o.Boxes = scatter(left, areas.left, random);
    auto more = scatter(right, areas.right, random);
    o.Boxes.insert(o.Boxes.end(), more.begin(), more.end());
  } else {
    o.Boxes = scatter(photos, pageFor(s, page), random);
  }
  // An area without room makes the print's width zero or negative, which is caught here.
  if (!allHaveRoom(o.Boxes)) return std::nullopt;
  return o;
}

std::vector<Option> Collages(const album::Spec& spec, const std::vector<photo::Photo>& photos,
                             const std::vector<int64_t>& ids, std::string_view page, int64_t seed) {
  const Photos chosen = pick(photos, ids);
  if (chosen.size() < 2) return {};
  layout::Seeded random(seed);
  std::vector<Option> list = mosaics(spec, chosen, page, random);
  if (auto hero = heroWithStrip(spec, chosen, page)) list.push_back(std::move(*hero));
  if (auto prints = scatteredPrints(spec, chosen, page, random)) list.push_back(std::move(*prints));
  if (page == "both") {
    for (auto& o : moreLayouts(spec, chosen, random)) list.push_back(std::move(o));
  }
  keepSafe(spec, photos, list, page);
  return list;
}

}  // namespace spread

/*
 * A group of photo boxes is fitted into a space by cutting it in two along its widest clear gap,
 * again and again, until each box stands alone. The same cuts serve to measure the present gaps,
 * to count cells for even sizes and to divide the space, so a change to cutBetween changes all
 * three. The session's fits choose a space for each page, work out every new area, and only then
 * write the areas to the spread and mark it custom.
 */
#include "studio/edit/fit_space.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <tuple>

#include <fmt/format.h>

#include "album/cropshare.h"
#include "spread/onepage.h"
#include "studio/edit/layout_choice.h"

namespace studio {

namespace {

// These three let one piece of code work along either direction: acrossX true reads left to right,
// false top to bottom.
double nearEdge(const album::Area& a, bool acrossX) { return acrossX ? a.x : a.y; }
double farEdge(const album::Area& a, bool acrossX) { return acrossX ? a.x + a.width : a.y + a.height; }
double lengthOf(const album::Area& a, bool acrossX) { return acrossX ? a.width : a.height; }

// Each side is held at 0 before multiplying; boxes apart both ways, by 1 and by 2, would otherwise
// seem to overlap by 2.
double overlapOf(const album::Area& a, const album::Area& b) {
  const double across = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
  const double down = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
  return std::max(across, 0.0) * std::max(down, 0.0);
}

// Adds one gap for each cut, so three boxes in a row give two. Where no cut is found the group
// adds nothing, and boxes that slightly overlap count as a gap of 0.
void gapsOf(const std::vector<album::PhotoBox>& boxes, std::vector<double>& gaps) {
  if (boxes.size() < 2) return;
  boxCut c = cutBetween(boxes);
  if (!c.found) return;
  const double g = nearEdge(around(c.second), c.acrossX) - farEdge(around(c.first), c.acrossX);
  gaps.push_back(std::max(g, 0.0));
  gapsOf(c.first, gaps);
  gapsOf(c.second, gaps);
}

// A box that some gap squeezed to nothing, or a number that is none.
bool unusable(const album::Area& a) {
  return !std::isfinite(a.x) || !std::isfinite(a.y) || !(a.width > 0) || !(a.height > 0) ||
         !std::isfinite(a.width) || !std::isfinite(a.height);
}

bool holds(const std::vector<int64_t>& ids, int64_t id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

}  // namespace

album::Area around(const std::vector<album::PhotoBox>& boxes) {
  double x0 = std::numeric_limits<double>::infinity(), y0 = x0;
  double x1 = -x0, y1 = -x0;
  for (const auto& b : boxes) {
    x0 = std::min(x0, b.area.x);
    y0 = std::min(y0, b.area.y);
    x1 = std::max(x1, b.area.x + b.area.width);
    y1 = std::max(y1, b.area.y + b.area.height);
  }
  // With no boxes the edges are still infinite, so an empty area is given instead.
  if (boxes.empty()) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

// Taking in a box can widen the space until it reaches another, so the others are gone through
// until a round adds none. In one row, a group over 0 to 4 takes a box at 3 to 8, and then one at
// 7 to 10 that the group itself never touched. It ends because each round must add a box whose id
// isn't in yet.
std::pair<std::vector<album::PhotoBox>, album::Area> takeIn(const std::vector<album::PhotoBox>& group,
                                                            const std::vector<album::PhotoBox>& others) {
  std::vector<album::PhotoBox> in = group;
  album::Area space = around(in);
  for (bool took = true; took;) {
    took = false;
    for (const auto& o : others) {
      const bool already =
          std::any_of(in.begin(), in.end(), [&](const album::PhotoBox& b) { return b.photoId == o.photoId; });
      // An overlap of up to 0.01 square inches is taken as mere touching.
      if (already || overlapOf(o.area, space) <= 0.01) continue;
      in.push_back(o);
      space = around(in);
      took = true;
    }
  }
  return {std::move(in), space};
}

// Tries both directions and keeps the widest gap that runs clear through the group. On a tie the
// cut across wins, as it is tried first. Boxes that interlock like a pinwheel have no such gap,
// and callers must check found.
boxCut cutBetween(const std::vector<album::PhotoBox>& boxes) {
  boxCut best;
  double bestGap = -std::numeric_limits<double>::infinity();
  for (bool acrossX : {true, false}) {
    std::vector<album::PhotoBox> sorted = boxes;
    std::stable_sort(sorted.begin(), sorted.end(), [&](const album::PhotoBox& a, const album::PhotoBox& b) {
      return nearEdge(a.area, acrossX) < nearEdge(b.area, acrossX);
    });
    double reach = -std::numeric_limits<double>::infinity();
    for (size_t j = 0; j + 1 < sorted.size(); ++j) {
      // The furthest edge so far is what counts, not the last box's. With boxes at 0 to 8, 1 to 3
      // and 4 to 6, the space between 3 and 4 looks free, but the first box still covers it.
      reach = std::max(reach, farEdge(sorted[j].area, acrossX));
      const double clear = nearEdge(sorted[j + 1].area, acrossX) - reach;
      // Boxes overlapping by less than 0.15 inches can still be parted, so a slightly careless
      // arrangement isn't treated as one block.
      if (clear > -0.15 && clear > bestGap) {
        bestGap = clear;
        best.first.assign(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(j + 1));
        best.second.assign(sorted.begin() + static_cast<std::ptrdiff_t>(j + 1), sorted.end());
        best.acrossX = acrossX;
        best.found = true;
      }
    }
  }
  return best;
}

// How many cells the group is long in one direction. Cuts in that direction add up and cuts the
// other way take the larger side: two boxes side by side above one wide box make 2 across, and
// also 2 down. A group that can't be cut counts as one.
int64_t cells(const std::vector<album::PhotoBox>& boxes, bool acrossX) {
  if (boxes.size() < 2) return 1;
  boxCut c = cutBetween(boxes);
  if (!c.found) return 1;
  const int64_t a = cells(c.first, acrossX), b = cells(c.second, acrossX);
  return c.acrossX == acrossX ? a + b : std::max(a, b);
}

double firstShare(const std::vector<album::PhotoBox>& first, const std::vector<album::PhotoBox>& second,
                  bool acrossX, bool even, double length, double gap) {
  if (!even) {
    const double s1 = lengthOf(around(first), acrossX), s2 = lengthOf(around(second), acrossX);
    // Halves of no size share the length equally rather than dividing by nothing.
    if (!(s1 + s2 > 0)) return (length - gap) / 2;
    return (length - gap) * s1 / (s1 + s2);
  }
  // Every cell gets the same length, and a half also owns the gaps between its cells. With 2 cells
  // against 1, 12 inches and a gap of 0.5, a cell is (12 - 1) / 3 = 3.67, so the first half gets 2
  // * 3.67 + 0.5 = 7.83 and the second 3.67.
  const double d = static_cast<double>(cells(first, acrossX));
  const double g = d + static_cast<double>(cells(second, acrossX));
  const double cell = (length - (g - 1) * gap) / g;
  // The gaps alone use up the length, so the halves share what one gap leaves, by their number of
  // cells.
  if (!(cell > 0)) return d * (length - gap) / g;
  return d * cell + (d - 1) * gap;
}

// The middle gap is used so that one odd gap doesn't set the rest; of an even number, the upper of
// the middle two. It is capped at 3 inches, the most spaceSelected accepts as a chosen gap.
double gapNow(const std::vector<album::PhotoBox>& boxes, double fallback) {
  std::vector<double> gaps;
  gapsOf(boxes, gaps);
  if (gaps.empty()) return fallback;
  std::sort(gaps.begin(), gaps.end());
  return std::min(gaps[gaps.size() / 2], 3.0);
}

// Scales the whole group, its gaps included, so the gap asked for isn't kept here. A group with no
// width or height can't be scaled and comes back unchanged.
std::vector<album::PhotoBox> stretchInto(const std::vector<album::PhotoBox>& boxes, const album::Area& space) {
  const album::Area b = around(boxes);
  if (!(b.width > 0) || !(b.height > 0)) return boxes;
  std::vector<album::PhotoBox> out = boxes;
  const double sx = space.width / b.width, sy = space.height / b.height;
  for (auto& o : out) {
    o.area = {space.x + (o.area.x - b.x) * sx, space.y + (o.area.y - b.y) * sy, o.area.width * sx,
              o.area.height * sy};
  }
  return out;
}

// Each half is split again inside its share of the space until single boxes fill theirs. Both
// halves of a cut hold at least one box, so the recursion ends. The boxes come out in the order of
// the cuts, not as given, so callers match them by photo id.
std::vector<album::PhotoBox> splitInto(const std::vector<album::PhotoBox>& boxes, bool even, const album::Area& space,
                                       double gap) {
  if (boxes.size() == 1) {
    std::vector<album::PhotoBox> out = boxes;
    out[0].area = space;
    return out;
  }
  if (boxes.empty()) return {};
  boxCut c = cutBetween(boxes);
  // Interlocking boxes keep their arrangement and are stretched as one.
  if (!c.found) return stretchInto(boxes, space);
  const double share = firstShare(c.first, c.second, c.acrossX, even, lengthOf(space, c.acrossX), gap);
  album::Area one = space, two = space;
  if (c.acrossX) {
    one.width = share;
    two.x = space.x + share + gap;
    two.width = space.width - gap - share;
  } else {
    one.height = share;
    two.y = space.y + share + gap;
    two.height = space.height - gap - share;
  }
  std::vector<album::PhotoBox> out = splitInto(c.first, even, one, gap);
  std::vector<album::PhotoBox> rest = splitInto(c.second, even, two, gap);
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

// ---- the session's fits ----

void putAreas(session& sess, int64_t index, const std::map<int64_t, album::Area>& areas) {
  // A new area changes how much of the photo is cut off, so crop and shape are worked out again
  // with it. Boxes whose photo isn't in the map keep everything.
  const auto& photos = sess.design->photos;
  for (auto& b : sess.design->spreads[index].boxes) {
    auto it = areas.find(b.photoId);
    if (it == areas.end()) continue;
    b.area = it->second;
    const bool known = b.photoId >= 0 && b.photoId < static_cast<int64_t>(photos.size());
    const double aspect = known ? photos[static_cast<size_t>(b.photoId)].Aspect : 0;
    const double shape = b.area.Aspect();
    // A photo of unknown proportions is not known to be cut at all.
    b.crop = aspect > 0 && shape > 0 ? album::CropShare(aspect, shape) : 0;
    // A crop below 0.005 counts as none, and the box then carries no shape of its own.
    b.shape = b.crop >= 0.005 ? shape : 0;
  }
}

core::Status fillSpace(session& sess, int64_t index, const std::vector<int64_t>& ids, std::optional<double> gap) {
  return spaceSelected(sess, index, ids, gap, false);
}

// Photos on the left and right pages are fitted separately. The space is the whole page, or the
// area around the group, depending on even and on what else lies there.
core::Status spaceSelected(session& sess, int64_t index, const std::vector<int64_t>& ids, std::optional<double> gap,
                           bool even) {
  const album::Spread& s = sess.design->spreads[index];
  if (s.kind == "cover") return core::fail(std::string(kCoverKeepsPhotos));
  if (ids.size() < 2) return core::fail("select two photos or more to fit them");
  const double fold = sess.design->spec.pageWidth;
  constexpr std::array<std::string_view, 3> kPages = {"left", "right", "both"};
  std::map<std::string_view, std::vector<album::PhotoBox>> groups;
  std::vector<album::PhotoBox> others;
  size_t grouped = 0;
  for (const auto& b : s.boxes) {
    if (holds(ids, b.photoId)) {
      groups[pageOfBox(b, fold)].push_back(b);
      ++grouped;
    } else {
      others.push_back(b);
    }
  }
  // An id without a box leaves the count short, and so does one box asked for twice.
  if (grouped != ids.size()) return core::fail("those photos aren't all on this spread");
  // One selected box across the fold joins both pages into a single group. Asking for "both" also
  // creates that group when it was missing, which is why empty groups are skipped below.
  if (!groups["both"].empty()) {
    std::vector<album::PhotoBox> all = groups["left"];
    all.insert(all.end(), groups["right"].begin(), groups["right"].end());
    all.insert(all.end(), groups["both"].begin(), groups["both"].end());
    groups.clear();
    groups["both"] = std::move(all);
  }
  const album::Spec spec = specFor(sess, index);
  // Written as a negated range so that a gap that is not a number is refused as well.
  if (gap && !(*gap >= 0 && *gap <= 3)) return core::fail(fmt::format("the gap must be between 0 and {} inches", 3));

  std::map<int64_t, album::Area> result;
  for (std::string_view page : kPages) {
    auto it = groups.find(page);
    if (it == groups.end() || it->second.empty()) continue;
    const auto& group = it->second;
    const bool pageAlone = std::none_of(others.begin(), others.end(), [&](const album::PhotoBox& o) {
      std::string_view p = pageOfBox(o, fold);
      return p == page || p == "both";
    });
    std::vector<album::PhotoBox> boxes;
    album::Area space;
    // The whole page is filled only when no unselected photo lies on it or crosses onto it.
    // Otherwise the group keeps its own area, and takeIn brings in unselected photos lying there,
    // which are then moved too.
    if (!even && page != "both" && pageAlone) {
      boxes = group;
      space = spread::PageAreaOf(spec, page);
    } else {
      std::tie(boxes, space) = takeIn(group, others);
    }
    // A gap given by the caller comes first. Even spacing otherwise keeps the gap the photos have
    // now, and a plain fill uses the spread's own.
    const double g = gap ? *gap : even ? gapNow(boxes, spec.gap) : spec.gap;
    for (const auto& b : splitInto(boxes, even, space, g)) result[b.photoId] = b.area;
  }
  // Every area is worked out before any box moves, so a gap too wide for the space changes nothing.
  if (std::any_of(result.begin(), result.end(), [](const auto& e) { return unusable(e.second); })) {
    return core::fail("those photos don't fit with that gap");
  }
  putAreas(sess, index, result);
  markCustom(sess, index);
  return {};
}

// A change that continues the last one only raises the edit count and ignores the label, so a run
// of small steps shares the one remembered at its start.
void rememberOrCount(session& sess, bool continuing, std::string_view label) {
  if (continuing) {
    ++sess.edits;
  } else {
    sess.remember(label);
  }
}

}  // namespace studio

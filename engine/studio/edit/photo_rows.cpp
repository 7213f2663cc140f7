// Moving a row (or a column) of photos to another row's place on the same page.
#include "studio/edit/photo_rows.h"

#include <algorithm>
#include <string_view>

#include "core/json_fields.h"
#include "covers/held.h"
#include "studio/edit/layout_choice.h"
#include "studio/edit/photo_copies.h"
#include "studio/edit/session.h"

namespace studio {

namespace {

// In inches. Boxes that merely touch, or overlap by rounding, stay in separate bands.
constexpr double kTolerance = 0.01;

struct extent {
  double start = 0;
  double end = 0;
};

// The box's reach along the axis the bands are stacked on: x for columns, y for rows.
extent extentOf(const album::PhotoBox& b, bool across) {
  return across ? extent{b.area.x, b.area.x + b.area.width} : extent{b.area.y, b.area.y + b.area.height};
}

// The band that holds the box; none when it is in no band.
std::optional<size_t> bandHolding(const std::vector<band>& bands, size_t box) {
  for (size_t i = 0; i < bands.size(); ++i) {
    if (std::find(bands[i].boxes.begin(), bands[i].boxes.end(), box) != bands[i].boxes.end()) return i;
  }
  return std::nullopt;
}

std::optional<size_t> firstBoxShowing(const album::List<album::PhotoBox>& boxes, int64_t photo) {
  for (size_t i = 0; i < boxes.size(); ++i) {
    if (boxes[i].photoId == photo) return i;
  }
  return std::nullopt;
}

}  // namespace

// Sorting by start lets one pass do the grouping, since a box can only overlap the band opened
// last.
std::vector<band> bandsOf(const std::vector<album::PhotoBox>& boxes, const std::vector<size_t>& indexes, bool across) {
  std::vector<size_t> order = indexes;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return extentOf(boxes[a], across).start < extentOf(boxes[b], across).start;
  });
  std::vector<band> bands;
  for (size_t i : order) {
    extent e = extentOf(boxes[i], across);
    // The band's end grows with its boxes, so overlap carries on from one to the next. Reaches 0
    // to 3, 2 to 4 and 4 to 6 give two bands: the second box stretches the first band to 4, and
    // the third starts there.
    if (!bands.empty() && e.start < bands.back().to - kTolerance) {
      bands.back().boxes.push_back(i);
      bands.back().to = std::max(bands.back().to, e.end);
    } else {
      bands.push_back(band{{i}, e.start, e.end});
    }
  }
  return bands;
}

// Needs at least one band and a valid moved index. The bands keep the old positions while the
// boxes are shifted.
void restack(std::vector<album::PhotoBox>& boxes, const std::vector<band>& bands, size_t moved, size_t target,
             bool across) {
  std::vector<size_t> order;
  for (size_t i = 0; i < bands.size(); ++i) {
    if (i != moved) order.push_back(i);
  }
  // With the moved band taken out first, inserting at target lands it on that place in either
  // direction: moving 0 to 2 among three gives 1, 2, 0.
  order.insert(order.begin() + static_cast<std::ptrdiff_t>(std::min(target, order.size())), moved);
  double start = bands.front().from;
  for (size_t p = 0; p < order.size(); ++p) {
    const band& b = bands[order[p]];
    const double shift = start - b.from;
    for (size_t i : b.boxes) (across ? boxes[i].area.x : boxes[i].area.y) += shift;
    start += b.to - b.from;
    // The gap belongs to the position, not to the band. Bands 0 to 2, 2.5 to 5.5 and 6.5 to 7.5
    // with the first moved last become 0 to 3, 3.5 to 4.5 and 5.5 to 7.5, so the total reach is
    // unchanged.
    if (p + 1 < order.size()) start += bands[p + 1].from - bands[p].to;
  }
}

std::optional<album::List<album::PhotoBox>> rowMoved(const session& sess, int64_t spread, int64_t moved,
                                                     int64_t onto) {
  if (!sess.validSpread(spread) || isCover(sess, spread)) return std::nullopt;
  const album::List<album::PhotoBox>& boxes = sess.design->spreads[static_cast<size_t>(spread)].boxes;
  auto from = firstBoxShowing(boxes, moved);
  auto to = firstBoxShowing(boxes, onto);
  if (!from || !to || *from == *to) return std::nullopt;
  const double W = specFor(sess, spread).pageWidth;
  const std::string_view page = pageOfBox(boxes[*from], W);
  if (page == "both" || pageOfBox(boxes[*to], W) != page) return std::nullopt;
  std::vector<size_t> onPage;
  for (size_t i = 0; i < boxes.size(); ++i) {
    const std::string_view p = pageOfBox(boxes[i], W);
    // One box across the fold rules out the move, even when it is neither of the two photos.
    if (p == "both") return std::nullopt;
    if (p == page) onPage.push_back(i);
  }
  // Rows are tried first; columns get their turn when the photos share a row or the moved one
  // isn't alone in its row.
  for (bool across : {false, true}) {
    std::vector<band> bands = bandsOf(boxes, onPage, across);
    auto a = bandHolding(bands, *from);
    auto b = bandHolding(bands, *to);
    // Only the moved photo must be alone in its band. The target band may hold several boxes,
    // which shift together.
    if (!a || !b || *a == *b || bands[*a].boxes.size() != 1) continue;
    album::List<album::PhotoBox> out = boxes;
    restack(out, bands, *a, *b, across);
    return out;
  }
  return std::nullopt;
}

// Nothing is stored unless rowMoved finds a complete new list, so a refusal leaves the spread
// alone.
core::Status moveRow(session& sess, int64_t spread, int64_t moved, int64_t onto) {
  auto boxes = rowMoved(sess, spread, moved, onto);
  if (!boxes) return core::fail(std::string(kRowsCannotMove));
  album::Spread& s = sess.design->spreads[static_cast<size_t>(spread)];
  s.boxes = std::move(*boxes);
  markCustom(sess, spread);
  covers::holdOn(sess.design->spreads[static_cast<size_t>(spread)]);
  return {};
}

}  // namespace studio

#pragma once
// Rows (and columns) of photos on one page: a photo that has a row to itself, dragged onto a
// photo of another row, takes that row's place; the rows between shift by one place, each keeps
// its height and the page keeps its gaps.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "album/album.h"
#include "core/error.h"

namespace studio {

// The refusal of a row move that cannot be made.
inline constexpr std::string_view kRowsCannotMove = "those photos aren't in rows that can move";

struct session;

// Boxes that stand side by side along one axis: a row when the axis runs down the page (y,
// height), a column when it runs across (x, width).
struct band {
  std::vector<size_t> boxes;  // indexes into the spread's box list
  double from = 0;            // where the band starts along the axis, in inches
  double to = 0;              // where it ends
};

// The bands of those boxes, in order along the axis (columns when `across`). Boxes whose extents
// overlap by more than 0.01 inch share a band.
std::vector<band> bandsOf(const std::vector<album::PhotoBox>& boxes, const std::vector<size_t>& indexes, bool across);

// Moves the band `moved` to the place of band `target`, the bands between shifting by one place
// through the gaps that stay where they were. Only the axis coordinate of the boxes changes.
void restack(std::vector<album::PhotoBox>& boxes, const std::vector<band>& bands, size_t moved, size_t target,
             bool across);

// The spread's boxes with the row (or column) of `moved` in the place of the one of `onto`;
// none when the two photos are not in rows that can move. Changes nothing.
std::optional<album::List<album::PhotoBox>> rowMoved(const session& sess, int64_t spread, int64_t moved, int64_t onto);

// rowMoved, stored: the spread becomes a hand arrangement.
core::Status moveRow(session& sess, int64_t spread, int64_t moved, int64_t onto);

}  // namespace studio

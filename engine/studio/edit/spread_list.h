#pragma once
// The album's spreads as one ordered list: adding, deleting and moving one spread or a run of them.
#include <cstdint>

#include "studio/edit/session.h"

namespace studio {

core::Status addSpread(session& sess, int64_t after);

core::Status deleteSpread(session& sess, int64_t index);

core::Status moveSpread(session& sess, int64_t from, int64_t to);

void afterSpreadsChanged(session& sess);

// Moving the spreads from first to last (positions counted from 0, the cover included) to
// stand before the spread now at `before`; the refusal's text when the move is not allowed.
core::Status canMoveSpreads(const session& sess, int64_t first, int64_t last, int64_t before);

void moveSpreads(session& sess, int64_t first, int64_t last, int64_t before);

}  // namespace studio

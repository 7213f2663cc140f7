#pragma once
// Earlier looks of one spread, found by the spread's key in the undo history's copies, and
// putting one of them back without undoing anything else.
#include <cstdint>
#include <optional>

#include "studio/edit/session.h"

namespace studio {

core::json::Value pastLooks(session& sess, int64_t spread);

// The spread as the earlier copy at `stepAt` holds it; none when that copy or spread is gone.
std::optional<album::Spread> lookAt(session& sess, int64_t spread, int64_t stepAt);

void putLook(session& sess, int64_t spread, const album::Spread& earlier);

}  // namespace studio

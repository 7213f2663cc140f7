#pragma once
// Words on a spread: adding and changing texts, each checked by the album's text rules.
#include <cstdint>
#include <vector>

#include "studio/edit/session.h"

namespace studio {

// Stores the checked box under the album's next text id and gives that id.
core::Result<int64_t> addText(session& sess, int64_t spread, album::TextBox box);

// Replaces the spread's text of the box's id, keeping the look it had before any change by hand.
core::Status updateText(session& sess, int64_t spread, album::TextBox box);

// All or none: on a refusal the spread's texts are as they were.
core::Status updateTexts(session& sess, int64_t spread, const std::vector<album::TextBox>& boxes);

}  // namespace studio

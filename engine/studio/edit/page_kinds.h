#pragma once
// Page kinds: an opening page uses only its right page, a closing page only its left; the cover
// comes and goes as a whole spread of its own.
#include <cstdint>
#include <string_view>

#include "studio/edit/session.h"

namespace studio {

// Empty, "opening" or "closing"; the spread is laid out again for the pages the kind uses.
core::Status setKind(session& sess, int64_t spread, std::string_view kind);

core::Status removeCover(session& sess);

// Appends a closing page with its "Thank you"; the page stays even when the words cannot.
core::Status addClosingPage(session& sess);

}  // namespace studio

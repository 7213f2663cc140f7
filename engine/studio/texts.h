#pragma once
// Text boxes: their defaults and limits.

#include <cstddef>

#include "album/album.h"
#include "core/error.h"

namespace studio {

// The most characters a text box holds: more than a 12 × 12 inch page shows even in 8-point type.
// Fitting the words to their box, which an album view does under the album lock, takes time in
// proportion to their length, so a longer text is refused rather than measured for seconds.
inline constexpr size_t kMostTextCharacters = 20000;

// Normalises a text box in place to the house's defaults and limits; the refusal when it cannot be
// stored (a colour that is not #RRGGBB, or more than kMostTextCharacters characters). Its area is left as it is: without the album's
// page size nothing says where the spread ends (the form below keeps it on the spread).
core::Status checkText(album::TextBox& t);
// The same, and the area kept on a spread of that album (at least half an inch each way).
core::Status checkText(album::TextBox& t, const album::Spec& spec);

}  // namespace studio

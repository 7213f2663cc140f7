#pragma once
// Text boxes: their defaults and limits.

#include "album/album.h"
#include "core/error.h"

namespace studio {

// Normalises a text box in place to the house's defaults and limits; the refusal when it cannot be
// stored (a colour that is not #RRGGBB, for one).
core::Status checkText(album::TextBox& t);

}  // namespace studio

#pragma once
// Text boxes: their defaults and limits.

#include "album/album.h"
#include "core/error.h"

namespace studio {

// Normalises a text box in place to the house's defaults and limits; the refusal when it cannot be
// stored (a colour that is not #RRGGBB, for one). Its area is left as it is: without the album's
// page size nothing says where the spread ends (the form below keeps it on the spread).
core::Status checkText(album::TextBox& t);
// The same, and the area kept on a spread of that album (at least half an inch each way).
core::Status checkText(album::TextBox& t, const album::Spec& spec);

}  // namespace studio

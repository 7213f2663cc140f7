#pragma once
// Rules of the document that every edit keeps: colours written "#RRGGBB", areas kept on the
// spread, a text box's defaults and limits, and the spec a spread's own spacing makes.
#include <string_view>

#include "album/album.h"
#include "core/error.h"

namespace album {

// A colour's channels, 0 to 1.
struct rgb {
  double r = 0, g = 0, b = 0;
};
// The channels of "#" and six hexadecimal digits (either case); false, with zeros, for any
// other text.
bool rgbOf(std::string_view colour, rgb& out);
// "#" and six hexadecimal digits, in either case.
bool validColour(std::string_view colour);

// The clamp that keeps an area the web interface sent for a photo box, a text box or a drawn
// frame on the spread, whatever the margins: the editor lets the user place things anywhere on the
// paper. At least 0.5 inch each way, at most the spread's width and the page's height, moved back
// onto the spread. Only the album's page size counts: a spread's own spacing plays no part.
Area keepInsideSpread(const Spec& spec, double x, double y, double width, double height);

// Normalises a text box in place to the house's defaults and limits; the refusal when it cannot be
// stored (a colour that is not #RRGGBB, for one). Its area is left as it is: without the album's
// page size nothing says where the spread ends (the form below keeps it on the spread).
core::Status checkText(TextBox& t);
// The same, and the area kept on a spread of that album (at least half an inch each way).
core::Status checkText(TextBox& t, const Spec& spec);

// The album's spec with the spread's own spacing laid over it.
Spec specOfSpread(const Spec& spec, const Spread& s);

}  // namespace album

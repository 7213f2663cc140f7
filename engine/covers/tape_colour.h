#pragma once
// Colour arithmetic for tape on paper: how light a colour looks, the HSL round trip, and the shade
// of a tape that keeps it visible on the paper under it. Colours are read by the album's rules.
#include <string>
#include <string_view>

#include "album/rules.h"

namespace covers {

// A tape with no colour of its own is drawn in this one.
inline constexpr std::string_view kDefaultTape = "#E2D3B2";

struct hsl {
  double h = 0;  // degrees, 0 up to 360
  double s = 0;  // 0 to 1
  double l = 0;  // 0 to 1
};

// CIE 1976 lightness L* of an sRGB colour: 0 for black, 100 for white.
double perceived(const album::rgb& c);

hsl toHSL(const album::rgb& c);
// "#" and six capital hexadecimal digits; each channel rounded half away from zero.
std::string fromHSL(const hsl& c);

// The quiet tape tone that goes with a colour of the photos: its hue, at most a little of its
// saturation, light. An unreadable colour gives the default tape.
std::string tapeTone(std::string_view colour);


// The tape colour, or a lighter or darker shade of it, that differs in perceived lightness by at
// least 10 from each paper when laid over it at the opacity. `paper` empty is white; `otherPaper`
// empty is none. An unreadable tape colour comes back unchanged.
std::string standsOut(const std::string& tape, std::string_view paper, std::string_view otherPaper, double opacity);

}  // namespace covers

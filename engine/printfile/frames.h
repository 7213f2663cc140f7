#pragma once
// Framing a placed photo: border, corners, mask, melt, fade and shadow, in output pixels.
#include <array>
#include <string>
#include <string_view>

#include "picture/picture.h"

namespace printfile {

struct framing {
  int border = 0;
  int corner = 0;
  picture::Colour16 colour;
  double shadow = 0;
  int dotsPerInch = 0;
  std::string mask;
  std::string melt;
  struct {
    bool left = false, top = false, right = false, bottom = false;
  } edges;
};

// An outline inside a width × height box of pixels, inset from the box's sides.
struct roundedShape {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width = 0, height = 0;
  int radius = 0;
  std::string shape;
  // Corners kept square: top-left, top-right, bottom-right, bottom-left.
  std::array<bool, 4> square{};

  // The columns [from, to) of row y worth looking at, and within them [solidFrom, solidTo) known
  // to be inside without testing.
  struct Span {
    int from = 0, to = 0, solidFrom = 0, solidTo = 0;
  };
  Span solidSpan(int y) const;
  bool inside(int x, int y) const;
};

// The outline as coverage: the opacity inside it, shaded by the melt.
struct scaledMask {
  roundedShape shape;
  double opacity = 1;
  std::string melt;
  picture::Alpha alpha() const;
};

// The band inside the outer outline and outside the inner one, at full coverage.
struct ringShape {
  roundedShape outer, inner;
  picture::Alpha alpha() const;
};

// The framing of a border colour, border width and corner radius in inches, and a shadow.
framing frameIn(std::string_view borderColour, int dpi, double border, double corner, double shadow);

// Draws the piece (the size of r) into the box rectangle r with its framing: the shadow, then the
// photo through its outline at 1 − fade (a plain copy when nothing shapes or fades it), then the
// border ring.
void placeFramed(const picture::RGBA& canvas, const picture::RGBA& piece, picture::Rect r, double fade,
                 const framing& f);

// Darkens the canvas under and around the box: a soft rectangle 5 % of an inch lower.
void drawShadow(const picture::RGBA& canvas, picture::Rect r, const framing& f);

}  // namespace printfile

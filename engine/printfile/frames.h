#pragma once
// Framing a placed photo: border, corners, mask, melt, fade and shadow, in output pixels.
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

// The framing of a border colour, border width and corner radius in inches, and a shadow.
framing frameIn(std::string_view borderColour, int dpi, double border, double corner, double shadow);

// Draws the piece into the box rectangle with its framing.
void placeFramed(const picture::RGBA& canvas, const picture::RGBA& piece, picture::Rect r, double fade,
                 const framing& f);

}  // namespace printfile

#include "printfile/frames.h"

#include <cmath>

#include "picture/draw.h"
#include "printfile/canvas.h"

namespace printfile {

framing frameIn(std::string_view borderColour, int dpi, double border, double corner, double shadow) {
  framing f;
  f.border = static_cast<int>(std::round(border * dpi));
  f.corner = static_cast<int>(std::round(corner * dpi));
  f.colour = colourOf(borderColour, kWhite);
  f.shadow = shadow;
  f.dotsPerInch = dpi;
  return f;
}

void placeFramed(const picture::RGBA& canvas, const picture::RGBA& piece, picture::Rect r, double, const framing&) {
  picture::draw(canvas, r, piece, piece.bounds.min(), picture::Op::over);
}

}  // namespace printfile

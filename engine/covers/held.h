#pragma once
// The drawn parts of loose prints: a card's white border, and the tape, pins, clips and corners
// that hold a print down. The album stores only each box's `card` flag and `holders`; the blocks
// and ornaments marked `held` are made from them, and made again whenever boxes may have moved.
#include <string_view>
#include <utility>

#include "album/album.h"

namespace covers {

// The print as laid before it is turned: a card print is its photo with a white border, wider
// at the bottom. The centre is the point the print turns about.
struct printOutline {
  album::Area area;
  double cx = 0;
  double cy = 0;
};

// Rebuilds the spread's held blocks and ornaments from its boxes: cards under every block,
// tapes over every block, pins, clips and corners over every ornament. Running it twice changes
// nothing more than running it once.
void holdOn(album::Spread& s);

printOutline printOf(const album::PhotoBox& box);

// Where a holder sits: along the print's top (or bottom) edge, turned with the print.
std::pair<double, double> holderPoint(const printOutline& print, double rotate, const album::Holder& h);

// (x, y) turned by degrees; with y pointing down the page a positive angle turns clockwise.
std::pair<double, double> turnBy(double x, double y, double degrees);

// Width over height of an ornament picture; 1 for a name without a picture.
double ornamentAspect(std::string_view name);

}  // namespace covers

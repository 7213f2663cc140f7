#pragma once
// The drawn parts of loose prints: a card's white border, and the tape, pins, clips and corners
// that hold a print down. The album stores only each box's `card` flag and `holders`; the blocks
// and ornaments marked `held` are made from them, and made again whenever boxes may have moved.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "album/album.h"

namespace studio {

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

// What holdOn last left on a spread with loose prints: everything it reads and writes there. On a
// spread that still shows exactly this, holdOn would give it again, so it need not run.
struct heldLook {
  album::List<album::PhotoBox> boxes;
  std::vector<album::Block> blocks;
  std::vector<album::Ornament> ornaments;
  std::string background;
  std::string rightPaper;
};

// holdOn on each spread, skipping those with loose prints that show what `seen` (one entry per
// spread, kept by the caller between runs) says holdOn last left there; `seen` follows.
void holdOnChanged(std::vector<std::optional<heldLook>>& seen, album::List<album::Spread>& spreads);

printOutline printOf(const album::PhotoBox& box);

// Where a holder sits: along the print's top (or bottom) edge, turned with the print.
std::pair<double, double> holderPoint(const printOutline& print, double rotate, const album::Holder& h);

// (x, y) turned by degrees; with y pointing down the page a positive angle turns clockwise.
std::pair<double, double> turnBy(double x, double y, double degrees);

// Width over height of an ornament picture; 1 until the ornament art is carried.
double ornamentAspect(std::string_view name);

}  // namespace studio

#pragma once
// Paper grain, patterns and ornaments on a spread.
#include <optional>
#include <string_view>
#include <vector>

#include "album/album.h"
#include "picture/draw.h"
#include "picture/picture.h"

namespace printfile {

void drawTexture(const picture::RGBA& canvas, const std::optional<album::Texture>& t, int dpi, double bleed,
                 double pageWidth);
void drawPattern(const picture::RGBA& canvas, const std::optional<album::Pattern>& p, int dpi, double bleed,
                 double pageWidth);
// Draws the ornaments whose `under` equals the flag.
void drawOrnaments(const picture::RGBA& canvas, const std::vector<album::Ornament>& ornaments, int dpi, bool under,
                   double bleed);

// One pattern tile, side × side, as coverage × opacity.
picture::Alpha patternTile(const album::PatternDesign& design, int side, double opacity);
// The share of tile pixel (x, y) that the shapes cover, from 4 × 4 samples.
double coverage(const std::vector<album::Shape>& shapes, int x, int y, int side);
// Whether the point (u, v), in tile fractions, lies in any of the shapes.
bool insideAny(const std::vector<album::Shape>& shapes, double u, double v);
// The even-odd test of one polygon.
bool insidePolygon(const album::Points& points, double u, double v);
// The pixel rectangle of "left", "right" or (any other page) the whole of r.
picture::Rect pageClip(picture::Rect r, std::string_view page, int dpi, double bleed, double pageWidth);

// The named grain's tile scaled to its size on paper at dpi (premultiplied), or an empty picture
// for a name that is not a grain. Blocks and the spread's paper both lay grain this way.
picture::RGBA grainTile(std::string_view name, int dpi, picture::Kernel kernel);
// Every channel of a premultiplied picture times alpha / 255 (whole parts): the picture as drawn
// through a uniform mask of that alpha.
void scaleAlpha(const picture::RGBA& p, int alpha);

// x / 255 rounded, for x up to 255 × 255.
inline int div255(int x) {
  x += 128;
  return (x + (x >> 8)) >> 8;
}
// a mod n, never negative.
inline int positiveMod(int a, int n) {
  int m = a % n;
  return m < 0 ? m + n : m;
}

}  // namespace printfile

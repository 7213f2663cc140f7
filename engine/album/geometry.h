#pragma once
// The geometry and colour rules behind the words of a spread's decorations: torn edges, tape
// ends, stamp notches, fades, foil, blend modes, melts, mask shapes, tilted photos and backdrops.
// Every renderer of a spread (print files, previews, shelf covers) draws through these, so they
// all paint the same pixels.
//
// The print renderer calls them once per pixel at print resolution, so none of them allocates,
// reads shared state or throws: the tables are fixed and every word is compared in place.
#include <array>
#include <string_view>
#include <utility>

#include "album/album.h"

namespace album {

// A point in a block's own, unturned frame: inches from the top-left corner of its area.
struct LocalPoint {
  double x = 0;
  double y = 0;

  bool operator==(const LocalPoint&) const = default;
};

// A colour with channels on 0 to 255 (not rounded: the renderer rounds when it writes pixels).
struct RGB {
  double r = 0;
  double g = 0;
  double b = 0;

  bool operator==(const RGB&) const = default;
};

// The spread point (px, py) in the block's own frame: its turn about its centre undone.
LocalPoint Local(const Block& block, double px, double py);
// The block's bounding rectangle on the spread after its turn.
Area Reach(const Block& block);
// Whether the block-local point (x, y) is part of the block's shape (tape ends, stamp notches,
// round or torn edges).
bool Inside(const Block& block, double x, double y);

// Depth in inches of a torn edge at spread position p: the near (top) or far (bottom) edge.
// Neighbouring torn blocks share one profile because p is a spread position.
double TornDepth(bool far, double p);
// Depth in inches of a ragged tape end at position p down the end: near (left) or far (right).
double TapeEndDepth(bool far, double p);
// Whether the box-local point (x, y) of a w × h box falls in one of its stamp notches.
bool InStampNotch(double x, double y, double w, double h);

// The block's opacity at local fractions (u, v).
double Shade(const Block& block, double u, double v);
// The gold of foil at fractions (u, v). Every foil name gives the same gold.
RGB FoilAt(std::string_view name, double u, double v);

// The block's colour at local fractions (u, v). `reader` turns a colour text into an RGB; the
// renderer passes its own reader, so no colour text is parsed here.
template <class Reader>
RGB ColourAt(const Block& block, double u, double v, Reader&& reader);

// One channel (0 to 255) of a source blended over a backdrop by a blend mode.
double Mixed(std::string_view mode, double source, double backdrop);
// The opacity of a melted photo's soft edge at fractions (u, v) of its box.
double MeltAt(std::string_view melt, double u, double v);
// Whether the box-local point (x, y) of a w × h box is inside the mask's shape.
bool InShape(std::string_view mask, double x, double y, double w, double h);
// Whether (x, y) is inside a w × h rectangle with elliptic corners. Corner order: top-left,
// top-right, bottom-right, bottom-left; horizontal radii are fractions of w, vertical of h.
bool inRoundedCorners(double x, double y, double w, double h, std::array<double, 4> hx,
                      std::array<double, 4> hy);

// Width and height factors by which the bounding box of a piece of this aspect, turned by the
// tilt in degrees, exceeds the piece.
std::pair<double, double> TiltOutline(double aspect, double tilt);
// The spread area that a backdrop on `page` covers, out to the bleed b on the outer sides.
Area BackdropArea(const Spec& spec, std::string_view page, double b);
// The blur radius in inches of a backdrop blur fraction.
double BlurRadius(double blur, const Spec& spec);

// ---------------------------------------------------------------------------------------------

namespace geometry_detail {
// The share t of the way from `colour` to `to`, by the block's fade.
double gradientShare(const Block& block, double u, double v);
}  // namespace geometry_detail

template <class Reader>
RGB ColourAt(const Block& block, double u, double v, Reader&& reader) {
  if (!block.foil.empty()) return FoilAt(block.foil, u, v);
  RGB c1 = reader(std::string_view(block.colour));
  if (block.to.empty()) return c1;
  RGB c2 = reader(std::string_view(block.to));
  double t = geometry_detail::gradientShare(block, u, v);
  return RGB{c1.r + (c2.r - c1.r) * t, c1.g + (c2.g - c1.g) * t, c1.b + (c2.b - c1.b) * t};
}

}  // namespace album

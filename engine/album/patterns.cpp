// The built-in pattern designs: tiles of circles and polygons in tile fractions.
#include "album/album.h"

namespace album {
namespace {

// A circle leaves the point list empty.
Shape circle(double x, double y, double r) { return Shape{x, y, r, {}}; }

// A polygon leaves centre and radius at 0 and carries its outline in the points, taken in the
// order given.
Shape polygon(std::vector<std::pair<double, double>> points) { return Shape{0, 0, 0, std::move(points)}; }

// Shapes that touch a tile edge continue in the next tile, so opposite edges have to agree. The
// stripe covers x from 0 to 0.5 over the full height, giving bands half a tile wide. The diagonal
// needs its two corner triangles to carry the band on: the main polygon meets the right edge from
// y 0.75 to 1, and the triangle at the left edge takes it up over the same range.
std::vector<PatternDesign> makeDesigns() {
  return {
      {"dots", "Dots", {circle(0.5, 0.5, 0.12)}},
      {"polka", "Polka", {circle(0.25, 0.25, 0.1), circle(0.75, 0.75, 0.1)}},
      {"big-dots", "Big dots", {circle(0.5, 0.5, 0.3)}},
      {"stripes", "Stripes", {polygon({{0, 0}, {0.5, 0}, {0.5, 1}, {0, 1}})}},
      {"pinstripe", "Pinstripe", {polygon({{0.45, 0}, {0.55, 0}, {0.55, 1}, {0.45, 1}})}},
      {"diagonal",
       "Diagonal",
       {polygon({{0, 0}, {0.25, 0}, {1, 0.75}, {1, 1}, {0.75, 1}, {0, 0.25}}),
        polygon({{0.75, 0}, {1, 0}, {1, 0.25}}),
        polygon({{0, 0.75}, {0.25, 1}, {0, 1}})}},
      {"grid",
       "Grid",
       {polygon({{0, 0}, {1, 0}, {1, 0.06}, {0, 0.06}}), polygon({{0, 0}, {0.06, 0}, {0.06, 1}, {0, 1}})}},
      {"checks",
       "Checks",
       {polygon({{0, 0}, {0.5, 0}, {0.5, 0.5}, {0, 0.5}}), polygon({{0.5, 0.5}, {1, 0.5}, {1, 1}, {0.5, 1}})}},
      {"diamonds", "Diamonds", {polygon({{0.5, 0.1}, {0.9, 0.5}, {0.5, 0.9}, {0.1, 0.5}})}},
      {"crosses",
       "Crosses",
       {polygon({{0.44, 0.3}, {0.56, 0.3}, {0.56, 0.7}, {0.44, 0.7}}),
        polygon({{0.3, 0.44}, {0.7, 0.44}, {0.7, 0.56}, {0.3, 0.56}})}},
      {"gingham",
       "Gingham",
       {polygon({{0, 0}, {0.5, 0}, {0.5, 1}, {0, 1}}), polygon({{0.5, 0}, {1, 0}, {1, 0.5}, {0.5, 0.5}})}},
      {"ruled", "Ruled", {polygon({{0, 0.94}, {1, 0.94}, {1, 1}, {0, 1}})}},
      {"chevron", "Chevron", {polygon({{0, 0.3}, {0.5, 0.05}, {1, 0.3}, {1, 0.55}, {0.5, 0.3}, {0, 0.55}})}},
      {"triangles", "Triangles", {polygon({{0.5, 0.15}, {0.85, 0.8}, {0.15, 0.8}})}},
      {"confetti",
       "Confetti",
       {circle(0.2, 0.25, 0.05), circle(0.7, 0.15, 0.035), circle(0.45, 0.6, 0.06), circle(0.85, 0.7, 0.04),
        circle(0.15, 0.85, 0.03)}},
      {"herringbone",
       "Herringbone",
       {polygon({{0, 0}, {0.12, 0}, {0.5, 0.38}, {0.5, 0.5}}), polygon({{0.5, 0.5}, {0.5, 0.38}, {0.88, 0}, {1, 0}}),
        polygon({{0, 0.5}, {0.12, 0.5}, {0.5, 0.88}, {0.5, 1}}),
        polygon({{0.5, 1}, {0.5, 0.88}, {0.88, 0.5}, {1, 0.5}})}},
      {"linen",
       "Linen",
       {polygon({{0, 0.1}, {1, 0.1}, {1, 0.14}, {0, 0.14}}), polygon({{0, 0.42}, {1, 0.42}, {1, 0.45}, {0, 0.45}}),
        polygon({{0, 0.71}, {1, 0.71}, {1, 0.76}, {0, 0.76}}), polygon({{0.2, 0}, {0.23, 0}, {0.23, 1}, {0.2, 1}}),
        polygon({{0.55, 0}, {0.59, 0}, {0.59, 1}, {0.55, 1}}),
        polygon({{0.83, 0}, {0.86, 0}, {0.86, 1}, {0.83, 1}})}},
  };
}

}  // namespace

const std::vector<PatternDesign>& PatternDesigns() {
  // Built on the first call and once only, even with several threads; callers may hold the
  // reference while the program runs, and the table's order is the order they see.
  static const std::vector<PatternDesign> designs = makeDesigns();
  return designs;
}

std::optional<PatternDesign> PatternDesignNamed(std::string_view name) {
  // A linear search where the first match wins, so a second design with the same name would never
  // be found. The result is a copy with its own shapes, and an unknown name gives nullopt.
  for (const PatternDesign& d : PatternDesigns()) {
    if (d.name == name) return d;
  }
  return std::nullopt;
}

}  // namespace album

// The family covers: rows, walls and grids of several photos.
// The records stand in the catalogue's order; a design whose drawing is not yet part of the
// program has no draw function, and designing with it is refused as an unknown cover.
#include "studio/edit/cover_groups.h"

namespace studio {

const std::vector<coverDesign>& familyDesigns() {
  static const std::vector<coverDesign> rows = {
      {.id = "rollcall", .name = "Roll call"},
      {.id = "home", .name = "Home", .grouped = true},
      {.id = "circles", .name = "Three circles", .grouped = true},
      {.id = "fourphotos", .name = "Four photos"},
      {.id = "triptych", .name = "Three in a row", .grouped = true},
      {.id = "wrap", .name = "Edge to edge"},
      {.id = "wall", .name = "Photo wall", .grouped = true},
      {.id = "clothesline", .name = "Washing line", .grouped = true},
      {.id = "steps", .name = "Heights"},
      {.id = "ninetiles", .name = "Nine tiles"},
      {.id = "crest", .name = "Crest", .deep = true, .grouped = true},
      {.id = "generations", .name = "Generations"},
      {.id = "streetsign", .name = "Street sign", .deep = true},
      {.id = "tree", .name = "Family tree", .grouped = true},
      {.id = "stripes", .name = "Stripes", .deep = true, .featured = true},
      {.id = "gazette", .name = "Front page"},
      {.id = "nested", .name = "Nested frames"},
      {.id = "cornerblock", .name = "Corner block"},
      {.id = "capsule", .name = "Capsule"},
      {.id = "scatter", .name = "Scatter"},
  };
  return rows;
}

}  // namespace studio

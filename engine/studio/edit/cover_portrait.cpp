// The portrait covers: one face, cut, echoed or set inside the name.
// The records stand in the catalogue's order; a design whose drawing is not yet part of the
// program has no draw function, and designing with it is refused as an unknown cover.
#include "studio/edit/cover_groups.h"

namespace studio {

const std::vector<coverDesign>& portraitDesigns() {
  static const std::vector<coverDesign> rows = {
      {.id = "slices", .name = "Slices"},
      {.id = "echo", .name = "Echo"},
      {.id = "column", .name = "Column", .featured = true},
      {.id = "coverstory", .name = "Cover story"},
      {.id = "photoname", .name = "Photo in the name", .featured = true},
      {.id = "ring", .name = "Ring of words", .grouped = true},
      {.id = "behind", .name = "Behind the name"},
      {.id = "fourcrops", .name = "Four crops"},
      {.id = "crossing", .name = "Crossing circle", .deep = true},
      {.id = "cornerwords", .name = "Corners"},
      {.id = "quiet", .name = "Quiet"},
      {.id = "halftone", .name = "Halftone", .deep = true},
      {.id = "offset", .name = "Offset"},
      {.id = "windowcut", .name = "Window cut", .deep = true},
      {.id = "vintageprint", .name = "Vintage print", .deep = true, .grouped = true},
      {.id = "initial", .name = "Big initial"},
      {.id = "tall", .name = "Tall letters"},
      {.id = "pixels", .name = "Pixels"},
      {.id = "glow", .name = "Golden hour"},
      {.id = "eyeline", .name = "Eye line"},
  };
  return rows;
}

}  // namespace studio

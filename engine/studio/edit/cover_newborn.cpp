// The newborn covers: soft shapes, small words and the first weeks.
// The records stand in the catalogue's order; a design whose drawing is not yet part of the
// program has no draw function, and designing with it is refused as an unknown cover.
#include "studio/edit/cover_groups.h"

namespace studio {

const std::vector<coverDesign>& newbornDesigns() {
  static const std::vector<coverDesign> rows = {
      {.id = "birthcard", .name = "Birth card"},
      {.id = "crescent", .name = "Crescent moon", .deep = true},
      {.id = "little", .name = "Little"},
      {.id = "wave", .name = "Wave", .featured = true},
      {.id = "gallery", .name = "Gallery", .featured = true},
      {.id = "cloud", .name = "Cloud"},
      {.id = "stitched", .name = "Stitched"},
      {.id = "blocks", .name = "Baby blocks"},
      {.id = "firstyear", .name = "First year"},
      {.id = "softglow", .name = "Soft glow"},
      {.id = "gingham", .name = "Gingham"},
      {.id = "nametag", .name = "Name band"},
      {.id = "scallop", .name = "Scallop"},
      {.id = "lowercase", .name = "Lowercase"},
      {.id = "mobile", .name = "Mobile"},
      {.id = "envelope", .name = "Envelope"},
      {.id = "blob", .name = "Soft shape"},
      {.id = "layered", .name = "Layered prints"},
      {.id = "weeks", .name = "Week by week"},
  };
  return rows;
}

}  // namespace studio

// The everyday covers: quiet designs that suit any album.
// The records stand in the catalogue's order; a design whose drawing is not yet part of the
// program has no draw function, and designing with it is refused as an unknown cover.
#include "studio/edit/cover_groups.h"

namespace studio {

const std::vector<coverDesign>& properDesigns() {
  static const std::vector<coverDesign> rows = {
      {.id = "fullphoto", .name = "Full photo", .deep = true, .featured = true},
      {.id = "wraparound", .name = "Wrap-around", .featured = true},
      {.id = "linedframe", .name = "Fine frame", .grouped = true, .featured = true},
      {.id = "archway", .name = "Arch", .grouped = true, .featured = true},
      {.id = "ruledtitle", .name = "Title between lines", .deep = true, .featured = true},
  };
  return rows;
}

}  // namespace studio

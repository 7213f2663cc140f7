// The birthday covers: big ages, confetti, candles and gold.
// The records stand in the catalogue's order; a design whose drawing is not yet part of the
// program has no draw function, and designing with it is refused as an unknown cover.
#include "studio/edit/cover_groups.h"

namespace studio {

const std::vector<coverDesign>& birthdayDesigns() {
  static const std::vector<coverDesign> rows = {
      {.id = "bignumber", .name = "The big number", .featured = true},
      {.id = "confetti", .name = "Confetti", .grouped = true},
      {.id = "seal", .name = "The seal"},
      {.id = "thennow", .name = "Then and now"},
      {.id = "diagonal", .name = "Diagonal", .featured = true},
      {.id = "signature", .name = "Signature", .featured = true},
      {.id = "between", .name = "Between the lines", .featured = true},
      {.id = "poster", .name = "Poster"},
      {.id = "balloon", .name = "Balloon"},
      {.id = "neon", .name = "Neon sign", .deep = true, .grouped = true, .featured = true},
      {.id = "bunting", .name = "Bunting"},
      {.id = "outline", .name = "Outline age"},
      {.id = "gilded", .name = "Gilded", .deep = true},
      {.id = "ticket", .name = "Ticket"},
      {.id = "candy", .name = "Candy stripes", .featured = true},
      {.id = "splitname", .name = "Split name"},
      {.id = "sunburst", .name = "Sunburst"},
      {.id = "goldscript", .name = "Gold script", .deep = true},
  };
  return rows;
}

}  // namespace studio

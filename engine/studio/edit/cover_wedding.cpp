// The wedding covers: the couple's names, initials and two photos side by side.
// The records stand in the catalogue's order; a design whose drawing is not yet part of the
// program has no draw function, and designing with it is refused as an unknown cover.
#include "studio/edit/cover_groups.h"

namespace studio {

const std::vector<coverDesign>& weddingDesigns() {
  static const std::vector<coverDesign> rows = {
      {.id = "ampersand", .name = "The ampersand"},
      {.id = "cameo", .name = "Cameo"},
      {.id = "apart", .name = "Either side", .featured = true},
      {.id = "monogram", .name = "Monogram", .grouped = true, .featured = true},
      {.id = "fade", .name = "Into the dark", .deep = true},
      {.id = "two", .name = "Two photos", .featured = true},
      {.id = "arch", .name = "Arch", .grouped = true},
      {.id = "twoinitials", .name = "Two initials", .featured = true},
      {.id = "panes", .name = "Window panes"},
      {.id = "headline", .name = "Headline", .featured = true},
      {.id = "mirror", .name = "Mirror"},
      {.id = "frosted", .name = "Frosted"},
      {.id = "gate", .name = "Gate"},
      {.id = "stacknames", .name = "Names apart"},
      {.id = "monochrome", .name = "Colour on black and white", .deep = true},
      {.id = "offsetframes", .name = "Offset frames", .grouped = true},
  };
  return rows;
}

}  // namespace studio

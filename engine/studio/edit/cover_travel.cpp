// The travel covers: stamps, tickets, horizons and routes.
// The records stand in the catalogue's order; a design whose drawing is not yet part of the
// program has no draw function, and designing with it is refused as an unknown cover.
#include "studio/edit/cover_groups.h"

namespace studio {

const std::vector<coverDesign>& travelDesigns() {
  static const std::vector<coverDesign> rows = {
      {.id = "passport", .name = "Passport stamp"},
      {.id = "horizon", .name = "Horizon"},
      {.id = "panorama", .name = "Panorama band"},
      {.id = "tornphoto", .name = "Torn photo", .deep = true},
      {.id = "boarding", .name = "Boarding pass"},
      {.id = "postcardphoto", .name = "Postcard"},
      {.id = "luggage", .name = "Luggage tag"},
      {.id = "compass", .name = "Compass"},
      {.id = "windowseat", .name = "Window seat"},
      {.id = "route", .name = "The route"},
      {.id = "pile", .name = "Pile of prints"},
      {.id = "travelposter", .name = "Travel poster", .deep = true, .featured = true},
      {.id = "coords", .name = "Coordinates"},
      {.id = "sunset", .name = "Setting sun", .deep = true},
      {.id = "triwide", .name = "Three panels"},
      {.id = "globe", .name = "Globe"},
      {.id = "destinations", .name = "Destinations"},
  };
  return rows;
}

}  // namespace studio

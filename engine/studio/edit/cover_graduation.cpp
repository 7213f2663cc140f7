// The graduation covers: certificates, pennants, boards and medals.
// The records stand in the catalogue's order; a design whose drawing is not yet part of the
// program has no draw function, and designing with it is refused as an unknown cover.
#include "studio/edit/cover_groups.h"
#include "studio/edit/cover_kit.h"

namespace studio {

std::string cover::yearOr() const {
  std::string y = year();
  return y.empty() ? number() : y;
}

std::string cover::shortYearOr() const {
  const std::string y = shortYear();
  // Digits found in the names stand as written: they need not be a year.
  return y.empty() ? number() : "\xE2\x80\x99" + y;
}

const std::vector<coverDesign>& graduationDesigns() {
  static const std::vector<coverDesign> rows = {
      {.id = "diploma", .name = "Diploma"},
      {.id = "tiles", .name = "Tiles", .deep = true},
      {.id = "spotlight", .name = "Spotlight", .deep = true},
      {.id = "timeline", .name = "Timeline"},
      {.id = "bigtitle", .name = "Big title"},
      {.id = "mortarboard", .name = "Mortarboard", .grouped = true},
      {.id = "jersey", .name = "Jersey", .deep = true},
      {.id = "pennant", .name = "Pennant"},
      {.id = "notebook", .name = "Notebook", .grouped = true},
      {.id = "honours", .name = "Honours", .deep = true},
      {.id = "rosette", .name = "Rosette"},
      {.id = "chalkboard", .name = "Chalkboard", .deep = true},
      {.id = "bookshelf", .name = "Bookshelf"},
      {.id = "blueprint", .name = "Blueprint", .deep = true},
      {.id = "tassel", .name = "Tassel", .deep = true},
      {.id = "yearbook", .name = "Yearbook"},
      {.id = "goldbar", .name = "Gold bar", .deep = true},
      {.id = "badges", .name = "Three badges", .grouped = true},
      {.id = "recordcard", .name = "Record card"},
  };
  return rows;
}

}  // namespace studio

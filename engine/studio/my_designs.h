#pragma once
// The photographer's own saved layouts: frame arrangements kept in my-designs.json in the data
// folder, shared by every album, and the order in which they are offered for a spread.
#include <cstdint>
#include <string>
#include <vector>

#include "album/album.h"
#include "core/json_fields.h"
#include "core/timeval.h"

namespace studio {

// One saved layout. Its frames are fractions of the spread (x and width of the spread's width,
// twice the page width; y and height of the page height), so it fits any album size.
#define STUDIO_MY_DESIGN_FIELDS(F)          \
  F(std::string, id, kept)                  \
  F(std::string, name, kept)                \
  F(std::vector<album::Area>, frames, kept) \
  F(core::Time, savedAt, kept)
struct myDesign {
  TV_DECLARE_FIELDS(STUDIO_MY_DESIGN_FIELDS)

  bool operator==(const myDesign&) const = default;
};
TV_WALK_FIELDS(myDesign, STUDIO_MY_DESIGN_FIELDS)

// The layouts with exactly `count` frames first, then the rest; newest first within each group,
// ties in their file order. A count of 0 simply lists them newest first.
std::vector<myDesign> designsFor(std::vector<myDesign> list, int64_t count);

// What my-designs.json holds: the records read before the first fault, and whether there was
// one (a file that exists but does not read as a list of layouts).
struct designsRead {
  std::vector<myDesign> list;
  bool damaged = false;
  std::string fault;  // why, when damaged
};
designsRead readDesignsFile(const std::string& path);

// The path of my-designs.json in a data folder.
std::string designsPath(const std::string& data);

}  // namespace studio

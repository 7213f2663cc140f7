#pragma once
// The photographer's own saved layouts: frame arrangements kept in my-designs.json in the data
// folder, shared by every album, and the order in which they are offered for a spread.
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "album/album.h"
#include "core/error.h"
#include "core/json_fields.h"
#include "core/timeval.h"

namespace studio {

struct session;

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

// Which file a path named when it was read or written, and its size and time: a change made by
// anyone else gives another stamp.
struct designsStamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  int64_t changedNs = 0;

  bool operator==(const designsStamp&) const = default;
};
// None when nothing can be found at the path.
std::optional<designsStamp> stampOf(const std::string& path);

// The file as last read or written, kept so that a list of a thousand layouts is not read again
// for every request.
struct designsKnown {
  designsStamp stamp;
  designsRead read;
};

// The path of my-designs.json in a data folder.
std::string designsPath(const std::string& data);

// The spread's empty drawn frames, then its boxes' areas, as fractions of the spread. The caller
// holds the album lock.
core::Result<std::vector<album::Area>> framesOf(const session& sess, int64_t index);

}  // namespace studio

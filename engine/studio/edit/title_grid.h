#pragma once
// Title grids: one page of a full spread cut into equal cells from edge to edge, every cell but
// one holding a photo and the last a coloured tile with the couple's names running upwards; the
// other page holds the other photos, or a second grid whose tile carries the album's date.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "album/album.h"
#include "photo/record.h"
#include "spread/option.h"
#include "studio/edit/layout_tiles.h"

namespace studio {

struct layoutEngine;

// What a title grid reads beyond the photos: the cover's names and date words and the session's
// layout seed, which lays the other page.
struct titleWords {
  std::string names;
  std::string date;
  int64_t seed = 0;

  bool operator==(const titleWords&) const = default;
};

// The options of every title grid that fits the photos of a full spread: "titlegrid",
// "titlegrid-right" and "titlegrid-two", in that order.
std::vector<spread::Option> titleGrids(const album::Spec& spec, const std::vector<photo::Photo>& photos,
                                       const std::vector<int64_t>& ids, const titleWords& words,
                                       const layoutEngine& engine);
// The variant laid for the photos in this order, in the first shape that fits; false when none.
std::pair<spread::Option, bool> titleGridOf(const album::Spec& spec, const std::vector<photo::Photo>& photos,
                                            const std::vector<int64_t>& ids, std::string_view id,
                                            const titleWords& words, const layoutEngine& engine);
std::pair<spread::Option, bool> titleGridIn(const album::Spec& spec, const std::vector<photo::Photo>& photos,
                                            std::string_view id, const std::vector<int64_t>& ids,
                                            const gridShape& shape, const titleWords& words,
                                            const layoutEngine& engine);

struct gridPick {
  std::vector<int64_t> picked;  // in their given order
  std::vector<int64_t> others;  // in their given order
  bool ok = false;
};
// The n photos best suited to cells of that aspect: closest in shape first, the better photo first
// among shapes within 0.01 of each other.
gridPick gridPicks(const std::vector<photo::Photo>& photos, const std::vector<int64_t>& ids, size_t n,
                   double cellAspect);
// Whether the photo may fill a cell of that aspect: close enough in shape, its faces inside what
// the cell shows, and a tall photo's small face not cut off.
bool holdsInGrid(double cellAspect, const photo::Photo& photo);
// One box per id in the cells row by row, skipping the title cell; the page starts at x0.
std::vector<album::PhotoBox> gridBoxes(const album::Spec& spec, const std::vector<photo::Photo>& photos, double x0,
                                       const std::vector<int64_t>& ids, const gridShape& shape);
// The other photos on the page starting at x0: one suitable photo fills it, more take the
// engine's first arrangement for that page; none when the engine has none.
std::vector<album::PhotoBox> otherPage(const album::Spec& spec, const std::vector<photo::Photo>& photos, double x0,
                                       const std::vector<int64_t>& ids, int64_t seed, const layoutEngine& engine);
// The names in capitals, turned to run up the cell.
album::TextBox namesUp(std::string_view names, const album::Area& cell);
// The date across the cell.
album::TextBox dateWords(std::string_view date, const album::Area& cell);
// A deeper shade of the colour for a title tile; "#2B2C2F" for an unreadable colour.
std::string deepened(std::string_view colour);

}  // namespace studio

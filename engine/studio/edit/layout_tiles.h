#pragma once
// The tiles of a title-grid layout: the coloured cells (blocks marked `layout`) that carry a
// title grid's words. They belong to the arrangement, so they leave with it, and an album read
// from disk gets them marked again.
#include <cstdint>
#include <string_view>
#include <vector>

#include "album/album.h"

namespace studio {

// A grid of equal cells filling one page edge to edge; the title sits in cell `title`, cells
// counted row by row from the top left.
struct gridShape {
  int64_t rows = 0;
  int64_t columns = 0;
  int64_t title = 0;

  // The k-th cell of the grid on a page starting at x = offset.
  album::Area cell(int64_t k, double offset, double pageWidth, double pageHeight) const;
};

// The title-grid shapes, in the order they are tried.
const std::vector<gridShape>& gridShapes();

bool isTitleGrid(std::string_view design);
bool hasTiles(const std::vector<album::Block>& blocks);

// Removes the tiles of one page ("left", else the right page), from the blocks and the made
// look, with the design words on them; a title grid left without tiles stops being one.
void dropTiles(album::Spread& s, std::string_view page, double pageWidth);

// Run on every album read from disk: a block exactly filling a grid cell is a tile on a title
// grid where no photo covers it, and is removed, with the design words on it, everywhere else.
// The cover is never touched.
void markTiles(album::Album& a);

// The area is one cell of a title-grid shape on either page, to 0.01 inch.
bool isGridCell(const album::Spec& spec, double x, double y, double width, double height);

// The texts without the design words whose centre lies on one of the areas, edges included.
std::vector<album::TextBox> withoutWordsOn(const std::vector<album::TextBox>& texts,
                                           const std::vector<album::Area>& areas);

}  // namespace studio

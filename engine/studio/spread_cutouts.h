#pragma once
// One piece of a spread drawn alone on a clear ground, as the print draws it, for the editor's
// canvas: the looks a browser cannot draw exactly (mask shapes and melts of photos, torn, taped
// and stamped blocks, styled words, drawings in their colour) come from here.
#include <cstdint>
#include <optional>
#include <string_view>

#include "album/album.h"
#include "core/error.h"
#include "picture/picture.h"
#include "printfile/photo_cuts.h"
#include "studio/router.h"

namespace studio {

class Studio;

// GET /api/spreads/{index}/pieces/{kind}/{n}?x=&y=&width=&height=&dpi=: the piece as PNG. POSTed
// with a spread as its body (a design's preview of that spread), the piece is the sent spread's,
// drawn with the open album's size, style and photos.
void addPieceRoutes(Studio& s, Router& routes);

// What a piece may be: a photo box, a text box, a block or an ornament, by its place in its list.
enum class PieceKind { box, text, block, ornament };
std::optional<PieceKind> pieceKindNamed(std::string_view name);

// Draws piece n of that kind of the spread onto a clear canvas covering `place` (spread inches)
// at dpi dots per inch, without bleed: a photo at the spread's edge is cut as the print cuts it,
// for the bleed it grows into, and kept within the trim. Photo and text boxes are drawn unturned:
// the page turns them; blocks and ornaments as they lie. A piece that is not there gives an empty
// picture.
core::Result<picture::RGBA> drawPiece(const album::Album& a, const album::Spread& s, PieceKind kind, int64_t n,
                                      const album::Area& place, int dpi, const printfile::Loader& load);

}  // namespace studio

#pragma once
// Paper blocks and the blurred photo backdrop behind a page.
#include <vector>

#include "album/album.h"
#include "core/error.h"
#include "picture/picture.h"
#include "printfile/photo_cuts.h"

namespace printfile {

core::Status drawBackdrop(const picture::RGBA& canvas, int dpi, const Loader& load, bool keepColours, double bleed,
                          const album::Album& a, const album::Spread& s);

// Draws the blocks whose `over` equals the flag.
void drawBlocks(const picture::RGBA& canvas, const std::vector<album::Block>& blocks, int dpi, bool over, double bleed);

}  // namespace printfile

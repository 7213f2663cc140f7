#pragma once
// Paper blocks and the blurred photo backdrop behind a page.
#include <string_view>
#include <vector>

#include "album/album.h"
#include "album/geometry.h"
#include "core/error.h"
#include "picture/picture.h"
#include "printfile/photo_cuts.h"

namespace printfile {

core::Status drawBackdrop(const picture::RGBA& canvas, int dpi, const Loader& load, bool keepColours, double bleed,
                          const album::Album& a, const album::Spread& s);

// Draws the blocks whose `over` equals the flag.
void drawBlocks(const picture::RGBA& canvas, const std::vector<album::Block>& blocks, int dpi, bool over, double bleed);

// Darkens the canvas under one block's drop shadow.
void drawBlockShadow(const picture::RGBA& canvas, int dpi, double bleed, const album::Block& block);

// Paints a block with a gradient, foil or blend mode through its coverage mask (bounds: the clipped
// box), relative to the block's unclipped pixel box. A blend mode mixes with the picture beneath
// and leaves the pixels it touches opaque; without one the block is drawn over what is there.
void paintBlock(const picture::RGBA& canvas, const picture::Alpha& mask, picture::Rect clip, const album::Block& block,
                picture::Rect box);

// A colour text's red, green and blue on 0..255, white when unreadable.
album::RGB hexRGB(std::string_view colour);

}  // namespace printfile

#pragma once
// Turned and straightened photos, and output sharpening.
#include "album/album.h"
#include "core/error.h"
#include "picture/picture.h"
#include "printfile/frames.h"
#include "printfile/photo_cuts.h"

namespace printfile {

// The piece of a box with a straightening tilt.
core::Result<picture::RGBA> straightenedPiece(picture::Rect box, const Loader& load, bool keepColours,
                                              const photo::Photo& photo, const album::PhotoBox& pb);

// Draws a turned, framed photo and its shadow.
void placeTurned(const picture::RGBA& canvas, const picture::RGBA& piece, picture::Rect r, double fade, double rotate,
                 const framing& f);

// The picture sharpened for output; the picture itself at amount 0 or less.
picture::RGBA sharpened(const picture::RGBA& p, int dpi, double amount);

}  // namespace printfile

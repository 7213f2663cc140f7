#pragma once
// Turned and straightened photos, and output sharpening.
#include "album/album.h"
#include "core/error.h"
#include "picture/draw.h"
#include "picture/picture.h"
#include "printfile/frames.h"
#include "printfile/photo_cuts.h"

namespace printfile {

// The matrix that turns a source rectangle (minimum corner at 0, 0) by `degrees` about its centre
// and puts that centre on the centre of `target`. Photos, texts and ornaments all turn this way.
picture::Affine turnAbout(picture::Rect source, picture::Rect target, double degrees);
// The picture's alpha times `factor`, whole parts, as an 8-bit alpha picture of the same bounds.
picture::Alpha alphaOf(const picture::RGBA& p, double factor);
// Blurs an alpha picture in place, rows then columns, with running sums; ends repeat. A radius
// below 1 changes nothing.
void boxBlur(const picture::Alpha& a, int radius);

// The piece of a box with a straightening tilt.
core::Result<picture::RGBA> straightenedPiece(picture::Rect box, const Loader& load, bool keepColours,
                                              const photo::Photo& photo, const album::PhotoBox& pb);

// Draws a turned, framed photo and its shadow.
void placeTurned(const picture::RGBA& canvas, const picture::RGBA& piece, picture::Rect r, double fade, double rotate,
                 const framing& f);

// The picture sharpened for output; the picture itself at amount 0 or less.
picture::RGBA sharpened(const picture::RGBA& p, int dpi, double amount);

}  // namespace printfile

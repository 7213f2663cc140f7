#pragma once
// Turned and straightened photos, and output sharpening.
#include <cstddef>
#include <cstdint>
#include <vector>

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
// Replaces the n values `step` bytes apart from `line` on by their moving average over 2r + 1
// values, the end values repeating beyond the line. `scratch` holds at least n values.
void blurLine(uint8_t* line, ptrdiff_t step, int n, int r, std::vector<int>& scratch);

// The whole-pixel rectangle covering the four corners of r (at 0, 0) mapped by m.
picture::Rect turnedBounds(picture::Rect r, const picture::Affine& m);

// The size of the level piece a tilted box is cut from: large enough that the turned box stays
// inside it, with a pixel to spare on every side.
picture::Rect straightenedSize(picture::Rect box, double tilt);
// The piece of a box with a straightening tilt: a larger piece of the level box, turned and cut
// back to the box's size.
core::Result<picture::RGBA> straightenedPiece(picture::Rect box, const Loader& load, bool keepColours,
                                              const photo::Photo& photo, const album::PhotoBox& pb);
// A w × h picture cut from the middle of p turned by `degrees`, sampled bilinearly.
picture::RGBA turnAndCut(const picture::Picture& p, int w, int h, double degrees);
// The bilinear sample of p at the real point (x, y), clamped to the picture: R, G, B, A.
std::array<uint8_t, 4> blended(const picture::RGBA& p, double x, double y);
// The picture as RGBA: itself when it is one, else a copy with the same bounds.
picture::RGBA asRGBA(const picture::Picture& p);

// Draws a turned, framed photo and its shadow: the piece is framed on a scratch canvas of the
// box's size and drawn turned by `rotate` degrees about the box's centre.
void placeTurned(const picture::RGBA& canvas, const picture::RGBA& piece, picture::Rect r, double fade, double rotate,
                 const framing& f);
// The soft shadow of a scratch canvas drawn through m, 5 % of an inch lower.
void drawTurnedShadow(const picture::RGBA& canvas, const picture::RGBA& scratch, const picture::Affine& m,
                      const framing& f);

// The picture sharpened for output; the picture itself at amount 0 or less.
picture::RGBA sharpened(const picture::RGBA& p, int dpi, double amount);
// A copy of p at (0, 0) with R, G and B each box-blurred twice along rows and columns.
picture::RGBA blurredCopy(const picture::RGBA& p, int radius);

}  // namespace printfile

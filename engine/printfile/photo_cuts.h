#pragma once
// Photo pieces: a box's photo cut to its crop, scaled to the box's exact size in output pixels,
// upright and in sRGB. libvips is offered the work first; the program's own decoder and
// resampler do it otherwise, with the same crop and size.
#include <functional>

#include "album/album.h"
#include "core/error.h"
#include "photo/record.h"
#include "picture/picture.h"

namespace printfile {

// A photo's pixels as stored, and the clockwise turn (0, 90, 180, 270) that stands them upright.
struct Loaded {
  picture::Picture pixels;
  int turn = 0;
};

// How a render obtains photo pixels.
using Loader = std::function<core::Result<Loaded>(const photo::Photo&)>;

// The piece of one box: exactly box's width × height, upright, origin (0, 0). Without a loader
// libvips is tried first and fromOriginal serves when it declines.
core::Result<picture::RGBA> photoPiece(picture::Rect box, const Loader& load, bool keepColours,
                                       const photo::Photo& photo, const album::PhotoBox& pb);

// The same piece made by libvips.
core::Result<picture::RGBA> vipsPiece(picture::Rect box, const photo::Photo& photo, const album::PhotoBox& pb);

// The photo's file decoded whole, with the photo's own turn.
core::Result<Loaded> fromOriginal(const photo::Photo& photo);

// The photo's file decoded for one box: a JPEG whose crop for the box is at least twice the
// box's size each way comes out of its DCT scaled down by the largest of 2, 4 or 8 that still
// leaves the crop at least the box's size, at a fraction of the whole decode's cost.
core::Result<Loaded> fromOriginalFor(const photo::Photo& photo, picture::Rect box, const album::PhotoBox& pb);

// That scaling for a stored picture of width × height: 8, 4, 2, or 1 for none.
int shrinkForBox(int width, int height, int turn, picture::Rect box, const album::PhotoBox& pb);

// The crop in upright pixels for a box of the given aspect, focus and zoom.
picture::Rect cropForBox(int width, int height, double aspect, double focusX, double focusY, double zoom);

// An upright crop translated into stored coordinates and clipped to the stored bounds.
picture::Rect storedArea(picture::Rect crop, int turn, picture::Rect stored);

// The piece's size before it is turned upright, at (0, 0).
picture::Rect storedSize(picture::Rect box, int turn);

// Converts the pixels to sRGB in place when the photo's file carries another profile.
void inStandard(const picture::RGBA& pixels, bool keepColours, const photo::Photo& photo);

// The box's area grown into the bleed on every side where it touches the spread's edge.
album::Area intoBleed(const album::Spec& spec, double bleed, const album::PhotoBox& pb);

// Which spread edges the area touches (left, top, right, bottom), within 0.01 inch.
struct Edges {
  bool left = false, top = false, right = false, bottom = false;
  friend bool operator==(const Edges&, const Edges&) = default;
};
Edges touching(const album::Spec& spec, const album::Area& a);

}  // namespace printfile

#include "printfile/turns.h"

namespace printfile {

core::Result<picture::RGBA> straightenedPiece(picture::Rect box, const Loader& load, bool keepColours,
                                              const photo::Photo& photo, const album::PhotoBox& pb) {
  album::PhotoBox level = pb;
  level.tilt = 0;
  return photoPiece(box, load, keepColours, photo, level);
}

void placeTurned(const picture::RGBA& canvas, const picture::RGBA& piece, picture::Rect r, double fade, double,
                 const framing& f) {
  placeFramed(canvas, piece, r, fade, f);
}

picture::RGBA sharpened(const picture::RGBA& p, int, double) { return p; }

}  // namespace printfile

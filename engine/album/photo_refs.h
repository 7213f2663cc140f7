#pragma once
// The one walk over the photo references of an album: every place where a spread names a photo by
// its id. Whatever renumbers, matches or checks photo ids goes through it, so no kind of reference
// is ever left behind.
#include <cstdint>
#include <functional>

#include "album/album.h"

namespace album {

// Where a spread names a photo by its id.
enum class PhotoRef {
  Box,             // a photo box
  Backdrop,        // the photo behind a page or the spread
  Words,           // letters filled with a photo
  MadeBackdrop,    // the backdrop of the look the spread was made with, kept to bring it back
  BackdropBefore,  // the backdrop kept from before a shared paper
};
// Whether the reference shows on the page; the others are kept to bring a look back.
bool Shown(PhotoRef ref);

// A photo reference seen by a walk: the visit may change the id, and gives false to let the
// reference go (the box leaves its spread, the others keeping their order; a backdrop or a photo
// fill is removed).
using PhotoRefVisit = std::function<bool(PhotoRef ref, int64_t& id)>;
// Every photo reference of the spread: its boxes in order, then its backdrop, its texts' photo
// fills, its made look's backdrop and the backdrop kept before a shared paper.
void WalkPhotoRefs(Spread& s, const PhotoRefVisit& visit);
void WalkPhotoRefs(const Spread& s, const std::function<void(PhotoRef ref, int64_t id)>& visit);
// Every photo reference of the album: first the boxes of every spread in spread order, then each
// spread's other references in spread order.
void WalkPhotoRefs(Album& a, const PhotoRefVisit& visit);

}  // namespace album

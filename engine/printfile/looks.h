#pragma once
// Photo looks: flips, tones and light steps of a box.
#include "album/album.h"
#include "picture/picture.h"

namespace printfile {

// The picture with the box's look; the picture itself when the box has none.
picture::RGBA applyLook(const picture::RGBA& p, const album::PhotoBox& pb);

}  // namespace printfile

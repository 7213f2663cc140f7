#pragma once
// Proof marks: photo numbers, spread tags and the overlay title.
#include <cstdint>
#include <map>
#include <string>

#include "album/album.h"
#include "picture/picture.h"

namespace printfile {

// The number of each photo id on proofs.
std::map<int64_t, int> photoNumbers(const album::Album& a);
void overlayTitle(const picture::RGBA& canvas, bool overlay, int dpi);
void spreadMark(const picture::RGBA& canvas, const std::string& name, int dpi);
void numberBadge(const picture::RGBA& canvas, int number, picture::Rect r, int dpi);

}  // namespace printfile

#pragma once
// Proof marks: photo numbers, spread tags and the overlay title.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "album/album.h"
#include "picture/picture.h"

namespace printfile {

// The number of each photo id on proofs, from 1, over every spread of the album in reading
// order: a photo met again keeps its first number.
std::map<int64_t, int> photoNumbers(const album::Album& a);
// The boxes as a reader meets them: left page first; on a page, a box more than a quarter inch
// higher first, else the one further left. Boxes that compare equal keep their order.
std::vector<album::PhotoBox> readingOrder(const std::vector<album::PhotoBox>& boxes, double pageWidth);
void overlayTitle(const picture::RGBA& canvas, bool overlay, int dpi);
void spreadMark(const picture::RGBA& canvas, const std::string& name, int dpi);
void numberBadge(const picture::RGBA& canvas, int number, picture::Rect r, int dpi);

}  // namespace printfile

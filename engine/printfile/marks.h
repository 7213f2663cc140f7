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
// The product word, faint, across the middle of the canvas; nothing when `overlay` is off.
void overlayTitle(const picture::RGBA& canvas, bool overlay, int dpi);
// The spread's name on a plate in the bottom-right corner; nothing for an empty name.
void spreadMark(const picture::RGBA& canvas, const std::string& name, int dpi);
// The photo's number on a plate at the top-left corner of its placed rectangle.
void numberBadge(const picture::RGBA& canvas, int number, picture::Rect r, int dpi);
// One tag: white text on a dark plate whose top-left corner is `at`, for letters of s pixels.
// Without a face nothing is drawn; the plate is clipped to the canvas.
void writeTag(const picture::RGBA& canvas, const std::string& text, picture::Point at, double s);

}  // namespace printfile

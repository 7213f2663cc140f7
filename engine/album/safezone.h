#pragma once

// Keeping faces and words clear of the band along the trimmed edges (and of the fold on a box
// that crosses it), where the lab's trimming and binding may eat into the picture.

#include <string_view>

#include "album/album.h"
#include "photo/record.h"

namespace album {

// The safe rectangle of a page word, as its left, top, right and bottom bounds in spread inches.
struct SafeBounds {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;
};
SafeBounds SafeArea(const Spec& spec, std::string_view page);

// How badly the box's faces fall outside the frame, the safe rectangle and (for "both") the fold
// band; 0 when they are clear.
double faceTrouble(const Spec& spec, std::string_view page, const PhotoBox& box, const photo::Photo& photo);

// Moves the box's crop focus to the least troubled position, preferring the one nearest to where
// it was.
void KeepFacesSafe(const Spec& spec, PhotoBox& box, std::string_view page, const photo::Photo& photo);

// The number of the box's faces that still cross the safe zone.
int FacesPastSafeZone(const Spec& spec, std::string_view page, const PhotoBox& box, const photo::Photo& photo);

// Moves a text box inside the safe zone on every axis on which it fits.
void KeepWordsSafe(const Spec& spec, TextBox& text, std::string_view page);

}  // namespace album

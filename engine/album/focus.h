#pragma once

// Where the window of a photo sits in its frame, so that faces (or, failing faces, the main
// subject) stay in view, and where a placed photo's faces land on the spread.

#include <utility>
#include <vector>

#include "album/album.h"
#include "photo/record.h"

namespace album {

// The fractions (v across, u down) of the upright photo of aspect p that a frame of aspect a
// shows at zoom z.
std::pair<double, double> cropWindow(double a, double p, double z);

// (focusX, focusY) for a frame of aspect a = width / height.
std::pair<double, double> FocusFor(double a, const photo::Photo& photo);

// Gives the box the default focus of its photo in its frame and clears its zoom.
void Focus(PhotoBox& box, const photo::Photo& photo);

// Where the photo's faces show inside the box, in spread inches (the unturned frame).
std::vector<Area> FaceAreas(const PhotoBox& box, const photo::Photo& photo);

// Whether a face, as the box shows it across its width, reaches within r of the vertical line x.
bool FaceNear(double x, double r, const PhotoBox& box, const photo::Photo& photo);

}  // namespace album

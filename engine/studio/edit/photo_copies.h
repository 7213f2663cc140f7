#pragma once
// Which photo id a new box gets, copies of a photo for showing it twice on one spread, linking
// boxes, swapping another photo into a box and the plain move of photos between spreads.
#include <cstdint>
#include <vector>

#include "studio/edit/session.h"

namespace studio {

// The id to put into a new box for the photo: itself, or a new copy when the spread already
// shows that picture.
int64_t placeable(session& sess, int64_t spread, int64_t photo);

// Appends a copy of the photo's original to the photo list; gives its id.
int64_t copyOf(session& sess, int64_t photo);

// The id to place for a photo number the user chose, or "there is no photo with that number".
core::Result<int64_t> canUse(session& sess, int64_t spread, int64_t photo);

// Moves photos from one spread onto another.
core::Status sendPhotos(session& sess, int64_t from, const std::vector<int64_t>& ids, int64_t to);

// The spread is the album's cover.
bool isCover(const session& sess, int64_t spread);

// The first box of the spread showing the photo; none when it is not there.
const album::PhotoBox* findBox(const session& sess, int64_t spread, int64_t photo);

// A box showing the same id as an earlier box of its spread gets a copy of the photo.
void keepCopiesApart(session& sess);

core::Status linkPhotos(session& sess, int64_t spread, const std::vector<int64_t>& ids);

void unlinkPhotos(session& sess, int64_t spread, const std::vector<int64_t>& ids);

core::Status replacePhoto(session& sess, int64_t spread, int64_t old, int64_t photo, bool keepFrame);

core::Status sendPhoto(session& sess, int64_t from, int64_t photo, int64_t to);

}  // namespace studio

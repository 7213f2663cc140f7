#pragma once
// Cutting a spread in two between two of its photos, and joining a spread with the next, along
// the story order of the photos. Both remember the arrangements they take apart, so that undoing
// a cut by a join (or a join by a cut) brings the photos back exactly as they stood.
#include <cstdint>
#include <string>
#include <vector>

#include "album/album.h"
#include "core/error.h"

namespace studio {

struct session;

// The photo ids, already ascending, as decimals joined with ",": {3, 10, 12} → "3,10,12".
std::string photoSetKey(const std::vector<int64_t>& ids);

// Keeps the spread's layout name and boxes under the key of its photos; a spread without boxes
// is not remembered.
void rememberLayout(session& sess, const album::Spread& spread);

// Puts the remembered arrangement of exactly these photos on the spread when there is one, else
// lays the spread out anew for them.
void placeRemembered(session& sess, int64_t spread, std::vector<int64_t> ids);

// Cuts the spread after the photo `after` (in photo-id order): the later photos go onto a new
// spread right after it, which takes only its paper colour.
core::Status splitSpread(session& sess, int64_t spread, int64_t after);

// Brings the next spread's photos and texts onto this spread and drops the next spread.
core::Status joinWithNext(session& sess, int64_t spread);

}  // namespace studio

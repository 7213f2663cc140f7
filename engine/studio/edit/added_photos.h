#pragma once
// An open album following its photos onto a renumbered shoot.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "album/album.h"
#include "photo/record.h"

namespace studio {

struct session;

// Every photo reference of the album renumbered in place: an id i becomes newID[i]; ids outside
// the list stay as they are.
void renumberSpreads(album::Album& a, const std::vector<int64_t>& newID);

// The album onto the grown shoot `shoot` (every ID its position) whose first `oldLength` photos
// were the shoot before: every box keeps showing the same file, copies follow their originals,
// photos that are no longer in the shoot stay after it.
album::Album renumbered(size_t oldLength, const std::vector<photo::Photo>& shoot, const album::Album& a);

// The shoot becomes the photos under the new key; the AI cache and the remembered layouts, which
// name photos by id, are dropped.
void takeNewNumbers(session& sess, std::vector<photo::Photo> photos, std::string key);

// Installs the grown shoot under the new key, renumbering the album and its history.
void useAddedPhotos(session& sess, std::vector<photo::Photo> shoot, std::string key);

}  // namespace studio

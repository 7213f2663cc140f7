#pragma once
// Reading a saved album back onto the shoot that is open now, whose photos may carry other ids,
// sit in other folders or be gone.
#include <string>
#include <string_view>
#include <vector>

#include "album/album.h"
#include "core/error.h"
#include "photo/record.h"

namespace studio {

// Reads a saved album file and puts its photos onto the shoot's. A file that cannot be read or
// decoded is an error; it never becomes an empty album.
core::Result<album::Album> loadSavedAlbum(const std::string& path, const std::vector<photo::Photo>& shoot);

// A new album whose boxes and backdrops name the shoot's photos, found by path and then by file
// name; a photo the shoot no longer has stays as a missing photo after the shoot's photos.
album::Album matchToShoot(const std::vector<photo::Photo>& shoot, const album::Album& a);

// The last element of a path in lower case: the name by which photos are matched.
std::string fileName(std::string_view path);
// The last element of a path, as the folder spells it.
std::string lastElement(const std::string& path);

// ---- the looks the system makes (the design table says which) ----
bool madeByTessavine(const album::Spread& sp);
void ownLayoutBorder(album::PhotoBox& b);
// Fills the made-look records that older versions did not write.
void rememberMadeLooks(album::Album& a);

}  // namespace studio

#pragma once
// The shelf picture: the front of an album's cover as the library shows it, rendered small from
// the album as last saved, once for each look of its cover, and kept in the data folder's shelf/
// folder under the album's id and that look.
#include <optional>
#include <string>

#include "album/album.h"
#include "projects/projects.h"

namespace studio {

// A key of everything that shows on the album's cover with that photo folder: 16 lower-case
// hexadecimal digits, empty when the first spread is not a cover.
std::string coverLookOf(const std::string& folder, const album::Album& a);

// The path of the album's shelf picture under the data folder, rendered first when its cover
// looks different from the picture kept; none when the saved album cannot be read, has no cover
// or cannot be rendered. Photos come from their 1600-pixel copies in the thumbnail cache under
// `cacheRoot`, each decoded no larger than its boxes need. Renders of one album take turns, so
// the picture one leaves is never removed by another finishing later.
std::optional<std::string> shelfCover(const std::string& data, const std::string& cacheRoot,
                                      const projects::Project& record);

}  // namespace studio

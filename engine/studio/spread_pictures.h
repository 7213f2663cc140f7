#pragma once
// Rendered pictures of spreads for the web interface, kept in the data folder's "preview" folder
// under a key made from everything that decides their look, and the warming of the photo copies
// they are painted from.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "album/album.h"
#include "core/error.h"
#include "photo/record.h"
#include "printfile/photo_cuts.h"
#include "studio/http.h"
#include "studio/router.h"

namespace studio {

class Studio;

// GET /api/spreads/{index}/picture.
void addPreviewRoutes(Studio& s, Router& routes);

// The name of a spread's picture: the short hash of [spec, style, spread, photo folder] as JSON.
std::string previewKey(const album::Album& a, int64_t index, const std::string& folder);

// At most this many spread pictures are drawn at once, however many are asked for: each holds a
// canvas and its photos, and the page may ask for every spread of a long album together.
inline constexpr int kPicturesAtOnce = 2;

// Renders the spread of the album copy at screen size into the target file, through a work
// folder of its own beside the target that is gone when this returns, whatever happened.
core::Status drawPreview(const Studio& s, int64_t index, const std::string& folder, const std::string& target,
                         const album::Album& copy);

// How many warming workers a computer with that many processors runs: half, at least one.
int warmingWorkers(int processors);

// The photo loader of screen renders (previews, proofs, the shelf picture): each photo from its
// 1600-pixel copy in the thumbnail cache under `cacheRoot` for the folder, made when missing,
// already upright.
printfile::Loader fromSpreadCopies(const std::string& cacheRoot, const std::string& folder);
// The pixels each photo must keep at least (width, height, upright), by photo id.
using neededSizes = std::map<int64_t, std::pair<int, int>>;
// The same copies for a small render: each decoded at the largest DCT scaling (a half, a quarter
// or an eighth) that still leaves it the size needed for its photo, which costs a fraction of the
// whole decode; a photo without a size is decoded whole.
printfile::Loader fromSpreadCopies(const std::string& cacheRoot, const std::string& folder, neededSizes needed);
// warmSpreadThumbs as on a computer with that many processors.
void warmSpreadThumbs(Studio& s, const std::set<int64_t>& ids, const std::vector<photo::Photo>& photos,
                      const std::string& folder, int processors);

}  // namespace studio

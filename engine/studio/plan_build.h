#pragma once
// Planning and building the whole album from the photographer's guidelines, the album-wide
// settings, and the first build of a new library album.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "album/album.h"
#include "guide/guide.h"
#include "photo/record.h"
#include "studio/edit/album_settings.h"
#include "studio/http.h"
#include "studio/router.h"

namespace studio {

class Studio;
struct session;

// POST /api/plan, POST /api/build, GET /api/album and POST /api/save; for now also
// POST /api/album/story, which belongs with the people routes.
void addPlanRoutes(Studio& s, Router& routes);
// POST /api/album/frames and /api/album/spacing.
void addTileRoutes(Studio& s, Router& routes);
// POST /api/album/rules.
void addPhotoEditRoutes(Studio& s, Router& routes);
// What opening a library album's shoot does with the album: its first build, then its guidelines.
// The caller holds the album lock.
void openAlbumSteps(Studio& s);

void handleStoryMode(Studio& s, Response& w, const Request& r);

// Makes the spread-size copies of the placed photos in the background and returns at once.
void warmSpreadThumbs(Studio& s, const std::set<int64_t>& ids, const std::vector<photo::Photo>& photos,
                      const std::string& folder);

// Makes the spread-size copies of the open album's placed photos in the background.
void warmPlacedPhotos(Studio& s);
// buildWith over the open session, then the placed photos' copies made in the background. The
// caller holds the album lock.
core::Status buildAndWarm(Studio& s, const guide::Guidelines& guidelines, std::string_view label = {});
// Parks a new library album's choices for its first build; a spread count of 0 or below parks
// nothing. Takes the album lock.
void planFirstBuild(Studio& s, const std::string& albumID, int64_t spreads, std::optional<album::PageSpacing> spacing,
                    const album::Style& style, std::optional<double> bleed, std::optional<album::PageRules> rules);

}  // namespace studio

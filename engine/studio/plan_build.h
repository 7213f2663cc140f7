#pragma once
// Planning and building the whole album from the photographer's guidelines, the album-wide
// settings, and the first build of a new library album.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "album/album.h"
#include "photo/record.h"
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

// Designs the spread with the named design. Fails while that design is not part of the program.
core::Status designSpreadWith(Studio& s, int64_t index, const std::string& design);

// ---- album-wide settings ----
// Refits every spread that is not edge to edge and hides part of a plain photo; whether anything
// changed. Nothing happens with even frames.
bool showWholePhotos(album::Album& a);
// Some plain, unzoomed box crops its photo by at least 0.5 % (or the spec's tidy + 0.2 %).
bool hidesPartOfAPhoto(const std::vector<album::PhotoBox>& boxes, const album::Album& a, const album::Spec& spec);
// The rules with every value below 0 made 0 (the rule is off).
album::PageRules noNegativeRules(album::PageRules r);
// The lab's page-rule warning for the album; empty when it keeps the rules.
std::string rulesProblem(const album::Album& a);

}  // namespace studio

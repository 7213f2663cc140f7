#pragma once
// The editor's hand tools for the photo boxes of one spread: moving, resizing, swapping,
// dropping, zooming, filling, layering and the look flags; frame shapes; docking one photo beside
// another; and the resets that take one part of a spread back to a known state. Every operation
// works on the open album, needs the album lock held, and refuses with a lower-case phrase that
// the routes answer with status 400. Checks come before changes: a refusal leaves the album as
// it was.
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "album/album.h"
#include "core/error.h"
#include "core/json_fields.h"
#include "photo/record.h"
#include "studio/edit/refusals.h"
#include "studio/edit/session.h"

namespace studio {

// One entry of a multiple move: a photo box by its photo id, or with a text id of 1 or more a
// text box, and its new area.
#define STUDIO_BOX_AREA_FIELDS(F) \
  F(int64_t, photoId, kept)        \
  F(int64_t, textId, omit)         \
  F(album::Area, area, kept)
struct boxArea {
  TV_DECLARE_FIELDS(STUDIO_BOX_AREA_FIELDS)

  bool operator==(const boxArea&) const = default;
};
TV_WALK_FIELDS(boxArea, STUDIO_BOX_AREA_FIELDS)

// The album's photo of a box; none for a number outside the photo list.
const photo::Photo* photoFor(const session& sess, int64_t id);
// The open album's spread at a valid index.
album::Spread& spreadAt(session& sess, int64_t index);
// The first box of the spread that shows the photo id; none when no box does.
album::PhotoBox* firstBoxOf(album::Spread& s, int64_t photo);
// The box's focus as faces or subject give it for the box's frame; unchanged without a photo.
void refocus(const session& sess, album::PhotoBox& box);
// The share of the box's photo that its frame cuts away.
double cropIn(const session& sess, const album::PhotoBox& box);
// The crop of the box's area, and its shape: the area's aspect once the area cuts half a percent
// of the photo or more, else 0 (the photo's own).
void cropAndShape(const session& sess, album::PhotoBox& box);

// ---- direct edits ----
core::Status setBoxArea(session& sess, int64_t spread, int64_t photo, double x, double y, double w, double h);
// Two photos of one spread change places; with keepFrame each is cut to the frame it arrives in
// and the spread keeps its layout, else the pages are refitted and the spread becomes "Custom".
core::Status swapPhotos(session& sess, int64_t spread, int64_t first, int64_t second, bool keepFrame);
core::Status swapAcross(session& sess, int64_t firstSpread, int64_t first, int64_t secondSpread, int64_t second,
                        bool keepFrame);
// Drops a photo at a point, sized like the boxes already there.
core::Status placePhoto(session& sess, int64_t spread, int64_t photo, double x, double y);
// Puts the whole photo into a frame the user drew.
core::Status placeInFrame(session& sess, int64_t spread, int64_t photo, double x, double y, double w, double h);
core::Status setZoom(session& sess, int64_t spread, int64_t photo, double zoom);
// The area of a page ("left", "right") or of the whole "spread", inside the margins or to the edges.
core::Result<album::Area> fillArea(const album::Spec& spec, std::string_view where, bool edgeToEdge);
core::Status fillWith(session& sess, int64_t spread, int64_t photo, std::string_view where, bool edgeToEdge);
core::Status setAreas(session& sess, int64_t spread, const std::vector<boxArea>& areas);
// "back" puts the photo's box behind every other; anything else in front of them.
core::Status reorder(session& sess, int64_t spread, int64_t photo, std::string_view to);
core::Status setLook(session& sess, int64_t spread, int64_t photo, bool mono, bool flip);
// Lays the spread out afresh for the photos it holds.
void tidySpread(session& sess, int64_t spread);

// ---- frame shapes ----
// Gives the photo's box another aspect (0: the photo's own), held to 0.2 ... 5.
core::Status setShape(session& sess, int64_t spread, int64_t photo, double shape);
// Some box on the box's page half reaches an outer edge of the spread.
bool bledPage(const session& sess, int64_t spread, const album::PhotoBox& box);
// The largest frame of the shape that fits, centred, in the free space around the box.
void shapeInItsSpace(session& sess, int64_t spread, int64_t photo, double shape);
// The space around the box bounded by its page's edges and its neighbours, without gaps.
album::Area spaceRound(const album::Spec& spec, const album::Spread& s, const album::PhotoBox& box);

// ---- docking ----
struct sharedFrame {
  album::Area stays;   // what the box already there keeps
  album::Area docked;  // what the docked photo gets
};
// Halves a frame on the side ("left", "right", "top", "bottom") with the gap between the halves.
core::Result<sharedFrame> shareFrame(std::string_view side, const album::Area& frame, double gap);
// Fits the box's photo to its (new) area: crop, shape, focus; no zoom.
void reframe(const session& sess, album::PhotoBox& box);
core::Status dockPhoto(session& sess, int64_t spread, int64_t photo, int64_t withPhoto, std::string_view side);
core::Status moveDock(session& sess, int64_t from, int64_t withPhoto, int64_t spread, int64_t photo,
                      std::string_view side);

// ---- resets and centring ----
// The album's spacing, the first layout for its photos, and the made look's finish again.
void resetLayout(session& sess, int64_t spread);
// The paper and decorations the spread's made look had, or white paper without one.
void resetBackground(session& sess, int64_t spread);
void restoreOrnaments(session& sess, int64_t spread);
// The photo's first box back to the automatic focus, without zoom or tilt.
core::Status recentre(session& sess, int64_t spread, int64_t photo);
// The automatic focus of every box of the spread, by photo id.
std::vector<std::pair<int64_t, std::pair<double, double>>> centres(const session& sess, int64_t spread);

}  // namespace studio

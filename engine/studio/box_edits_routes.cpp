// The routes of the hand tools for photo boxes, under /api/spreads/{index}/.
#include "studio/edit/box_edits.h"
#include "studio/edit/drops.h"

#include "core/json_fields.h"
#include "studio/answers.h"
#include "studio/routes.h"
#include "studio/studio.h"

namespace studio {

// ---- the routes ----

namespace {

// Each body's fields are listed once and handed to two macros, one declaring the members and one
// walking them, so a field added to the list reaches both.
#define STUDIO_AREA_BODY_FIELDS(F) \
  F(int64_t, photoId, kept)          \
  F(album::Area, area, kept)         \
  F(bool, front, kept)
struct areaBody {
  TV_DECLARE_FIELDS(STUDIO_AREA_BODY_FIELDS)
};
TV_WALK_FIELDS(areaBody, STUDIO_AREA_BODY_FIELDS)

void handleArea(Studio& s, Response& w, const Request& r, int64_t index) {
  areaBody b;
  // On a body that can't be read the handler stops before remember, so a bad request adds no undo
  // step.
  if (!readJSON(w, r, b)) return;
  // The undo step must be taken before the edit, while the session still holds the old
  // arrangement. Each handler here keeps this order: read, remember, edit, answer.
  s.sess.remember(r.changeLabel);
  const album::Area& a = b.area;
  core::Status st = setBoxArea(s.sess, index, b.photoId, a.x, a.y, a.width, a.height);
  // The box is brought to the front only if its new area was accepted, and the answer then carries
  // the status of the reorder.
  if (st && b.front) st = reorder(s.sess, index, b.photoId, "front");
  answer(s, w, st);
}

#define STUDIO_SWAP_BODY_FIELDS(F) \
  F(int64_t, first, kept)            \
  F(int64_t, second, kept)           \
  F(bool, keepFrame, kept)           \
  F(std::optional<int64_t>, to, omit)
// "first" lies on the spread in the path. "second" lies on the spread named by "to", or on the
// same one when "to" is left out.
struct swapBody {
  TV_DECLARE_FIELDS(STUDIO_SWAP_BODY_FIELDS)
};
TV_WALK_FIELDS(swapBody, STUDIO_SWAP_BODY_FIELDS)

void handleSwap(Studio& s, Response& w, const Request& r, int64_t index) {
  swapBody b;
  if (!readJSON(w, r, b)) return;
  s.sess.remember(r.changeLabel);
  // On spread 2, a "to" of 5 swaps across spreads, while a "to" of 2 or none at all is an ordinary
  // swap within the spread.
  if (b.to && *b.to != index) {
    answer(s, w, swapAcross(s.sess, index, b.first, *b.to, b.second, b.keepFrame));
    return;
  }
  answer(s, w, swapPhotos(s.sess, index, b.first, b.second, b.keepFrame));
}

#define STUDIO_PLACE_BODY_FIELDS(F) \
  F(int64_t, photoId, kept)         \
  F(double, x, kept)                \
  F(double, y, kept)                \
  F(bool, arrange, kept)
struct placeBody {
  TV_DECLARE_FIELDS(STUDIO_PLACE_BODY_FIELDS)
};
TV_WALK_FIELDS(placeBody, STUDIO_PLACE_BODY_FIELDS)

void handlePlace(Studio& s, Response& w, const Request& r, int64_t index) {
  placeBody b;
  if (!readJSON(w, r, b)) return;
  s.sess.remember(r.changeLabel);
  // The same drop point serves two edits: with arrange the photo goes through addArranged, without
  // it through placePhoto.
  if (b.arrange) {
    answer(s, w, addArranged(s.sess, index, b.photoId, b.x, b.y));
    return;
  }
  answer(s, w, placePhoto(s.sess, index, b.photoId, b.x, b.y));
}

#define STUDIO_ZOOM_BODY_FIELDS(F) \
  F(int64_t, photoId, kept)        \
  F(double, zoom, kept)
struct zoomBody {
  TV_DECLARE_FIELDS(STUDIO_ZOOM_BODY_FIELDS)
};
TV_WALK_FIELDS(zoomBody, STUDIO_ZOOM_BODY_FIELDS)

void handleZoom(Studio& s, Response& w, const Request& r, int64_t index) {
  zoomBody b;
  if (!readJSON(w, r, b)) return;
  s.sess.remember(r.changeLabel);
  answer(s, w, setZoom(s.sess, index, b.photoId, b.zoom));
}

#define STUDIO_FRAME_BODY_FIELDS(F) \
  F(int64_t, photoId, kept)           \
  F(album::Area, area, kept)
// Has the same photo and area as areaBody but no "front", as this edit goes through placeInFrame
// and does no reordering here.
struct frameBody {
  TV_DECLARE_FIELDS(STUDIO_FRAME_BODY_FIELDS)
};
TV_WALK_FIELDS(frameBody, STUDIO_FRAME_BODY_FIELDS)

void handlePlaceInFrame(Studio& s, Response& w, const Request& r, int64_t index) {
  frameBody b;
  if (!readJSON(w, r, b)) return;
  s.sess.remember(r.changeLabel);
  const album::Area& a = b.area;
  answer(s, w, placeInFrame(s.sess, index, b.photoId, a.x, a.y, a.width, a.height));
}

#define STUDIO_FILL_BODY_FIELDS(F) \
  F(int64_t, photoId, kept)        \
  F(std::string, where, kept)      \
  F(bool, edgeToEdge, kept)
struct fillBody {
  TV_DECLARE_FIELDS(STUDIO_FILL_BODY_FIELDS)
};
TV_WALK_FIELDS(fillBody, STUDIO_FILL_BODY_FIELDS)

void handleFill(Studio& s, Response& w, const Request& r, int64_t index) {
  fillBody b;
  if (!readJSON(w, r, b)) return;
  s.sess.remember(r.changeLabel);
  // The handler hands "where" on just as it came, so fillWith has to deal with a word it does not
  // know.
  answer(s, w, fillWith(s.sess, index, b.photoId, b.where, b.edgeToEdge));
}

#define STUDIO_AREAS_BODY_FIELDS(F) F(std::vector<boxArea>, areas, kept)
struct areasBody {
  TV_DECLARE_FIELDS(STUDIO_AREAS_BODY_FIELDS)
};
TV_WALK_FIELDS(areasBody, STUDIO_AREAS_BODY_FIELDS)

void handleAreas(Studio& s, Response& w, const Request& r, int64_t index) {
  areasBody b;
  if (!readJSON(w, r, b)) return;
  s.sess.remember(r.changeLabel);
  // The whole list goes through one remember and one setAreas call, so moving several photos
  // together is undone as a single step.
  answer(s, w, setAreas(s.sess, index, b.areas));
}

#define STUDIO_ORDER_BODY_FIELDS(F) \
  F(int64_t, photoId, kept)         \
  F(std::string, to, kept)
struct orderBody {
  TV_DECLARE_FIELDS(STUDIO_ORDER_BODY_FIELDS)
};
TV_WALK_FIELDS(orderBody, STUDIO_ORDER_BODY_FIELDS)

void handleOrder(Studio& s, Response& w, const Request& r, int64_t index) {
  orderBody b;
  if (!readJSON(w, r, b)) return;
  s.sess.remember(r.changeLabel);
  // "to" takes the same words as the reorder call in handleArea, which passes "front".
  answer(s, w, reorder(s.sess, index, b.photoId, b.to));
}

#define STUDIO_LOOK_BODY_FIELDS(F) \
  F(int64_t, photoId, kept)        \
  F(bool, mono, kept)              \
  F(bool, flip, kept)
struct lookBody {
  TV_DECLARE_FIELDS(STUDIO_LOOK_BODY_FIELDS)
};
TV_WALK_FIELDS(lookBody, STUDIO_LOOK_BODY_FIELDS)

void handleLook(Studio& s, Response& w, const Request& r, int64_t index) {
  lookBody b;
  if (!readJSON(w, r, b)) return;
  s.sess.remember(r.changeLabel);
  // Both flags are passed on every call, so setLook can't tell which of the two was changed.
  answer(s, w, setLook(s.sess, index, b.photoId, b.mono, b.flip));
}

#define STUDIO_FOCUS_BODY_FIELDS(F) \
  F(int64_t, photoId, kept)         \
  F(double, focusX, kept)           \
  F(double, focusY, kept)
struct focusBody {
  TV_DECLARE_FIELDS(STUDIO_FOCUS_BODY_FIELDS)
};
TV_WALK_FIELDS(focusBody, STUDIO_FOCUS_BODY_FIELDS)

// Moving a photo inside its frame never refuses: a photo that is not on the spread changes nothing.
void handleFocus(Studio& s, Response& w, const Request& r, int64_t index) {
  focusBody b;
  if (!readJSON(w, r, b)) return;
  s.sess.remember(r.changeLabel);
  // Focus is a share of the photo from 0 to 1, so a drag past the edge stops there: 1.3 becomes 1
  // and -0.2 becomes 0.
  const double fx = std::clamp(b.focusX, 0.0, 1.0);
  const double fy = std::clamp(b.focusY, 0.0, 1.0);
  // The loop does not stop at the first match, so every box on the spread showing this photo gets
  // the same focus.
  for (auto& box : spreadAt(s.sess, index).boxes) {
    if (box.photoId != b.photoId) continue;
    box.focusX = fx;
    box.focusY = fy;
  }
  // An empty status means success, so the album is answered even when no box matched.
  answer(s, w, {});
}

}  // namespace

// Binds each path to its handler and to the label of its undo step. withSpread supplies the index
// the handlers take, and the label reaches them as r.changeLabel, where the %s stands for the
// spread. A new edit needs a label here as well as a handler that calls remember.
void addBoxEditRoutes(Studio& s, Router& routes) {
  routes.add("POST /api/spreads/{index}/focus", withSpread(s, handleFocus),
             spreadLabel("Moved a photo inside its frame on %s"));
  routes.add("POST /api/spreads/{index}/area", withSpread(s, handleArea), spreadLabel("Moved or resized a photo on %s"));
  routes.add("POST /api/spreads/{index}/swap", withSpread(s, handleSwap), spreadLabel("Swapped two photos on %s"));
  // Shares its label with "place" below, so the two edits read alike in the history.
  routes.add("POST /api/spreads/{index}/place-in-frame", withSpread(s, handlePlaceInFrame),
             spreadLabel("Placed a photo on %s"));
  routes.add("POST /api/spreads/{index}/place", withSpread(s, handlePlace), spreadLabel("Placed a photo on %s"));
  routes.add("POST /api/spreads/{index}/zoom", withSpread(s, handleZoom), spreadLabel("Zoomed a photo on %s"));
  routes.add("POST /api/spreads/{index}/fill", withSpread(s, handleFill), spreadLabel("A photo filled a page on %s"));
  routes.add("POST /api/spreads/{index}/areas", withSpread(s, handleAreas), spreadLabel("Moved photos on %s"));
  routes.add("POST /api/spreads/{index}/order", withSpread(s, handleOrder), spreadLabel("Photo order on %s"));
  routes.add("POST /api/spreads/{index}/look", withSpread(s, handleLook), spreadLabel("Photo look on %s"));
  // The routes for frame shapes, docking and resets are added by their own functions, so calling
  // this one is enough to register all the box tools.
  addFrameShapeRoutes(s, routes);
  addDockRoutes(s, routes);
  addResetRoutes(s, routes);
}

}  // namespace studio

// The route that moves a row of photos.
#include "studio/edit/photo_rows.h"

#include "studio/answers.h"
#include "studio/routes.h"
#include "studio/studio.h"

namespace studio {

namespace {

#define STUDIO_ROW_BODY_FIELDS(F) \
  F(int64_t, photoId, omit)       \
  F(int64_t, ontoId, omit)
struct rowBody {
  TV_DECLARE_FIELDS(STUDIO_ROW_BODY_FIELDS)
};
TV_WALK_FIELDS(rowBody, STUDIO_ROW_BODY_FIELDS)

// The one spread edit that tries before it stores its undo step: a drag that cannot move rows
// leaves no step behind.
void handleMoveRow(Studio& s, Response& w, const Request& r, int64_t index) {
  rowBody body;
  if (!readJSON(w, r, body)) return;
  if (!rowMoved(s.sess, index, body.photoId, body.ontoId)) {
    sendError(w, 409, kRowsCannotMove);
    return;
  }
  s.sess.remember(r.changeLabel);
  answer(s, w, moveRow(s.sess, index, body.photoId, body.ontoId));
}

}  // namespace

void addPhotoRowRoutes(Studio& s, Router& routes) {
  routes.add("POST /api/spreads/{index}/move-row", withSpread(s, handleMoveRow));
}

}  // namespace studio

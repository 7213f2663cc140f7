// The frame of the per-spread routes and the spread list's own routes.
#include "core/json_fields.h"
#include "studio/answers.h"
#include "studio/edit/joining.h"
#include "studio/edit/box_edits.h"
#include "studio/edit/layout_choice.h"
#include "studio/edit/photo_rows.h"
#include "studio/routes.h"
#include "studio/edit/print_finishes.h"
#include "studio/edit/shuffle.h"
#include "studio/edit/split_join.h"
#include "studio/edit/spread_list.h"
#include "studio/edit/spread_paper.h"
#include "studio/spread_pictures.h"
#include "studio/spread_cutouts.h"
#include "studio/studio.h"

namespace studio {

// Wraps a handler that works on one spread. The number is parsed before the lock is taken and
// checked against the open album under it; h then runs with the lock still held, so it must not
// lock s.mu again. The Studio is held by reference and has to outlive the routes.
HandlerFunc withSpread(Studio& s, SpreadHandler h) {
  return [&s, h = std::move(h)](Response& w, Request& r) {
    auto index = pathNumber(w, r, "index");
    // pathNumber has already answered, for example with 400 for "abc".
    if (!index) return;
    std::lock_guard lock(s.mu);
    if (!s.sess.validSpread(*index)) {
      sendError(w, 404, "There is no spread with that number.");
      return;
    }
    // Worked out before h runs, while the spread still has its old place: after a delete, "Deleted
    // spread 3" could no longer be told from the album.
    r.changeLabel = labelFor(s.sess, r);
    h(s, w, r, *index);
  };
}

void answer(Studio& s, Response& w, const core::Status& err) {
  if (!err) {
    sendError(w, 400, err.error().message());
    return;
  }
  sendJSON(w, s.sess.albumView());
}

namespace {

void handleDeleteSpread(Studio& s, Response& w, const Request& r, int64_t index) {
  // Stored first, because deleteSpread changes the session in place; a refused delete leaves its
  // step behind.
  s.sess.remember(r.changeLabel);
  answer(s, w, deleteSpread(s.sess, index));
}

#define STUDIO_MOVE_BODY_FIELDS(F) \
  F(int64_t, to, kept)
struct moveBody {
  TV_DECLARE_FIELDS(STUDIO_MOVE_BODY_FIELDS)
};
TV_WALK_FIELDS(moveBody, STUDIO_MOVE_BODY_FIELDS)

void handleMoveSpread(Studio& s, Response& w, const Request& r, int64_t index) {
  moveBody body;
  // Read before remember, so an unreadable body stores no step.
  if (!readJSON(w, r, body)) return;
  s.sess.remember(r.changeLabel);
  answer(s, w, moveSpread(s.sess, index, body.to));
}

}  // namespace

void addSpreadRoutes(Studio& s, Router& routes) {
  // The %s becomes the spread's name, as in "Deleted spread 3" or "Deleted the cover".
  routes.add("POST /api/spreads/{index}/delete", withSpread(s, handleDeleteSpread), spreadLabel("Deleted %s"));
  routes.add("POST /api/spreads/{index}/move", withSpread(s, handleMoveSpread), spreadLabel("Moved %s"));
  addLayoutRoutes(s, routes);
  addPaperRoutes(s, routes);
  addPrintFinishRoutes(s, routes);
  addJoiningRoutes(s, routes);
  addShuffleRoutes(s, routes);
  addBoxEditRoutes(s, routes);
  addPreviewRoutes(s, routes);
  addPieceRoutes(s, routes);
  addSplitJoinRoutes(s, routes);
  addPhotoRowRoutes(s, routes);
}

}  // namespace studio

// The undo, redo and history routes.
#include "studio/edit/undo.h"

#include "core/json_fields.h"
#include "studio/answers.h"
#include "studio/routes.h"
#include "studio/studio.h"

namespace studio {

namespace {

void handleHistory(Studio& s, Response& w, const Request&) {
  std::lock_guard lock(s.mu);
  sendJSON(w, s.sess.historyView());
}

#define STUDIO_GO_BODY_FIELDS(F) \
  F(int64_t, to, kept)
struct goBody {
  TV_DECLARE_FIELDS(STUDIO_GO_BODY_FIELDS)
};
TV_WALK_FIELDS(goBody, STUDIO_GO_BODY_FIELDS)

void handleGoToStep(Studio& s, Response& w, const Request& r) {
  goBody body;
  if (!readJSON(w, r, body)) return;
  // Taken after the body is parsed, so a malformed request is refused without waiting for the
  // lock.
  std::lock_guard lock(s.mu);
  if (!s.sess.design) {
    sendError(w, 400, "Open an album first.");
    return;
  }
  // A step outside the history goes to its nearest end: with five steps, -3 undoes them all and 99
  // brings them all back.
  s.sess.goToStep(body.to);
  sendJSON(w, s.sess.albumView());
}

void handleUndo(Studio& s, Response& w, const Request&) {
  // The result is not looked at: with nothing left to undo, the answer is still the album view,
  // unchanged, with canUndo false.
  s.sess.step(true);
  sendJSON(w, s.sess.albumView());
}

void handleRedo(Studio& s, Response& w, const Request&) {
  // Likewise, with nothing to redo the view comes back unchanged.
  s.sess.step(false);
  sendJSON(w, s.sess.albumView());
}

}  // namespace

void addUndoRoutes(Studio& s, Router& routes) {
  routes.add("POST /api/undo", withAlbum(s, handleUndo));
  routes.add("POST /api/redo", withAlbum(s, handleRedo));
}

void addHistoryRoutes(Studio& s, Router& routes) {
  routes.add("GET /api/history", withStudio(s, handleHistory));
  routes.add("POST /api/history/go", withStudio(s, handleGoToStep));
}

}  // namespace studio

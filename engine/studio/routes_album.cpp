// The album routes: saved mark, undo and redo, a new spread and carrying on the saved album.
#include "core/json_fields.h"
#include "studio/answers.h"
#include "studio/routes.h"
#include "studio/edit/build.h"
#include "studio/edit/cover_words.h"
#include "studio/edit/saved_album.h"
#include "studio/edit/spread_list.h"
#include "studio/studio.h"

namespace studio {

namespace {

#define STUDIO_NEW_SPREAD_BODY_FIELDS(F) \
  F(int64_t, after, kept)
struct newSpreadBody {
  TV_DECLARE_FIELDS(STUDIO_NEW_SPREAD_BODY_FIELDS)
};
TV_WALK_FIELDS(newSpreadBody, STUDIO_NEW_SPREAD_BODY_FIELDS)

void handleNewSpread(Studio& s, Response& w, const Request& r) {
  // The body is read before remember, so a request that does not read leaves no undo step and no
  // unsaved mark.
  newSpreadBody body;
  if (!readJSON(w, r, body)) return;
  // The step is stored before addSpread is tried, so a refused spread leaves one too, and undoing
  // that step changes nothing.
  s.sess.remember(r.changeLabel);
  answer(s, w, addSpread(s.sess, body.after));
}

// Loading, mending and swapping happen under one hold of the album lock. Every failure to load
// returns before startAlbum, so the open album and its history stay as they were.
void handleContinueSaved(Studio& s, Response& w, const Request& r) {
  std::lock_guard lock(s.mu);
  auto a = loadSavedAlbum(s.savedAlbumFile(), s.sess.shoot);
  if (!a) {
    sendError(w, 404, a.error().message());
    return;
  }
  const editContext ctx = editContextOf(s);
  mendCoverWords(*a, occasionNow(s.sess, ctx), coupleNames(s.sess, ctx));
  // The album open until now becomes an undo step; with none open there is nothing to undo.
  s.sess.startAlbum(*a, labelFor(s.sess, r));
  sendJSON(w, s.sess.albumView());
}

}  // namespace

void addAlbumRoutes(Studio& s, Router& routes) {
  addSavedMarkRoutes(s, routes);
  addUndoRoutes(s, routes);
  routes.add("POST /api/spreads/new", withAlbum(s, handleNewSpread), "Added a spread");
  routes.add("POST /api/album/continue", withStudio(s, handleContinueSaved));
  addCoverRoutes(s, routes);
}

}  // namespace studio

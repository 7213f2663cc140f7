// The album routes: saved mark, undo and redo, a new spread and carrying on the saved album.
#include "studio/answers.h"
#include "studio/routes.h"
#include "studio/edit/saved_album.h"
#include "studio/studio.h"

namespace studio {

namespace {

struct newSpreadBody {
  int64_t after = 0;
};

core::Status readInto(const core::json::Value& v, newSpreadBody& b) { return core::json::get(v, "after", b.after); }

void handleNewSpread(Studio& s, Response& w, const Request& r) {
  newSpreadBody body;
  if (!readJSON(w, r, body)) return;
  s.sess.remember(r.changeLabel);
  answer(s, w, s.sess.addSpread(body.after));
}

void handleContinueSaved(Studio& s, Response& w, const Request& r) {
  std::lock_guard lock(s.mu);
  auto a = loadSavedAlbum(s.savedAlbumFile(), s.sess.shoot);
  if (!a) {
    sendError(w, 404, a.error().message());
    return;
  }
  s.sess.startAlbum(*a, labelFor(s.sess, r));
  sendJSON(w, s.sess.albumView());
}

}  // namespace

void addAlbumRoutes(Studio& s, Router& routes) {
  addSavedMarkRoutes(s, routes);
  addUndoRoutes(s, routes);
  routes.add("POST /api/spreads/new", withAlbum(s, handleNewSpread), "Added a spread");
  routes.add("POST /api/album/continue", withStudio(s, handleContinueSaved));
}

}  // namespace studio

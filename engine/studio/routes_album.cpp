// The album routes: saved mark, undo and redo, a new spread and carrying on the saved album.
#include "studio/answers.h"
#include "studio/saved_album.h"
#include "studio/studio.h"

namespace studio {

void Studio::addAlbumRoutes(Router& routes) {
  auto plain = [this](void (Studio::*m)(Response&, const Request&)) {
    return [this, m](Response& w, const Request& r) { (this->*m)(w, r); };
  };
  routes.add("GET /api/album/saved", plain(&Studio::handleSaved));
  routes.add("POST /api/undo", withAlbum(plain(&Studio::handleUndo)));
  routes.add("POST /api/redo", withAlbum(plain(&Studio::handleRedo)));
  routes.add("POST /api/spreads/new", withAlbum(plain(&Studio::handleNewSpread)));
  routes.add("POST /api/album/continue", plain(&Studio::handleContinueSaved));
}

void Studio::addHistoryRoutes(Router& routes) {
  routes.add("GET /api/history", [this](Response& w, const Request& r) { handleHistory(w, r); });
  routes.add("POST /api/history/go", [this](Response& w, const Request& r) { handleGoToStep(w, r); });
}

namespace {

struct newSpreadBody {
  int64_t after = 0;
};

core::Status readInto(const core::json::Value& v, newSpreadBody& b) { return core::json::get(v, "after", b.after); }

}  // namespace

void Studio::handleNewSpread(Response& w, const Request& r) {
  newSpreadBody body;
  if (!readJSON(w, r, body)) return;
  sess.remember(r.changeLabel);
  answer(w, sess.addSpread(body.after));
}

void Studio::handleContinueSaved(Response& w, const Request& r) {
  std::lock_guard lock(mu);
  auto a = loadSavedAlbum(savedAlbumFile(), sess.shoot);
  if (!a) {
    sendError(w, 404, a.error().message());
    return;
  }
  sess.startAlbum(*a, r.changeLabel);
  sendJSON(w, sess.albumView());
}

}  // namespace studio

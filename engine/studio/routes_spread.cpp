// The frame of the per-spread routes and the spread list's own routes.
#include "studio/answers.h"
#include "studio/layout_choice.h"
#include "studio/studio.h"

namespace studio {

HandlerFunc Studio::withSpread(spreadHandler h) {
  return [this, h = std::move(h)](Response& w, const Request& r) {
    auto index = pathNumber(w, r, "index");
    if (!index) return;
    std::lock_guard lock(mu);
    if (!sess.validSpread(*index)) {
      sendError(w, 404, "There is no spread with that number.");
      return;
    }
    h(w, r, *index);
  };
}

void Studio::answer(Response& w, const core::Status& err) {
  if (!err) {
    sendError(w, 400, err.error().message());
    return;
  }
  sendJSON(w, sess.albumView());
}

void Studio::addSpreadRoutes(Router& routes) {
  auto bind = [this](void (Studio::*m)(Response&, const Request&, int64_t)) {
    return withSpread([this, m](Response& w, const Request& r, int64_t i) { (this->*m)(w, r, i); });
  };
  routes.add("POST /api/spreads/{index}/delete", bind(&Studio::handleDeleteSpread));
  routes.add("POST /api/spreads/{index}/move", bind(&Studio::handleMoveSpread));
  addLayoutRoutes(*this, routes);
}

void Studio::handleDeleteSpread(Response& w, const Request& r, int64_t index) {
  sess.remember(r.changeLabel);
  answer(w, sess.deleteSpread(index));
}

namespace {

struct moveBody {
  int64_t to = 0;
};

core::Status readInto(const core::json::Value& v, moveBody& b) { return core::json::get(v, "to", b.to); }

}  // namespace

void Studio::handleMoveSpread(Response& w, const Request& r, int64_t index) {
  moveBody body;
  if (!readJSON(w, r, body)) return;
  sess.remember(r.changeLabel);
  answer(w, sess.moveSpread(index, body.to));
}

// The past looks of a spread go with the spread tools.
void Studio::addSpreadToolRoutes(Router& routes) {
  auto bind = [this](void (Studio::*m)(Response&, const Request&, int64_t)) {
    return withSpread([this, m](Response& w, const Request& r, int64_t i) { (this->*m)(w, r, i); });
  };
  routes.add("GET /api/spreads/{index}/past", bind(&Studio::handlePastLooks));
  routes.add("POST /api/spreads/{index}/restore", bind(&Studio::handleRestoreLook));
}

}  // namespace studio

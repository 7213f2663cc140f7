// The routes of a spread's layout list and the layout chosen.
#include "studio/edit/layout_choice.h"

#include "core/json_fields.h"
#include "studio/answers.h"
#include "studio/routes.h"
#include "studio/studio.h"

namespace studio {

// layoutsText gives the JSON without a line end, so the newline is added here.
void handleLayouts(Studio& s, Response& w, const Request&, int64_t index) {
  w.headers.set("Content-Type", "application/json");
  w.body = layoutsText(s.sess, index) + "\n";
}

namespace {

#define STUDIO_CHOOSE_BODY_FIELDS(F) \
  F(int64_t, choice, kept)
struct chooseBody {
  TV_DECLARE_FIELDS(STUDIO_CHOOSE_BODY_FIELDS)
};
TV_WALK_FIELDS(chooseBody, STUDIO_CHOOSE_BODY_FIELDS)

}  // namespace

void handleChooseLayout(Studio& s, Response& w, const Request& r, int64_t index) {
  chooseBody body;
  if (!readJSON(w, r, body)) return;
  // Taken after the body is read and before the spread changes: an unreadable body leaves no step,
  // and undo returns to the layout before the pick.
  s.sess.remember(r.changeLabel);
  answer(s, w, chooseLayout(s.sess, index, body.choice));
}

void addLayoutRoutes(Studio& s, Router& routes) {
  routes.add("GET /api/spreads/{index}/layouts", withSpread(s, handleLayouts));
  // Only the pick has a label, since listing changes nothing; %s becomes the spread's name, as in
  // "spread 2".
  routes.add("POST /api/spreads/{index}/layout", withSpread(s, handleChooseLayout), spreadLabel("Picked a layout for %s"));
}

}  // namespace studio

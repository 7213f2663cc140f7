// The route that fits a selection into its space.
#include "studio/edit/fit_space.h"

#include "core/json_fields.h"
#include "studio/answers.h"
#include "studio/routes.h"
#include "studio/studio.h"

namespace studio {

namespace {

// The list is expanded twice, to declare the members of fitBody and to walk them, so a new field
// is added here alone.
#define STUDIO_FIT_BODY_FIELDS(F)       \
  F(std::vector<int64_t>, photoIds, kept) \
  F(std::optional<double>, gap, omit)     \
  F(bool, continuing, kept)               \
  F(bool, even, kept)
struct fitBody {
  TV_DECLARE_FIELDS(STUDIO_FIT_BODY_FIELDS)
};
TV_WALK_FIELDS(fitBody, STUDIO_FIT_BODY_FIELDS)

void handleFillSpace(Studio& s, Response& w, const Request& r, int64_t index) {
  fitBody body;
  if (!readJSON(w, r, body)) return;
  // Comes before the fit, so the undo step holds the album as it was; a continuing request stays
  // under the earlier step.
  rememberOrCount(s.sess, body.continuing, r.changeLabel);
  // Even mode passes no gap on: the present one is kept, whatever the body says.
  answer(s, w,
         body.even ? spaceSelected(s.sess, index, body.photoIds, std::nullopt, true)
                   : fillSpace(s.sess, index, body.photoIds, body.gap));
}

}  // namespace

void addFitRoutes(Studio& s, Router& routes) {
  routes.add("POST /api/spreads/{index}/fit", withSpread(s, handleFillSpace), spreadLabel("Fitted photos on %s"));
}

}  // namespace studio

// The route of a spread's own spacing.
#include "studio/answers.h"
#include "studio/edit/arrangement.h"
#include "studio/edit/fit_space.h"
#include "studio/edit/layout_choice.h"
#include "studio/edit/shuffle.h"
#include "studio/routes.h"
#include "studio/studio.h"

namespace studio {

namespace {

#define STUDIO_SPREAD_SPACING_BODY_FIELDS(F) \
  F(album::PageSpacing, left, kept)            \
  F(album::PageSpacing, right, kept)           \
  F(bool, reset, kept)                         \
  F(bool, continuing, kept)
struct spacingBody {
  TV_DECLARE_FIELDS(STUDIO_SPREAD_SPACING_BODY_FIELDS)
};
TV_WALK_FIELDS(spacingBody, STUDIO_SPREAD_SPACING_BODY_FIELDS)

void handleSpreadSpacing(Studio& s, Response& w, const Request& r, int64_t index) {
  spacingBody body;
  if (!readJSON(w, r, body)) return;
  // The body is read before this, so one that can't be read returns without touching the undo
  // history; the step is recorded before the spacing changes.
  rememberOrCount(s.sess, body.continuing, r.changeLabel);
  // A reset wins over any left and right sent with it. Without one both pages are set together, so
  // a request meant to change one page has to send the other's current spacing too.
  if (body.reset) {
    setSpreadSpacing(s.sess, index, std::nullopt);
  } else {
    setSpreadSpacing(s.sess, index, album::Spacing{.left = body.left, .right = body.right});
  }
  answer(s, w, {});
}

}  // namespace

void addSpacingRoutes(Studio& s, Router& routes) {
  routes.add("POST /api/spreads/{index}/spacing", withSpread(s, handleSpreadSpacing), spreadLabel("Space on %s"));
}

}  // namespace studio

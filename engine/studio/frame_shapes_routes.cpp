// The frame shape route.
#include "core/json_fields.h"
#include "studio/answers.h"
#include "studio/edit/box_edits.h"
#include "studio/routes.h"
#include "studio/studio.h"

namespace studio {

namespace {

// The list is expanded for the members of shapeBody and again for walking them, so a field added
// here reaches both.
#define STUDIO_SHAPE_BODY_FIELDS(F) \
  F(int64_t, photoId, kept)         \
  F(double, shape, kept)
struct shapeBody {
  TV_DECLARE_FIELDS(STUDIO_SHAPE_BODY_FIELDS)
};
TV_WALK_FIELDS(shapeBody, STUDIO_SHAPE_BODY_FIELDS)

void handleShape(Studio& s, Response& w, const Request& r, int64_t index) {
  shapeBody b;
  // A body that can't be read ends the request before anything is remembered or changed.
  if (!readJSON(w, r, b)) return;
  // Comes before setShape, so that an undo returns to the old shape.
  s.sess.remember(r.changeLabel);
  answer(s, w, setShape(s.sess, index, b.photoId, b.shape));
}

}  // namespace

void addFrameShapeRoutes(Studio& s, Router& routes) {
  routes.add("POST /api/spreads/{index}/shape", withSpread(s, handleShape), spreadLabel("Photo shape on %s"));
}

}  // namespace studio

// The docking route.
#include "core/json_fields.h"
#include "studio/answers.h"
#include "studio/edit/box_edits.h"
#include "studio/routes.h"
#include "studio/studio.h"

namespace studio {

namespace {

#define STUDIO_DOCK_BODY_FIELDS(F)     \
  F(int64_t, photoId, kept)              \
  F(int64_t, withPhotoId, kept)          \
  F(std::string, side, kept)             \
  F(std::optional<int64_t>, from, omit)
struct dockBody {
  TV_DECLARE_FIELDS(STUDIO_DOCK_BODY_FIELDS)
};
TV_WALK_FIELDS(dockBody, STUDIO_DOCK_BODY_FIELDS)

void handleDock(Studio& s, Response& w, const Request& r, int64_t index) {
  dockBody b;
  if (!readJSON(w, r, b)) return;
  s.sess.remember(r.changeLabel);
  if (b.from) {
    answer(s, w, moveDock(s.sess, *b.from, b.withPhotoId, index, b.photoId, b.side));
    return;
  }
  answer(s, w, dockPhoto(s.sess, index, b.photoId, b.withPhotoId, b.side));
}

}  // namespace

void addDockRoutes(Studio& s, Router& routes) {
  routes.add("POST /api/spreads/{index}/dock", withSpread(s, handleDock));
}

}  // namespace studio

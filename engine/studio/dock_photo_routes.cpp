// The docking route.
#include "core/json_fields.h"
#include "studio/answers.h"
#include "studio/edit/box_edits.h"
#include "studio/routes.h"
#include "studio/studio.h"

namespace studio {

namespace {

struct dockBody {
  int64_t photoId = 0;
  int64_t withPhotoId = 0;
  std::string side;
  // Absent and null both leave this empty, which means a photo that comes from no spread.
  std::optional<int64_t> from;
};

core::Status readInto(const core::json::Value& v, dockBody& b) {
  if (auto s = core::json::get(v, "photoId", b.photoId); !s) return s;
  if (auto s = core::json::get(v, "withPhotoId", b.withPhotoId); !s) return s;
  if (auto s = core::json::get(v, "side", b.side); !s) return s;
  return core::json::get(v, "from", b.from);
}

void handleDock(Studio& s, Response& w, const Request& r, int64_t index) {
  dockBody b;
  if (!readJSON(w, r, b)) return;
  // Comes after the body has been read, so an unreadable request leaves no label behind, and
  // before either edit runs.
  s.sess.remember(r.changeLabel);
  // Spread 0 still counts as a source, since the test is for presence. Note the swapped order:
  // moveDock takes the arriving photo before the one already there, dockPhoto after it.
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

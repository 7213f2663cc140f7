// The reset and recentring routes.
#include "core/json_fields.h"
#include "studio/answers.h"
#include "studio/edit/box_edits.h"
#include "studio/routes.h"
#include "studio/studio.h"

namespace studio {

namespace {

// The undo step is stored before the layout is touched, so that undo has the earlier spread to
// return to. The empty status passed to answer means the reply is the album view and not a
// refusal.
void handleResetLayout(Studio& s, Response& w, const Request& r, int64_t index) {
  s.sess.remember(r.changeLabel);
  resetLayout(s.sess, index);
  answer(s, w, {});
}

void handleResetBackground(Studio& s, Response& w, const Request& r, int64_t index) {
  s.sess.remember(r.changeLabel);
  resetBackground(s.sess, index);
  answer(s, w, {});
}

void handleRestoreOrnaments(Studio& s, Response& w, const Request& r, int64_t index) {
  s.sess.remember(r.changeLabel);
  restoreOrnaments(s.sess, index);
  answer(s, w, {});
}

#define STUDIO_RECENTRE_BODY_FIELDS(F) \
  F(int64_t, photoId, kept)
struct recentreBody {
  TV_DECLARE_FIELDS(STUDIO_RECENTRE_BODY_FIELDS)
};
TV_WALK_FIELDS(recentreBody, STUDIO_RECENTRE_BODY_FIELDS)

void handleRecentre(Studio& s, Response& w, const Request& r, int64_t index) {
  recentreBody b;
  // The body is read before the undo step is stored, so a body that can't be read ends the request
  // without adding a step.
  if (!readJSON(w, r, b)) return;
  s.sess.remember(r.changeLabel);
  // A refusal from recentre, such as for a photo that isn't on the spread, goes straight into
  // answer and becomes a 400.
  answer(s, w, recentre(s.sess, index, b.photoId));
}

// Only reads the album, so it stores no undo step and its route carries no label rule.
void handleCentres(Studio& s, Response& w, const Request&, int64_t index) {
  // Starts as an object and not as null, so a spread without boxes answers {}.
  core::json::Value out = core::json::Value::object();
  // JSON object keys are strings, so photo 12 is sent as "12" with its focus as an [x, y] pair.
  for (const auto& [id, focus] : centres(s.sess, index))
    out[std::to_string(id)] = core::json::Value::array({focus.first, focus.second});
  sendJSON(w, out);
}

}  // namespace

void addResetRoutes(Studio& s, Router& routes) {
  routes.add("POST /api/spreads/{index}/reset-layout", withSpread(s, handleResetLayout));
  routes.add("POST /api/spreads/{index}/background/reset", withSpread(s, handleResetBackground),
             spreadLabel("Background put back on %s"));
  routes.add("POST /api/spreads/{index}/ornaments/restore", withSpread(s, handleRestoreOrnaments),
             spreadLabel("Put the flowers and drawings back on %s"));
  routes.add("POST /api/spreads/{index}/recentre", withSpread(s, handleRecentre), spreadLabel("Centred a photo on %s"));
  routes.add("GET /api/spreads/{index}/centres", withSpread(s, handleCentres));
}

}  // namespace studio

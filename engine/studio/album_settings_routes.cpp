// The album-wide setting routes: frames, spacing, box style, bleed, the lab's page rules and the
// story mode.
#include "studio/edit/album_settings.h"

#include "core/json_fields.h"
#include "studio/answers.h"
#include "studio/photo_files.h"
#include "studio/plan_build.h"
#include "studio/routes.h"
#include "studio/studio.h"

namespace studio {

namespace {

// The field list is written once and used twice, to declare the struct's members and to walk them,
// so a field added here reaches both.
#define STUDIO_FRAMES_BODY_FIELDS(F) \
  F(std::string, frames, kept)
struct framesBody {
  TV_DECLARE_FIELDS(STUDIO_FRAMES_BODY_FIELDS)
};
TV_WALK_FIELDS(framesBody, STUDIO_FRAMES_BODY_FIELDS)

#define STUDIO_SPACING_BODY_FIELDS(F) \
  F(double, margin, kept)             \
  F(double, gap, kept)
struct spacingBody {
  TV_DECLARE_FIELDS(STUDIO_SPACING_BODY_FIELDS)
};
TV_WALK_FIELDS(spacingBody, STUDIO_SPACING_BODY_FIELDS)

#define STUDIO_STORY_BODY_FIELDS(F) \
  F(std::string, story, kept)
struct storyBody {
  TV_DECLARE_FIELDS(STUDIO_STORY_BODY_FIELDS)
};
TV_WALK_FIELDS(storyBody, STUDIO_STORY_BODY_FIELDS)

void handleFrames(Studio& s, Response& w, const Request& r) {
  // The body is read before remember, so one that cannot be read leaves no undo step. remember
  // must come before setFrames, because the step has to hold the album as it was. The step is
  // recorded even when the new value equals the old.
  framesBody body;
  if (!readJSON(w, r, body)) return;
  s.sess.remember(r.changeLabel);
  setFrames(s.sess, body.frames);
  answer(s, w, {});
}

void handleSpacing(Studio& s, Response& w, const Request& r) {
  // The numbers are passed on as sent; limits are applied behind setSpacing, where a margin of 3
  // ends as 2 and a gap of -1 as 0.
  spacingBody body;
  if (!readJSON(w, r, body)) return;
  s.sess.remember(r.changeLabel);
  setSpacing(s.sess, body.margin, body.gap);
  answer(s, w, {});
}

void handlePageRules(Studio& s, Response& w, const Request& r) {
  // Filled from a fresh PageRules, not from the album's current rules. An album that breaks the
  // new rules is still answered with 200, and the breach is told in the answer's warning.
  album::PageRules rules;
  if (!readJSON(w, r, rules)) return;
  s.sess.remember(r.changeLabel);
  setPageRules(s.sess, rules);
  answer(s, w, {});
}

#define STUDIO_BLEED_BODY_FIELDS(F) \
  F(double, bleed, kept)
struct bleedBody {
  TV_DECLARE_FIELDS(STUDIO_BLEED_BODY_FIELDS)
};
TV_WALK_FIELDS(bleedBody, STUDIO_BLEED_BODY_FIELDS)

void handleStyle(Studio& s, Response& w, const Request& r) {
  // Read straight into the album's own type, so the request replaces the style as a whole.
  album::Style style;
  if (!readJSON(w, r, style)) return;
  s.sess.remember(r.changeLabel);
  setStyle(s.sess, style);
  answer(s, w, {});
}

void handleBleed(Studio& s, Response& w, const Request& r) {
  bleedBody b;
  if (!readJSON(w, r, b)) return;
  s.sess.remember(r.changeLabel);
  setBleed(s.sess, b.bleed);
  answer(s, w, {});
}

}  // namespace

void handleStoryMode(Studio& s, Response& w, const Request& r) {
  storyBody body;
  if (!readJSON(w, r, body)) return;
  // Only the empty string and exactly "time" pass; "TIME" gets a 400 before the session or the
  // library is touched.
  if (!body.story.empty() && body.story != "time") {
    sendError(w, 400, "Choose Smart build or Normal build.");
    return;
  }
  // Held until the answer is built, since albumView both reads the session and fills in parts of
  // the album. There is no remember call, so undo does not bring back an earlier story mode.
  std::lock_guard lock(s.mu);
  s.sess.story = body.story;
  if (!s.sess.projectID.empty()) {
    // The answer stands whether or not the library could be written.
    (void)s.library->Update(s.sess.projectID, [&](projects::Project& p) { p.story = body.story; });
  }
  if (s.sess.design) {
    sendJSON(w, s.sess.albumView());
    return;
  }
  // albumView dereferences the design, so without an album the answer carries the story alone.
  core::json::Value v = core::json::Value::object();
  v["story"] = body.story;
  sendJSON(w, v);
}

void addTileRoutes(Studio& s, Router& routes) {
  // The last argument is the label a handler receives as r.changeLabel and stores with its undo
  // step.
  routes.add("POST /api/album/frames", withAlbum(s, handleFrames), "Frames for the whole album");
  routes.add("POST /api/album/spacing", withAlbum(s, handleSpacing), "Spacing for the whole album");
  routes.add("POST /api/album/style", withAlbum(s, handleStyle), "Photo borders and corners for the whole album");
  routes.add("POST /api/album/bleed", withAlbum(s, handleBleed), "Bleed for the whole album");
}

void addPhotoEditRoutes(Studio& s, Router& routes) {
  routes.add("POST /api/album/rules", withAlbum(s, handlePageRules), "Lab rules");
  // The photo routes give no change label, unlike the album-wide rules above.
  routes.add("POST /api/photos/{id}/edit", withStudio(s, handleEditPhoto));
  routes.add("POST /api/photos/{id}/refresh", withStudio(s, handleRefreshPhoto));
  routes.add("POST /api/photos/refresh-changed", withStudio(s, handleRefreshChanged));
}

}  // namespace studio

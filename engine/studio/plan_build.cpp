// Planning and building the album: the plan and build routes and the one road by which an album
// is built from guidelines.
#include "studio/plan_build.h"

#include "guide/guide.h"
#include "studio/answers.h"
#include "studio/routes.h"
#include "studio/saving.h"
#include "studio/shoot.h"
#include "studio/studio.h"

namespace studio {

namespace {

// The same list goes to TV_DECLARE_FIELDS and TV_WALK_FIELDS, so a member added here reaches both.
#define STUDIO_BUILD_BODY_FIELDS(F)        \
  F(guide::Guidelines, guidelines, kept) \
  F(bool, freshLook, omit)
struct buildBody {
  TV_DECLARE_FIELDS(STUDIO_BUILD_BODY_FIELDS)
};
TV_WALK_FIELDS(buildBody, STUDIO_BUILD_BODY_FIELDS)

void handlePlan(Studio& s, Response& w, const Request& r) {
  guide::Guidelines guidelines;
  // The body is read before the lock is taken, so an unreadable one is answered without waiting
  // for the album.
  if (!readJSON(w, r, guidelines)) return;
  std::lock_guard lock(s.mu);
  s.sess.guidelines = guidelines;
  sendJSON(w, guide::ToJSON(guide::MakePlan(static_cast<int64_t>(s.sess.shoot.size()), guidelines)));
}

// Sign-in is asked for before the body is read, so a signed-out caller gets 401 even for an
// unreadable body.
void handleBuild(Studio& s, Response& w, const Request& r) {
  if (!s.hasAccount.load()) {
    sendError(w, 401, "Log in to design an album.");
    return;
  }
  buildBody body;
  if (!readJSON(w, r, body)) return;
  std::lock_guard lock(s.mu);
  // The seed goes up before the build and stays up when the build is refused: from 1, a refused
  // fresh look leaves 2.
  if (body.freshLook) ++s.sess.seed;
  if (auto built = buildAndWarm(s, body.guidelines, labelFor(s.sess, r)); !built) {
    sendError(w, 422, built.error().message());
    return;
  }
  sendJSON(w, s.sess.albumView());
}

void handleAlbum(Studio& s, Response& w, const Request&) {
  std::lock_guard lock(s.mu);
  if (!s.sess.design) {
    sendError(w, 404, "No album has been created yet.");
    return;
  }
  sendJSON(w, s.sess.albumView());
}

void handleSave(Studio& s, Response& w, const Request&) {
  std::lock_guard lock(s.mu);
  if (!s.sess.design) {
    sendError(w, 404, "There is no album to save yet.");
    return;
  }
  // The lock is held while the file is written, so no other route holding it can change the album
  // midway.
  auto path = saveAlbum(s.sess.folder, *s.sess.design);
  if (!path) {
    sendError(w, 500, "The album could not be saved: " + path.error().message());
    return;
  }
  core::json::Value v = core::json::Value::object();
  v["path"] = *path;
  sendJSON(w, v);
}

}  // namespace

// Takes no lock although it reads the session, so the caller must hold the album lock.
void warmPlacedPhotos(Studio& s) {
  if (!s.sess.design) return;
  warmSpreadThumbs(s, album::UsedPhotoIDs(*s.sess.design), s.sess.design->photos, s.sess.folder);
}

core::Status buildAndWarm(Studio& s, const guide::Guidelines& guidelines, std::string_view label) {
  // A refused build returns here, before any copies are asked for.
  if (auto built = buildWith(s.sess, editContextOf(s), guidelines, label); !built) return built;
  warmPlacedPhotos(s);
  return {};
}

void addPlanRoutes(Studio& s, Router& routes) {
  // The text beside a route names its change as an undo step; handleBuild fetches it through
  // labelFor. The last two routes leave the album unchanged and give none.
  routes.add("POST /api/plan", withStudio(s, handlePlan), "Changed the plan");
  routes.add("POST /api/build", withStudio(s, handleBuild), "Designed the album again");
  routes.add("GET /api/album", withStudio(s, handleAlbum));
  routes.add("POST /api/save", withStudio(s, handleSave));
}

}  // namespace studio

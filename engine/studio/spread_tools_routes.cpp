// The spread tool routes: copy, mirror, mix, layers, photo looks, and a spread's past looks.
#include "studio/edit/past_looks.h"
#include "studio/edit/spread_tools.h"

#include "core/json_fields.h"
#include "studio/answers.h"
#include "studio/routes.h"
#include "studio/studio.h"

namespace studio {

namespace {

#define STUDIO_PAGE_BODY_FIELDS(F) \
  F(std::string, page, kept)
struct pageBody {
  TV_DECLARE_FIELDS(STUDIO_PAGE_BODY_FIELDS)
};
TV_WALK_FIELDS(pageBody, STUDIO_PAGE_BODY_FIELDS)

#define STUDIO_LAYER_BODY_FIELDS(F) \
  F(int64_t, photoId, kept)         \
  F(int64_t, step, kept)
struct layerBody {
  TV_DECLARE_FIELDS(STUDIO_LAYER_BODY_FIELDS)
};
TV_WALK_FIELDS(layerBody, STUDIO_LAYER_BODY_FIELDS)

#define STUDIO_LOOK_PHOTOS_FIELDS(F) \
  F(int64_t, photoId, omit)           \
  F(std::vector<int64_t>, photoIds, omit)
struct lookPhotos {
  TV_DECLARE_FIELDS(STUDIO_LOOK_PHOTOS_FIELDS)
};
TV_WALK_FIELDS(lookPhotos, STUDIO_LOOK_PHOTOS_FIELDS)

struct photoLookBody {
  lookPhotos photos;
  photoLook look;
};

// Reads the same JSON object twice, first for the photo ids and then for the look, so the request
// stays flat: {"photoIds":[3,4],"tone":"warm"} fills both parts. A failure in the ids ends it
// before the look is read.
core::Status readInto(const core::json::Value& v, photoLookBody& b) {
  if (auto s = core::json::read_record(v, b.photos); !s) return s;
  return core::json::read_record(v, b.look);
}

// Like the other editing handlers here, this stores the undo step before the change, because the
// edit works on the open session in place. A refusal from duplicateSpread goes out through answer
// as its status.
void handleDuplicateSpread(Studio& s, Response& w, const Request& r, int64_t index) {
  s.sess.remember(r.changeLabel);
  answer(s, w, duplicateSpread(s.sess, index));
}

void handleFlipSpread(Studio& s, Response& w, const Request& r, int64_t index) {
  s.sess.remember(r.changeLabel);
  flipSpread(s.sess, index);
  answer(s, w, {});
}

void handleFlipPage(Studio& s, Response& w, const Request& r, int64_t index) {
  pageBody b;
  // A body that can't be read ends the request before remember, so it leaves no undo step; a page
  // that flipPage refuses is only found after it.
  if (!readJSON(w, r, b)) return;
  s.sess.remember(r.changeLabel);
  answer(s, w, flipPage(s.sess, index, b.page));
}

void handleShufflePhotos(Studio& s, Response& w, const Request& r, int64_t index) {
  s.sess.remember(r.changeLabel);
  shufflePhotos(s.sess, index);
  answer(s, w, {});
}

void handleLayer(Studio& s, Response& w, const Request& r, int64_t index) {
  layerBody b;
  if (!readJSON(w, r, b)) return;
  s.sess.remember(r.changeLabel);
  // The step counts places in the spread's box list from where the photo stands, so 1 swaps it
  // with the next box and -1 with the one before.
  answer(s, w, layerStep(s.sess, index, b.photoId, b.step));
}

void handlePhotoLook(Studio& s, Response& w, const Request& r, int64_t index) {
  photoLookBody b;
  if (!readJSON(w, r, b)) return;
  s.sess.remember(r.changeLabel);
  // A list wins over the single id. A body with photoId 3 and no list becomes the list [3], so
  // both forms go through the same loop.
  std::vector<int64_t> ids = b.photos.photoIds;
  if (ids.empty()) ids.push_back(b.photos.photoId);
  // The boxes changed before a refusal keep their look; the undo step stored above takes them back.
  for (int64_t id : ids) {
    if (auto st = setPhotoLook(s.sess, index, id, b.look); !st) return answer(s, w, st);
  }
  answer(s, w, {});
}

// Only reads, so it stores no undo step and answers with the looks instead of the album view.
void handlePastLooks(Studio& s, Response& w, const Request&, int64_t index) { sendJSON(w, pastLooks(s.sess, index)); }

#define STUDIO_RESTORE_BODY_FIELDS(F) \
  F(int64_t, step, kept)
struct restoreBody {
  TV_DECLARE_FIELDS(STUDIO_RESTORE_BODY_FIELDS)
};
TV_WALK_FIELDS(restoreBody, STUDIO_RESTORE_BODY_FIELDS)

void handleRestoreLook(Studio& s, Response& w, const Request& r, int64_t index) {
  restoreBody body;
  if (!readJSON(w, r, body)) return;
  // Looked up before remember, so a step that no longer exists answers 404 without leaving an undo
  // step behind.
  auto earlier = lookAt(s.sess, index, body.step);
  if (!earlier) {
    sendError(w, 404, "This earlier version of the spread is no longer available.");
    return;
  }
  s.sess.remember(r.changeLabel);
  putLook(s.sess, index, *earlier);
  sendJSON(w, s.sess.albumView());
}

}  // namespace

// The past looks of a spread go with the spread tools.
void addSpreadToolRoutes(Studio& s, Router& routes) {
  routes.add("POST /api/spreads/{index}/duplicate", withSpread(s, handleDuplicateSpread), spreadLabel("Copied %s"));
  routes.add("POST /api/spreads/{index}/flip", withSpread(s, handleFlipSpread),
             spreadLabel("Swapped the left and right pages of %s"));
  routes.add("POST /api/spreads/{index}/flip-page", withSpread(s, handleFlipPage));
  routes.add("POST /api/spreads/{index}/shuffle-photos", withSpread(s, handleShufflePhotos),
             spreadLabel("Mixed up which photo goes where on %s"));
  routes.add("POST /api/spreads/{index}/layer", withSpread(s, handleLayer), spreadLabel("Changed what's in front on %s"));
  // The first text serves a single photo and the second several: ids 3 and 4 on spread 1 give
  // "Look on 2 photos on spread 1".
  routes.add("POST /api/spreads/{index}/photo-look", withSpread(s, handlePhotoLook),
             photosLabel("Photo look on %s", "Look on {} photos on {}"));
  routes.add("GET /api/spreads/{index}/past", withSpread(s, handlePastLooks));
  routes.add("POST /api/spreads/{index}/restore", withSpread(s, handleRestoreLook), spreadLabel("Put %s back as it was"));
  addSavedLayoutRoutes(s, routes);
}

}  // namespace studio

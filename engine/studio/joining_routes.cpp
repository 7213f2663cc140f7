// The routes that bring photos onto a spread, take them off, send them elsewhere, swap another
// photo in, link them and arrange them in order.
#include "core/json_fields.h"
#include "studio/answers.h"
#include "studio/edit/arrange_order.h"
#include "studio/edit/drops.h"
#include "studio/edit/joining.h"
#include "studio/edit/photo_copies.h"
#include "studio/routes.h"
#include "studio/studio.h"

namespace studio {

namespace {

// The same list goes to the declaring and the walking macro, so a field added here reaches both
// the struct and the walk over it.
#define STUDIO_PHOTOS_BODY_FIELDS(F)   \
  F(int64_t, photoId, kept)              \
  F(std::vector<int64_t>, photoIds, kept) \
  F(std::vector<int64_t>, textIds, kept)  \
  F(int64_t, to, kept)                   \
  F(std::string, page, kept)
struct photosBody {
  TV_DECLARE_FIELDS(STUDIO_PHOTOS_BODY_FIELDS)
};
TV_WALK_FIELDS(photosBody, STUDIO_PHOTOS_BODY_FIELDS)

void handleAddPhoto(Studio& s, Response& w, const Request& r, int64_t index) {
  photosBody body;
  // The body is read before anything is remembered, so one that can't be read adds no undo step.
  // readJSON holds the response too, and on false the handler writes nothing more.
  if (!readJSON(w, r, body)) return;
  // Remembered before the add is tried, so a refused add leaves its undo step behind as well.
  s.sess.remember(r.changeLabel);
  // A list wins over the single number: with photoId 5 and photoIds [9], only 9 is added.
  answer(s, w, body.photoIds.empty() ? addPhoto(s.sess, index, body.photoId) : addPhotos(s.sess, index, body.photoIds));
}

void handleRemovePhoto(Studio& s, Response& w, const Request& r, int64_t index) {
  photosBody body;
  if (!readJSON(w, r, body)) return;
  s.sess.remember(r.changeLabel);
  // The single photoId counts only when both lists are empty. With photoId 5 and textIds [2], text
  // 2 goes and photo 5 stays; with photoIds [8,9] and textIds [2], both photos and the text go.
  if (!body.photoIds.empty()) {
    takeOut(s.sess, index, body.photoIds);
  } else if (body.textIds.empty()) {
    takeOut(s.sess, index, {body.photoId});
  }
  auto& texts = s.sess.design->spreads[index].texts;
  // An id that no text on the spread has is passed over without an error, and the texts left keep
  // their order.
  for (int64_t id : body.textIds) std::erase_if(texts, [&](const album::TextBox& t) { return t.id == id; });
  answer(s, w, {});
}

void handleSend(Studio& s, Response& w, const Request& r, int64_t index) {
  photosBody body;
  if (!readJSON(w, r, body)) return;
  s.sess.remember(r.changeLabel);
  // A single number becomes a list of one, so sending has just one form to deal with: photoId 4 is
  // sent as [4].
  if (body.photoIds.empty()) body.photoIds = {body.photoId};
  answer(s, w, sendPhotosOnto(s.sess, index, body.photoIds, body.to, body.page));
}

void handleToPage(Studio& s, Response& w, const Request& r, int64_t index) {
  photosBody body;
  if (!readJSON(w, r, body)) return;
  s.sess.remember(r.changeLabel);
  answer(s, w, moveToPage(s.sess, index, body.photoId, body.page));
}

#define STUDIO_REPLACE_BODY_FIELDS(F) \
  F(int64_t, photoId, kept)           \
  F(int64_t, withPhotoId, kept)       \
  F(bool, keepFrame, kept)
struct replaceBody {
  TV_DECLARE_FIELDS(STUDIO_REPLACE_BODY_FIELDS)
};
TV_WALK_FIELDS(replaceBody, STUDIO_REPLACE_BODY_FIELDS)

void handleReplace(Studio& s, Response& w, const Request& r, int64_t index) {
  replaceBody body;
  if (!readJSON(w, r, body)) return;
  s.sess.remember(r.changeLabel);
  answer(s, w, replacePhoto(s.sess, index, body.photoId, body.withPhotoId, body.keepFrame));
}

#define STUDIO_LINK_BODY_FIELDS(F)      \
  F(std::vector<int64_t>, photoIds, kept) \
  F(bool, unlink, kept)
struct linkBody {
  TV_DECLARE_FIELDS(STUDIO_LINK_BODY_FIELDS)
};
TV_WALK_FIELDS(linkBody, STUDIO_LINK_BODY_FIELDS)

void handleLink(Studio& s, Response& w, const Request& r, int64_t index) {
  linkBody body;
  if (!readJSON(w, r, body)) return;
  s.sess.remember(r.changeLabel);
  // Unlinking answers and returns here, so that the same photos aren't linked again below.
  if (body.unlink) {
    unlinkPhotos(s.sess, index, body.photoIds);
    answer(s, w, {});
    return;
  }
  answer(s, w, linkPhotos(s.sess, index, body.photoIds));
}

#define STUDIO_ARRANGE_BODY_FIELDS(F)   \
  F(std::vector<int64_t>, order, kept)    \
  F(bool, preview, kept)                  \
  F(int64_t, moved, kept)                 \
  F(std::vector<int64_t>, together, kept) \
  F(std::string, page, kept)
struct arrangeBody {
  TV_DECLARE_FIELDS(STUDIO_ARRANGE_BODY_FIELDS)
};
TV_WALK_FIELDS(arrangeBody, STUDIO_ARRANGE_BODY_FIELDS)

void handleArrange(Studio& s, Response& w, const Request& r, int64_t index) {
  arrangeBody body;
  if (!readJSON(w, r, body)) return;
  // A preview branches off before remember, so dragging photos about fills no undo steps. It
  // answers with an object holding only boxes, or with status 400 and the reason when the order
  // can't be laid out.
  if (body.preview) {
    auto boxes = previewOrder(s.sess, index, body.order, body.moved, body.page, body.together);
    if (!boxes) {
      sendError(w, 400, boxes.error().message());
      return;
    }
    core::json::Writer out;
    out.begin_object();
    out.key("boxes");
    // The boxes are moved out of the result here, so it must not be read after this.
    core::json::write_value(out, album::List<album::PhotoBox>(std::move(*boxes)));
    out.end_object();
    sendJSON(w, core::json::Text{out.text()});
    return;
  }
  s.sess.remember(r.changeLabel);
  // Takes the same arguments as previewOrder, so the drop is worked out from the same order, moved
  // photo, page and together list as the preview before it.
  answer(s, w, arrangeInOrder(s.sess, index, body.order, body.moved, body.page, body.together));
}

}  // namespace

void addJoiningRoutes(Studio& s, Router& routes) {
  routes.add("POST /api/spreads/{index}/add", withSpread(s, handleAddPhoto), spreadLabel("Added a photo to %s"));
  // The two wordings are for one photo and for several: taking 8 and 9 off spread 2 is labelled
  // "Took 2 photos off spread 2".
  routes.add("POST /api/spreads/{index}/remove", withSpread(s, handleRemovePhoto),
             photosLabel("Took a photo off %s", "Took {} photos off {}"));
  routes.add("POST /api/spreads/{index}/send", withSpread(s, handleSend), spreadLabel("Sent a photo away from %s"));
  routes.add("POST /api/spreads/{index}/to-page", withSpread(s, handleToPage));
  routes.add("POST /api/spreads/{index}/replace", withSpread(s, handleReplace),
             spreadLabel("Swapped in another photo on %s"));
  routes.add("POST /api/spreads/{index}/link", withSpread(s, handleLink), spreadLabel("Linked photos on %s"));
  routes.add("POST /api/spreads/{index}/arrange", withSpread(s, handleArrange), spreadLabel("Arranged %s again"));
}

}  // namespace studio

// The routes of a spread's paper, the shared paper and colour suggestions.
#include "covers/paper.h"
#include "studio/edit/layout_choice.h"
#include "studio/edit/spread_paper.h"

#include "core/json_fields.h"
#include "studio/answers.h"
#include "studio/routes.h"
#include "studio/studio.h"

namespace studio {

// ---- routes ----

namespace {

#define STUDIO_BACKGROUND_BODY_FIELDS(F)    \
  F(std::string, colour, kept)               \
  F(bool, all, kept)                         \
  F(std::string, page, kept)                 \
  F(std::optional<std::string>, right, omit)
// The colour applies to the page named; right is a second colour for the right page, sent when
// both change at once.
struct backgroundBody {
  TV_DECLARE_FIELDS(STUDIO_BACKGROUND_BODY_FIELDS)
};
TV_WALK_FIELDS(backgroundBody, STUDIO_BACKGROUND_BODY_FIELDS)

// One paper member (null or missing: none) and whether it goes on every spread or continues a
// drag.
#define STUDIO_PAPER_BODY_FIELDS(F, T, key) \
  F(std::optional<T>, key, omit)            \
  F(bool, all, kept)                        \
  F(bool, continuing, kept)
#define STUDIO_PATTERN_BODY_FIELDS(F) STUDIO_PAPER_BODY_FIELDS(F, album::Pattern, pattern)
#define STUDIO_TEXTURE_BODY_FIELDS(F) STUDIO_PAPER_BODY_FIELDS(F, album::Texture, texture)
#define STUDIO_BACKDROP_BODY_FIELDS(F) STUDIO_PAPER_BODY_FIELDS(F, album::Backdrop, backdrop)
struct patternBody {
  TV_DECLARE_FIELDS(STUDIO_PATTERN_BODY_FIELDS)
};
TV_WALK_FIELDS(patternBody, STUDIO_PATTERN_BODY_FIELDS)
struct textureBody {
  TV_DECLARE_FIELDS(STUDIO_TEXTURE_BODY_FIELDS)
};
TV_WALK_FIELDS(textureBody, STUDIO_TEXTURE_BODY_FIELDS)
struct backdropBody {
  TV_DECLARE_FIELDS(STUDIO_BACKDROP_BODY_FIELDS)
};
TV_WALK_FIELDS(backdropBody, STUDIO_BACKDROP_BODY_FIELDS)

#define STUDIO_BAND_BODY_FIELDS(F) \
  F(std::string, page, kept)       \
  F(std::string, colour, kept)
struct bandBody {
  // An empty page takes the band away, an empty colour leaves the choice to the spread's photos.
  TV_DECLARE_FIELDS(STUDIO_BAND_BODY_FIELDS)
};
TV_WALK_FIELDS(bandBody, STUDIO_BAND_BODY_FIELDS)
#define STUDIO_SHARED_BODY_FIELDS(F) \
  F(bool, on, kept)
struct sharedBody {
  TV_DECLARE_FIELDS(STUDIO_SHARED_BODY_FIELDS)
};
TV_WALK_FIELDS(sharedBody, STUDIO_SHARED_BODY_FIELDS)
void handleBackground(Studio& s, Response& w, const Request& r, int64_t index) {
  backgroundBody body;
  if (!readJSON(w, r, body)) return;
  // The undo step is stored before anything changes, and once for both pages. It therefore exists
  // even when a colour is refused afterwards.
  s.sess.remember(r.changeLabel);
  core::Status err = setBackground(s.sess, index, body.colour, body.all, body.page);
  // A status counts as true on success, so the right page is painted only after the first colour
  // was accepted. If the right colour is then refused, the first change stays and the answer is
  // the refusal.
  if (err && body.right) err = setBackground(s.sess, index, *body.right, body.all, "right");
  answer(s, w, err);
}

// A null pattern takes the present one away. A body that can't be read returns before the undo
// step is stored; the other handlers here that change the album keep the same order.
void handlePattern(Studio& s, Response& w, const Request& r, int64_t index) {
  patternBody body;
  if (!readJSON(w, r, body)) return;
  s.sess.remember(r.changeLabel);
  answer(s, w, setPattern(s.sess, index, body.pattern, body.all));
}

// Works like the pattern: null removes the texture, and all carries the change to the other
// spreads.
void handleTexture(Studio& s, Response& w, const Request& r, int64_t index) {
  textureBody body;
  if (!readJSON(w, r, body)) return;
  s.sess.remember(r.changeLabel);
  answer(s, w, setTexture(s.sess, index, body.texture, body.all));
}

// Null removes the photo behind the spread. While a slider or photo is dragged the requests
// continue one edit, so undo goes back to the state before the drag.
void handleBackdrop(Studio& s, Response& w, const Request& r, int64_t index) {
  backdropBody body;
  if (!readJSON(w, r, body)) return;
  // A drag sends many of these; only its first stores an undo step.
  if (body.continuing) {
    // Still counted as an edit, so that the album shows as unsaved although no undo step is added.
    ++s.sess.edits;
  } else {
    s.sess.remember(r.changeLabel);
  }
  answer(s, w, setBackdrop(s.sess, index, body.backdrop));
}

// One band for one spread; setBand refuses a page it doesn't know, and that refusal becomes the
// answer.
void handleBand(Studio& s, Response& w, const Request& r, int64_t index) {
  bandBody body;
  if (!readJSON(w, r, body)) return;
  s.sess.remember(r.changeLabel);
  answer(s, w, setBand(s.sess, index, body.page, body.colour));
}

// Switches sharing on from this spread's paper or off again. Sharing has no refusal to report,
// hence the empty status, which means success.
void handleSharePaper(Studio& s, Response& w, const Request& r, int64_t index) {
  sharedBody body;
  if (!readJSON(w, r, body)) return;
  s.sess.remember(r.changeLabel);
  sharePaper(s.sess, index, body.on);
  answer(s, w, {});
}

// Suggests colours from the photos on the spread, or from a single one when the query names it. It
// only reads, so there is no undo step.
void handleSpreadColours(Studio& s, Response& w, const Request& r, int64_t index) {
  std::vector<int64_t> ids = photoIDsOn(s.sess, index);
  // A photo's ID is its position in the list, so the range check is enough. A value such as "abc",
  // or 40 in a smaller shoot, is ignored and the spread's own photos are used.
  if (auto photo = pathNumberFromQuery(r, "photo");
      photo && *photo >= 0 && *photo < static_cast<int64_t>(s.sess.design->photos.size())) {
    ids = {*photo};
  }
  sendJSON(w, toJSON(covers::spreadColours(s.sess.design->photos, ids)));
}

// Takes neither the studio nor a spread, so the list is available before an album is open.
void handlePatterns(Response& w, Request&) {
  core::json::Writer out;
  core::json::write_value(out, album::PatternDesigns());
  sendJSON(w, core::json::Text{out.text()});
}

// Switching off gets a fixed wording, because each spread returns to its own paper and naming one
// would mislead. Otherwise the spread's name is filled in, as in "Background of spread 1 on every
// spread".
LabelRule sharedLabel() {
  return [on = spreadLabel("Background of %s on every spread")](const session& sess, const Request& r,
                                                                  const core::json::Value& body) {
    const core::json::Value* m = core::json::find(body, "on");
    // The explicit std::string keeps the return type the same as that of the other branch, since
    // the lambda's type is deduced.
    if (m != nullptr && m->is_boolean() && !m->get<bool>()) return std::string("Each spread's own background back");
    return on(sess, r, body);
  };
}

}  // namespace

// Routes that change the album carry a rule for their undo label; the two that only read have
// none. Changes that can go to the whole album use everySpreadLabel, which says "every spread"
// when all is sent; backdrop and band concern one spread and use spreadLabel.
void addPaperRoutes(Studio& s, Router& routes) {
  routes.add("POST /api/spreads/{index}/background", withSpread(s, handleBackground),
             everySpreadLabel("Background colour on %s"));
  routes.add("POST /api/spreads/{index}/background/shared", withSpread(s, handleSharePaper), sharedLabel());
  routes.add("POST /api/spreads/{index}/pattern", withSpread(s, handlePattern), everySpreadLabel("Pattern on %s"));
  routes.add("POST /api/spreads/{index}/texture", withSpread(s, handleTexture), everySpreadLabel("Texture on %s"));
  routes.add("POST /api/spreads/{index}/backdrop", withSpread(s, handleBackdrop), spreadLabel("Photo behind %s"));
  routes.add("POST /api/spreads/{index}/band", withSpread(s, handleBand), spreadLabel("Colour band on %s"));
  routes.add("GET /api/spreads/{index}/colours", withSpread(s, handleSpreadColours));
  routes.add("GET /api/patterns", handlePatterns);
}

}  // namespace studio

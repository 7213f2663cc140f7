// The routes of a spread's paper, the shared paper and colour suggestions.
#include "studio/edit/spread_paper.h"

#include "album/json.h"
#include "core/json_fields.h"
#include "studio/answers.h"
#include "studio/routes.h"
#include "studio/studio.h"

namespace studio {

// ---- routes ----

namespace {

struct backgroundBody {
  std::string colour;
  bool all = false;
  std::string page;
  std::optional<std::string> right;
};

core::Status readInto(const core::json::Value& v, backgroundBody& b) {
  if (auto s = core::json::get(v, "colour", b.colour); !s) return s;
  if (auto s = core::json::get(v, "all", b.all); !s) return s;
  if (auto s = core::json::get(v, "page", b.page); !s) return s;
  return core::json::get(v, "right", b.right);
}

// A record member that may be null: null and a missing member both mean none.
template <class T>
core::Status getRecord(const core::json::Value& v, std::string_view key, std::optional<T>& out) {
  const core::json::Value* m = core::json::find(v, key);
  if (m == nullptr || m->is_null()) return {};
  T rec{};
  if (auto s = album::Decode(*m, rec); !s) return core::fail(core::json::in_field(key, s.error()));
  out = std::move(rec);
  return {};
}

template <class T>
struct paperBody {
  std::optional<T> value;
  bool all = false;
  bool continuing = false;
};

template <class T>
core::Status readPaperBody(const core::json::Value& v, std::string_view key, paperBody<T>& b) {
  if (auto s = getRecord(v, key, b.value); !s) return s;
  if (auto s = core::json::get(v, "all", b.all); !s) return s;
  return core::json::get(v, "continuing", b.continuing);
}

struct patternBody : paperBody<album::Pattern> {};
struct textureBody : paperBody<album::Texture> {};
struct backdropBody : paperBody<album::Backdrop> {};
core::Status readInto(const core::json::Value& v, patternBody& b) { return readPaperBody(v, "pattern", b); }
core::Status readInto(const core::json::Value& v, textureBody& b) { return readPaperBody(v, "texture", b); }
core::Status readInto(const core::json::Value& v, backdropBody& b) { return readPaperBody(v, "backdrop", b); }

#define STUDIO_BAND_BODY_FIELDS(F) \
  F(std::string, page, kept)       \
  F(std::string, colour, kept)
struct bandBody {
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
  s.sess.remember(r.changeLabel);
  core::Status err = setBackground(s.sess, index, body.colour, body.all, body.page);
  if (err && body.right) err = setBackground(s.sess, index, *body.right, body.all, "right");
  answer(s, w, err);
}

void handlePattern(Studio& s, Response& w, const Request& r, int64_t index) {
  patternBody body;
  if (!readJSON(w, r, body)) return;
  s.sess.remember(r.changeLabel);
  answer(s, w, setPattern(s.sess, index, body.value, body.all));
}

void handleTexture(Studio& s, Response& w, const Request& r, int64_t index) {
  textureBody body;
  if (!readJSON(w, r, body)) return;
  s.sess.remember(r.changeLabel);
  answer(s, w, setTexture(s.sess, index, body.value, body.all));
}

void handleBackdrop(Studio& s, Response& w, const Request& r, int64_t index) {
  backdropBody body;
  if (!readJSON(w, r, body)) return;
  // A drag sends many of these; only its first stores an undo step.
  if (body.continuing) {
    ++s.sess.edits;
  } else {
    s.sess.remember(r.changeLabel);
  }
  answer(s, w, setBackdrop(s.sess, index, body.value));
}

void handleBand(Studio& s, Response& w, const Request& r, int64_t index) {
  bandBody body;
  if (!readJSON(w, r, body)) return;
  s.sess.remember(r.changeLabel);
  answer(s, w, setBand(s.sess, index, body.page, body.colour));
}

void handleSharePaper(Studio& s, Response& w, const Request& r, int64_t index) {
  sharedBody body;
  if (!readJSON(w, r, body)) return;
  s.sess.remember(r.changeLabel);
  sharePaper(s.sess, index, body.on);
  answer(s, w, {});
}

void handleSpreadColours(Studio& s, Response& w, const Request& r, int64_t index) {
  std::vector<int64_t> ids = s.sess.photoIDsOn(index);
  if (auto photo = pathNumberFromQuery(r, "photo");
      photo && *photo >= 0 && *photo < static_cast<int64_t>(s.sess.design->photos.size())) {
    ids = {*photo};
  }
  sendJSON(w, toJSON(spreadColours(s.sess.design->photos, ids)));
}

void handlePatterns(Response& w, Request&) {
  core::json::Writer out;
  core::json::write_value(out, album::PatternDesigns());
  sendJSON(w, core::json::Text{out.text()});
}

LabelRule sharedLabel() {
  return [on = spreadLabel("Background of %s on every spread")](const session& sess, const Request& r,
                                                                  const core::json::Value& body) {
    const core::json::Value* m = core::json::find(body, "on");
    if (m != nullptr && m->is_boolean() && !m->get<bool>()) return std::string("Each spread's own background back");
    return on(sess, r, body);
  };
}

}  // namespace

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

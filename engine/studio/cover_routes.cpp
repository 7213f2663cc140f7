// The cover routes: the cover's names and date, the photos proposed for it, and designing a
// spread by name.
#include "core/json_fields.h"
#include "core/log.h"
#include "studio/answers.h"
#include "studio/edit/cover_designs.h"
#include "studio/edit/cover_words.h"
#include "studio/edit/spread_designs.h"
#include "studio/routes.h"
#include "studio/studio.h"

namespace studio {

namespace {

#define STUDIO_COVER_WORDS_BODY_FIELDS(F) \
  F(std::string, names, kept)             \
  F(std::string, date, kept)
struct coverWordsBody {
  TV_DECLARE_FIELDS(STUDIO_COVER_WORDS_BODY_FIELDS)
};
TV_WALK_FIELDS(coverWordsBody, STUDIO_COVER_WORDS_BODY_FIELDS)

#define STUDIO_SPREAD_DESIGN_BODY_FIELDS(F) \
  F(std::string, design, kept)              \
  F(bool, fresh, kept)
struct spreadDesignBody {
  TV_DECLARE_FIELDS(STUDIO_SPREAD_DESIGN_BODY_FIELDS)
};
TV_WALK_FIELDS(spreadDesignBody, STUDIO_SPREAD_DESIGN_BODY_FIELDS)

void handleCoverWords(Studio& s, Response& w, const Request& r) {
  coverWordsBody body;
  if (!readJSON(w, r, body)) return;
  std::lock_guard lock(s.mu);
  if (!s.sess.design) {
    sendError(w, 400, "Open an album first.");
    return;
  }
  s.sess.remember(labelFor(s.sess, r));
  if (setCoverWords(s.sess, body.names, body.date) && !s.sess.projectID.empty()) {
    const std::string names = s.sess.designNames;
    // The cover has its new names whether or not the library keeps them.
    if (auto st = s.library->Update(s.sess.projectID, [&](projects::Project& p) { p.client = names; }); !st) {
      core::logf("cover words: the library kept the old client name: {}", st.error().message());
    }
  }
  sendJSON(w, s.sess.albumView());
}

void handleCoverPicks(Studio& s, Response& w, const Request&) {
  warmAICache(s);
  std::lock_guard lock(s.mu);
  core::json::Value list = core::json::Value::array();
  if (s.sess.design) {
    for (int64_t id : albumCoverPicks(*s.sess.design, people(s.sess, editContextOf(s)))) list.push_back(id);
  }
  sendJSON(w, list);
}

void handleSpreadDesign(Studio& s, Response& w, const Request& r, int64_t index) {
  spreadDesignBody body;
  if (!readJSON(w, r, body)) return;
  s.sess.remember(r.changeLabel);
  answer(s, w, designSpreadWith(s.sess, editContextOf(s), index, body.design, body.fresh));
}

}  // namespace

void addCoverRoutes(Studio& s, Router& routes) {
  routes.add("POST /api/album/cover-words", withStudio(s, handleCoverWords), "Names and date on the cover");
  routes.add("GET /api/cover/picks", withStudio(s, handleCoverPicks));
  // A design picks its photos by who is in them.
  routes.add("POST /api/spreads/{index}/design", withAICacheWarm(s, withSpread(s, handleSpreadDesign)), designLabel());
}

}  // namespace studio

// The cover routes: the cover's names and date, the photos proposed for it, designing a spread by
// name and the previews of every design it could take, the cover's own colour, and the lab's
// cover guide.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json_fields.h"
#include "core/log.h"
#include "covers/cover_designs.h"
#include "studio/answers.h"
#include "studio/edit/cover_guide.h"
#include "studio/edit/cover_words.h"
#include "studio/edit/design_previews.h"
#include "studio/edit/own_colour.h"
#include "studio/edit/spread_designs.h"
#include "studio/library.h"
#include "studio/routes.h"
#include "studio/shoot.h"
#include "studio/static_file.h"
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

#define STUDIO_COVER_COLOUR_BODY_FIELDS(F) F(std::string, colour, kept)
struct coverColourBody {
  TV_DECLARE_FIELDS(STUDIO_COVER_COLOUR_BODY_FIELDS)
};
TV_WALK_FIELDS(coverColourBody, STUDIO_COVER_COLOUR_BODY_FIELDS)

#define STUDIO_COVER_GUIDE_BODY_FIELDS(F) \
  F(double, spine, kept)                  \
  F(bool, choose, kept)                   \
  F(bool, clear, kept)
struct coverGuideBody {
  TV_DECLARE_FIELDS(STUDIO_COVER_GUIDE_BODY_FIELDS)
};
TV_WALK_FIELDS(coverGuideBody, STUDIO_COVER_GUIDE_BODY_FIELDS)

// Which album is open, noted before the lock is let go so that the answer goes to the same one.
struct openAlbum {
  std::string projectID, folder, shootKey;
  bool operator==(const openAlbum&) const = default;
};
openAlbum openAlbumOf(const session& sess) { return {sess.projectID, sess.folder, sess.shootKey}; }

void handleCoverGuide(Studio& s, Response& w, const Request& r) {
  coverGuideBody body;
  if (!readJSON(w, r, body)) return;
  std::unique_lock lock(s.mu);
  if (!s.sess.design) return sendError(w, 404, "Create an album first.");
  std::string chosen;
  if (body.choose) {
    const openAlbum before = openAlbumOf(s.sess);
    // Other requests go on while the picker is open; it may stay open for minutes.
    lock.unlock();
    chosen = chooseImage(s);
    lock.lock();
    if (!s.sess.design || openAlbumOf(s.sess) != before) return sendError(w, 409, "The album has been closed.");
  }
  s.sess.remember(labelFor(s.sess, r));
  s.sess.design->cover = changedGuide(s.sess.design->cover, body.spine, body.clear, chosen);
  answer(s, w, {});
}

void handleCoverGuideImage(Studio& s, Response& w, const Request& r) {
  std::string path;
  {
    std::lock_guard lock(s.mu);
    if (!s.sess.design) return sendError(w, 404, "Create an album first.");
    path = s.sess.design->cover.image;
  }
  auto picture = readGuidePicture(path);
  if (!picture) return pageNotFound(w);
  w.status = 200;
  w.headers.set("Content-Type", picture->type);
  serveFileBytes(w, r, std::move(picture->bytes), picture->modified);
}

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

void handleCoverColour(Studio& s, Response& w, const Request& r, int64_t index) {
  coverColourBody body;
  if (!readJSON(w, r, body)) return;
  s.sess.remember(r.changeLabel);
  answer(s, w, setCoverColour(s.sess, editContextOf(s), index, body.colour));
}

// The ids of a "designs" query: "notebook,confetti"; empty pieces are nothing asked.
std::vector<std::string> askedDesigns(std::string_view list) {
  std::vector<std::string> out;
  while (!list.empty()) {
    const size_t comma = list.find(',');
    if (std::string_view id = list.substr(0, comma); !id.empty()) out.emplace_back(id);
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
  }
  return out;
}

// No undo step: every preview is taken back before the answer goes out. Without a query, every
// design offered first; with "designs", those alone, so that a group of designs the photographer
// opens is drawn then and not each time the cover is.
void handleDesignPreviews(Studio& s, Response& w, const Request& r, int64_t index) {
  std::map<std::string, album::Spread> previews;
  if (const std::optional<std::string> asked = r.queryValue("designs")) {
    auto only = designPreviews(s.sess, editContextOf(s), index, askedDesigns(*asked));
    if (!only) return sendError(w, 400, only.error().message());
    previews = std::move(*only);
  } else {
    previews = designPreviews(s.sess, editContextOf(s), index);
  }
  core::json::Writer out;
  out.begin_object();
  for (const auto& [id, spread] : previews) {
    out.key(id);
    core::json::write_value(out, spread);
  }
  out.end_object();
  sendJSON(w, core::json::Text{out.text()});
}

}  // namespace

void addCoverRoutes(Studio& s, Router& routes) {
  routes.add("POST /api/album/cover-words", withStudio(s, handleCoverWords), "Names and date on the cover");
  routes.add("GET /api/cover/picks", withStudio(s, handleCoverPicks));
  // Both take the album lock themselves: the guide lets it go while the picker is open, and the
  // picture is read without it.
  routes.add("POST /api/album/cover-guide", withStudio(s, handleCoverGuide), "Lab cover template");
  routes.add("GET /api/album/cover-guide/image", withStudio(s, handleCoverGuideImage));
  // A design picks its photos by who is in them, and so do the designs a colour or a preview tries.
  routes.add("POST /api/spreads/{index}/design", withAICacheWarm(s, withSpread(s, handleSpreadDesign)), designLabel());
  routes.add("POST /api/spreads/{index}/cover-colour", withAICacheWarm(s, withSpread(s, handleCoverColour)));
  routes.add("GET /api/spreads/{index}/design-previews", withAICacheWarm(s, withSpread(s, handleDesignPreviews)));
}

}  // namespace studio

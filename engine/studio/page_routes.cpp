// The page routes: texts, page kinds, the cover and the closing page, and the fonts, paper grain
// tiles and ornament pictures the editor draws with.
//
// The asset routes take no album lock and need no album. Their names are looked up in the
// program's own catalogues (and the user's fonts by key), so no part of a request ever names a
// file; anything not found answers the plain 404 of the route table.
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "album/json.h"
#include "album/rules.h"
#include "core/json_fields.h"
#include "covers/designs.h"
#include "fonts/fonts.h"
#include "ornament/ornament.h"
#include "picture/encode.h"
#include "studio/answers.h"
#include "studio/edit/page_kinds.h"
#include "studio/edit/texts.h"
#include "studio/routes.h"
#include "studio/studio.h"
#include "texture/grains.h"
#include "texture/texture.h"

namespace studio {

namespace {

// ---- the asset routes ----

constexpr std::string_view kKeep = "max-age=31536000";

void notFound(Response& w) { httpError(w, 404, "404 page not found"); }

void sendBytes(Response& w, std::string_view type, std::string_view caching, std::string body) {
  w.status = 200;
  w.headers.set("Content-Type", std::string(type));
  w.headers.set("Cache-Control", std::string(caching));
  w.body = std::move(body);
}

// "linen.png" and "linen" name the same picture.
std::string_view pictureName(const Request& r) {
  std::string_view name = r.params.at("name");
  if (name.size() > 4 && name.ends_with(".png")) name.remove_suffix(4);
  return name;
}

void handleFonts(Response& w, Request&) { sendJSON(w, core::json::Text{fonts::toJSON(fonts::Available())}); }

void handleTexture(Response& w, Request& r) {
  const picture::NRGBA* tile = texture::ScreenTile(pictureName(r));
  if (!tile) return notFound(w);
  auto png = picture::encodePNG(*tile);
  if (!png) throw std::runtime_error("encoding a grain tile: " + png.error().message());
  sendBytes(w, "image/png", kKeep, std::move(*png));
}

// The grains the editor offers, in their order: [{"name", "label"}].
void handleGrains(Response& w, Request&) {
  core::json::Value list = core::json::Value::array();
  for (const texture::Grain& g : texture::Grains()) {
    core::json::Value row = core::json::Value::object();
    row["name"] = g.name;
    row["label"] = g.label;
    list.push_back(std::move(row));
  }
  sendJSON(w, list);
}

// The cover designs offered first, the classic looks, the catalogue's groups, the name of every
// design of the catalogue and of every classic look, as the history names them: {"designs":
// [id…], "classic": [id…], "groups": [{"id", "name", "designs": [id…]}…], "names": {id: name},
// "classicNames": {id: name}}.
void handleCoverDesigns(Response& w, Request&) {
  core::json::Writer out;
  out.begin_object();
  out.key("designs");
  out.begin_array();
  for (std::string_view id : covers::featuredDesigns()) out.value(id);
  out.end_array();
  auto list = [&](std::string_view key, const std::vector<std::string_view>& ids) {
    out.key(key);
    out.begin_array();
    for (std::string_view id : ids) out.value(id);
    out.end_array();
  };
  list("classic", covers::classicLooks());
  // A full spread's looks with their titles, apart from the cover designs' names.
  for (auto [key, ids] : {std::pair{"finishes", &covers::finishes()}, std::pair{"paperLooks", &covers::paperLooks()}}) {
    out.key(key);
    out.begin_array();
    for (std::string_view id : *ids) {
      out.begin_object();
      out.key("id");
      out.value(id);
      out.key("name");
      out.value(covers::designName(id));
      out.end_object();
    }
    out.end_array();
  }
  // Every design of the catalogue by its group, for the photographer looking beyond those
  // offered first.
  out.key("groups");
  out.begin_array();
  for (const covers::coverGroup& g : covers::coverGroups()) {
    out.begin_object();
    out.key("id");
    out.value(g.id);
    out.key("name");
    out.value(g.name);
    out.key("designs");
    out.begin_array();
    for (const covers::coverDesign& d : g.designs) out.value(d.id);
    out.end_array();
    out.end_object();
  }
  out.end_array();
  out.key("names");
  out.begin_object();
  for (const covers::coverDesign& d : covers::coverDesigns()) {
    out.key(d.id);
    out.value(d.name);
  }
  out.end_object();
  out.key("classicNames");
  out.begin_object();
  for (std::string_view id : covers::classicLooks()) {
    out.key(id);
    out.value(covers::labelOfDesign(id));
  }
  out.end_object();
  out.end_object();
  sendJSON(w, core::json::Text{out.take()});
}

void handleOrnament(Response& w, Request& r) {
  auto bytes = ornament::File(pictureName(r));
  if (!bytes) return notFound(w);
  sendBytes(w, "image/png", kKeep, std::string(*bytes));
}

void handleBundledFont(Response& w, Request& r) {
  auto bytes = fonts::BundledFile(r.params.at("name"));
  if (!bytes) return notFound(w);
  sendBytes(w, "font/ttf", kKeep, std::string(*bytes));
}

void handleYourFont(Response& w, Request& r) {
  auto bytes = fonts::YourFile(r.params.at("key"));
  if (!bytes) return notFound(w);
  std::string_view type = bytes->starts_with("OTTO") ? "font/otf" : "font/ttf";
  sendBytes(w, type, "no-cache", std::move(*bytes));
}

// ---- decorations ----

void handleClearOrnaments(Studio& s, Response& w, const Request& r, int64_t index) {
  s.sess.remember(r.changeLabel);
  s.sess.design->spreads[static_cast<size_t>(index)].ornaments.clear();
  answer(s, w, {});
}

#define STUDIO_PART_BODY_FIELDS(F) \
  F(std::string, kind, kept)       \
  F(int64_t, index, kept)
struct partBody {
  TV_DECLARE_FIELDS(STUDIO_PART_BODY_FIELDS)
};
TV_WALK_FIELDS(partBody, STUDIO_PART_BODY_FIELDS)

void handleRemovePart(Studio& s, Response& w, const Request& r, int64_t index) {
  partBody b;
  if (!readJSON(w, r, b)) return;
  album::Spread& spread = s.sess.design->spreads[static_cast<size_t>(index)];
  // Tried on a copy first: a removal that cannot be done leaves no undo step behind.
  album::Spread changed = spread;
  if (!changed.RemovePart(b.kind, b.index)) return httpError(w, 400, "That is no longer on the page.");
  s.sess.remember(r.changeLabel);
  spread.blocks = std::move(changed.blocks);
  spread.ornaments = std::move(changed.ornaments);
  answer(s, w, {});
}

// ---- texts ----

#define STUDIO_TEXTS_BODY_FIELDS(F) F(std::vector<album::TextBox>, texts, kept)
struct textsBody {
  TV_DECLARE_FIELDS(STUDIO_TEXTS_BODY_FIELDS)
};
TV_WALK_FIELDS(textsBody, STUDIO_TEXTS_BODY_FIELDS)

void handleAddText(Studio& s, Response& w, const Request& r, int64_t index) {
  album::TextBox box;
  if (!readJSON(w, r, box)) return;
  s.sess.remember(r.changeLabel);
  auto id = addText(s.sess, index, std::move(box));
  if (!id) return sendError(w, 400, id.error().message());
  sendJSON(w, core::json::Text{fmt::format(R"({{"album":{},"textId":{}}})", s.sess.albumView().text, *id)});
}

void handleUpdateTexts(Studio& s, Response& w, const Request& r, int64_t index) {
  textsBody b;
  if (!readJSON(w, r, b)) return;
  s.sess.remember(r.changeLabel);
  answer(s, w, updateTexts(s.sess, index, b.texts));
}

void handleUpdateText(Studio& s, Response& w, const Request& r, int64_t index) {
  auto id = pathNumber(w, r, "id");
  if (!id) return;
  album::TextBox box;
  if (!readJSON(w, r, box)) return;
  box.id = *id;
  s.sess.remember(r.changeLabel);
  answer(s, w, updateText(s.sess, index, std::move(box)));
}

void handleDeleteText(Studio& s, Response& w, const Request& r, int64_t index) {
  auto id = pathNumber(w, r, "id");
  if (!id) return;
  s.sess.remember(r.changeLabel);
  std::erase_if(s.sess.design->spreads[static_cast<size_t>(index)].texts,
                [&](const album::TextBox& t) { return t.id == *id; });
  answer(s, w, {});
}

// ---- page kinds, the cover and the closing page ----

#define STUDIO_KIND_BODY_FIELDS(F) \
  F(std::string, kind, kept)
struct kindBody {
  TV_DECLARE_FIELDS(STUDIO_KIND_BODY_FIELDS)
};
TV_WALK_FIELDS(kindBody, STUDIO_KIND_BODY_FIELDS)

void handleKind(Studio& s, Response& w, const Request& r, int64_t index) {
  kindBody b;
  if (!readJSON(w, r, b)) return;
  s.sess.remember(r.changeLabel);
  answer(s, w, setKind(s.sess, index, b.kind));
}

#define STUDIO_COVER_BODY_FIELDS(F) \
  F(bool, add, kept)
struct coverBody {
  TV_DECLARE_FIELDS(STUDIO_COVER_BODY_FIELDS)
};
TV_WALK_FIELDS(coverBody, STUDIO_COVER_BODY_FIELDS)

core::Status putCover(Studio& s, bool add) {
  if (!add) return removeCover(s.sess);
  const auto& spreads = s.sess.design->spreads;
  if (!spreads.empty() && spreads[0].kind == "cover") return core::fail("this album already has a cover");
  addDesignedCover(s.sess, editContextOf(s));
  return {};
}

bool addsCover(const Request& r) {
  Response unread;  // a body that cannot be read is answered by the route itself
  coverBody b;
  return readJSON(unread, r, b) && b.add;
}

void handleCover(Studio& s, Response& w, const Request& r) {
  coverBody b;
  if (!readJSON(w, r, b)) return;
  s.sess.remember(r.changeLabel);
  answer(s, w, putCover(s, b.add));
}

void handleClosing(Studio& s, Response& w, const Request& r) {
  s.sess.remember(r.changeLabel);
  answer(s, w, addClosingPage(s.sess));
}

}  // namespace

void addPageRoutes(Studio& s, Router& routes) {
  (void)covers::coverDesigns();  // the catalogue is joined once, before any request reads it
  routes.add("GET /api/fonts", handleFonts);
  routes.add("GET /api/textures", handleGrains);
  routes.add("GET /api/textures/{name}", handleTexture);
  routes.add("GET /api/ornaments/{name}", handleOrnament);
  routes.add("GET /api/cover-designs", handleCoverDesigns);
  routes.add("POST /api/spreads/{index}/ornaments/clear", withSpread(s, handleClearOrnaments),
             spreadLabel("Removed flowers and drawings from %s"));
  routes.add("POST /api/spreads/{index}/parts/remove", withSpread(s, handleRemovePart),
             spreadLabel("Removed a decoration from %s"));
  routes.add("GET /api/fonts/file/{name}", handleBundledFont);
  routes.add("GET /api/fonts/yours/{key}", handleYourFont);
  routes.add("POST /api/spreads/{index}/texts", withSpread(s, handleAddText), spreadLabel("Added words to %s"));
  routes.add("POST /api/spreads/{index}/texts/several", withSpread(s, handleUpdateTexts),
             spreadLabel("Changed words on %s"));
  routes.add("POST /api/spreads/{index}/texts/{id}", withSpread(s, handleUpdateText), spreadLabel("Changed words on %s"));
  routes.add("POST /api/spreads/{index}/texts/{id}/delete", withSpread(s, handleDeleteText),
             spreadLabel("Deleted words on %s"));
  routes.add("POST /api/spreads/{index}/kind", withSpread(s, handleKind), spreadLabel("Page type of %s"));
  // A cover put on is designed from the photos of who is in them; taking one off reads nothing.
  routes.add("POST /api/album/cover", withAICacheWarm(s, withAlbum(s, handleCover), addsCover),
             "Cover put on or taken off");
  routes.add("POST /api/album/closing", withAlbum(s, handleClosing), "Added a closing page");
}

}  // namespace studio

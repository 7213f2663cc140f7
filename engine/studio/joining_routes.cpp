// The routes that bring photos onto a spread, take them off, send them elsewhere, swap another
// photo in, link them and arrange them in order.
#include "core/json_fields.h"
#include "studio/answers.h"
#include "studio/edit/joining.h"
#include "studio/routes.h"
#include "studio/studio.h"

namespace studio {

namespace {

// A list of whole numbers under the key; a missing key or null leaves the list alone.
core::Status getIDs(const core::json::Value& v, std::string_view key, std::vector<int64_t>& out) {
  const core::json::Value* m = core::json::find(v, key);
  if (m == nullptr || m->is_null()) return {};
  if (!m->is_array()) return core::fail(core::json::in_field(key, core::json::wrong_kind("a list", *m)));
  std::vector<int64_t> ids;
  for (const auto& e : *m) {
    int64_t id = 0;
    if (auto ok = core::json::read(e, id); !ok) return core::fail(core::json::in_field(key, ok.error()));
    ids.push_back(id);
  }
  out = std::move(ids);
  return {};
}

template <class... S>
core::Status allOf(S... steps) {
  core::Status out;
  ((out = out ? steps() : out), ...);
  return out;
}

struct photosBody {
  int64_t photoId = 0;
  std::vector<int64_t> photoIds;
  std::vector<int64_t> textIds;
  int64_t to = 0;
  std::string page;
};

core::Status readInto(const core::json::Value& v, photosBody& b) {
  return allOf([&] { return core::json::get(v, "photoId", b.photoId); },
               [&] { return getIDs(v, "photoIds", b.photoIds); }, [&] { return getIDs(v, "textIds", b.textIds); },
               [&] { return core::json::get(v, "to", b.to); }, [&] { return core::json::get(v, "page", b.page); });
}

void handleAddPhoto(Studio& s, Response& w, const Request& r, int64_t index) {
  photosBody body;
  if (!readJSON(w, r, body)) return;
  s.sess.remember(r.changeLabel);
  answer(s, w, body.photoIds.empty() ? s.sess.addPhoto(index, body.photoId) : s.sess.addPhotos(index, body.photoIds));
}

void handleRemovePhoto(Studio& s, Response& w, const Request& r, int64_t index) {
  photosBody body;
  if (!readJSON(w, r, body)) return;
  s.sess.remember(r.changeLabel);
  if (!body.photoIds.empty()) {
    s.sess.takeOut(index, body.photoIds);
  } else if (body.textIds.empty()) {
    s.sess.takeOut(index, {body.photoId});
  }
  auto& texts = s.sess.design->spreads[index].texts;
  for (int64_t id : body.textIds) std::erase_if(texts, [&](const album::TextBox& t) { return t.id == id; });
  answer(s, w, {});
}

void handleSend(Studio& s, Response& w, const Request& r, int64_t index) {
  photosBody body;
  if (!readJSON(w, r, body)) return;
  s.sess.remember(r.changeLabel);
  if (body.photoIds.empty()) body.photoIds = {body.photoId};
  answer(s, w, s.sess.sendPhotosOnto(index, body.photoIds, body.to, body.page));
}

void handleToPage(Studio& s, Response& w, const Request& r, int64_t index) {
  photosBody body;
  if (!readJSON(w, r, body)) return;
  s.sess.remember(r.changeLabel);
  answer(s, w, s.sess.moveToPage(index, body.photoId, body.page));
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
  answer(s, w, s.sess.replacePhoto(index, body.photoId, body.withPhotoId, body.keepFrame));
}

struct linkBody {
  std::vector<int64_t> photoIds;
  bool unlink = false;
};

core::Status readInto(const core::json::Value& v, linkBody& b) {
  return allOf([&] { return getIDs(v, "photoIds", b.photoIds); }, [&] { return core::json::get(v, "unlink", b.unlink); });
}

void handleLink(Studio& s, Response& w, const Request& r, int64_t index) {
  linkBody body;
  if (!readJSON(w, r, body)) return;
  s.sess.remember(r.changeLabel);
  if (body.unlink) {
    s.sess.unlinkPhotos(index, body.photoIds);
    answer(s, w, {});
    return;
  }
  answer(s, w, s.sess.linkPhotos(index, body.photoIds));
}

struct arrangeBody {
  std::vector<int64_t> order;
  bool preview = false;
  int64_t moved = 0;
  std::vector<int64_t> together;
  std::string page;
};

core::Status readInto(const core::json::Value& v, arrangeBody& b) {
  return allOf([&] { return getIDs(v, "order", b.order); }, [&] { return core::json::get(v, "preview", b.preview); },
               [&] { return core::json::get(v, "moved", b.moved); },
               [&] { return getIDs(v, "together", b.together); }, [&] { return core::json::get(v, "page", b.page); });
}

void handleArrange(Studio& s, Response& w, const Request& r, int64_t index) {
  arrangeBody body;
  if (!readJSON(w, r, body)) return;
  if (body.preview) {
    auto boxes = s.sess.previewOrder(index, body.order, body.moved, body.page, body.together);
    if (!boxes) {
      sendError(w, 400, boxes.error().message());
      return;
    }
    core::json::Writer out;
    out.begin_object();
    out.key("boxes");
    core::json::write_value(out, album::List<album::PhotoBox>(std::move(*boxes)));
    out.end_object();
    sendJSON(w, core::json::Text{out.text()});
    return;
  }
  s.sess.remember(r.changeLabel);
  answer(s, w, s.sess.arrangeInOrder(index, body.order, body.moved, body.page, body.together));
}

}  // namespace

void addJoiningRoutes(Studio& s, Router& routes) {
  routes.add("POST /api/spreads/{index}/add", withSpread(s, handleAddPhoto), spreadLabel("Added a photo to %s"));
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

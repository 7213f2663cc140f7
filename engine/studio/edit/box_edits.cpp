#include "studio/edit/box_edits.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "album/cropshare.h"
#include "album/focus.h"
#include "album/json.h"
#include "studio/answers.h"
#include "studio/edit/cover_photos.h"
#include "studio/edit/keep_inside.h"
#include "studio/routes.h"
#include "studio/studio.h"

namespace studio {

const photo::Photo* photoFor(const session& sess, int64_t id) {
  if (!sess.design || id < 0 || id >= static_cast<int64_t>(sess.design->photos.size())) return nullptr;
  return &sess.design->photos[static_cast<size_t>(id)];
}

album::Spread& spreadAt(session& sess, int64_t index) { return sess.design->spreads[static_cast<size_t>(index)]; }

album::PhotoBox* firstBoxOf(album::Spread& s, int64_t photo) {
  auto it = std::ranges::find(s.boxes, photo, &album::PhotoBox::photoId);
  return it == s.boxes.end() ? nullptr : &*it;
}

void refocus(const session& sess, album::PhotoBox& box) {
  const photo::Photo* p = photoFor(sess, box.photoId);
  if (!p) return;
  auto [fx, fy] = album::FocusFor(box.area.Aspect(), *p);
  box.focusX = fx;
  box.focusY = fy;
}

double cropIn(const session& sess, const album::PhotoBox& box) {
  const photo::Photo* p = photoFor(sess, box.photoId);
  return album::CropShare(p ? p->Aspect : 0, box.area.Aspect());
}

void cropAndShape(const session& sess, album::PhotoBox& box) {
  box.crop = cropIn(sess, box);
  box.shape = box.crop >= 0.005 ? box.area.Aspect() : 0;
}

namespace {

bool isCover(const album::Spread& s) { return s.kind == "cover"; }

// After a swap without keeping frames, a frame that was cut to an earlier photo lets go of that
// shape so the refit can give the new photo its own.
void freeTheFrame(album::PhotoBox& box) {
  box.zoom = 0;
  if (box.kept) {
    box.shape = 0;
    box.kept = false;
  }
}

// A photo's aspect for sizing a new box: a photo of unknown size counts as square, so no size
// worked out from it is ever infinite or no number.
double sizingAspect(const photo::Photo* p) {
  if (!p || !photo::usableAspect(p->Aspect)) return 1;
  return p->Aspect;
}

}  // namespace

core::Status setBoxArea(session& sess, int64_t spread, int64_t photo, double x, double y, double w, double h) {
  album::Spread& s = spreadAt(sess, spread);
  if (isCover(s)) return core::fail(std::string(kCoverDecides));
  album::PhotoBox* box = firstBoxOf(s, photo);
  if (!box) return core::fail("that photo isn't on this spread");
  box->area = keepInsideSpread(sess.design->spec, x, y, w, h);
  cropAndShape(sess, *box);
  box->kept = false;
  sess.markCustom(spread);
  return {};
}

core::Status swapPhotos(session& sess, int64_t spread, int64_t first, int64_t second, bool keepFrame) {
  album::Spread& s = spreadAt(sess, spread);
  album::PhotoBox* a = firstBoxOf(s, first);
  album::PhotoBox* b = firstBoxOf(s, second);
  if (!a || !b) return core::fail("both photos must be on this spread");
  std::swap(a->photoId, b->photoId);
  for (album::PhotoBox* box : {a, b}) {
    refocus(sess, *box);
    box->zoom = 0;
  }
  // The cover's design set its frames: the photos swap inside them as they are.
  if (isCover(s)) return {};
  if (keepFrame) {
    for (album::PhotoBox* box : {a, b})
      if (const photo::Photo* p = photoFor(sess, box->photoId)) cutToFrame(*box, *p);
    return {};
  }
  freeTheFrame(*a);
  freeTheFrame(*b);
  sess.fitPageOf(spread, {first, second});
  sess.markCustom(spread);
  return {};
}

core::Status swapAcross(session& sess, int64_t firstSpread, int64_t first, int64_t secondSpread, int64_t second,
                        bool keepFrame) {
  if (!sess.validSpread(firstSpread) || !sess.validSpread(secondSpread) || firstSpread == secondSpread)
    return core::fail("choose a photo on another spread");
  album::PhotoBox* a = firstBoxOf(spreadAt(sess, firstSpread), first);
  album::PhotoBox* b = firstBoxOf(spreadAt(sess, secondSpread), second);
  if (!a || !b) return core::fail("those photos aren't on those spreads any more");
  a->photoId = second;
  b->photoId = first;
  const std::pair<int64_t, album::PhotoBox*> pairs[] = {{firstSpread, a}, {secondSpread, b}};
  for (auto [index, box] : pairs) {
    refocus(sess, *box);
    box->zoom = 0;
    const bool cover = isCover(spreadAt(sess, index));
    if (cover || keepFrame) {
      if (const photo::Photo* p = photoFor(sess, box->photoId)) cutToFrame(*box, *p);
    }
    if (!cover && keepFrame) sess.resetLayoutOptions(index);
  }
  if (keepFrame) return {};
  for (auto [index, box] : pairs) {
    if (isCover(spreadAt(sess, index))) continue;
    freeTheFrame(*box);
    sess.fitPageOf(index, {first, second});
    sess.markCustom(index);
  }
  return {};
}

core::Status placePhoto(session& sess, int64_t spread, int64_t photo, double x, double y) {
  auto id = sess.canUse(spread, photo);
  if (!id) return core::fail(id.error());
  album::Spread& s = spreadAt(sess, spread);
  const album::Spec& spec = sess.design->spec;
  const double W = spec.pageWidth;
  double base = 0.4 * spec.pageHeight;
  if (!isCover(s) && !s.boxes.empty()) {
    double sum = 0;
    for (const auto& b : s.boxes) sum += b.area.height;
    base = sum / static_cast<double>(s.boxes.size());
  }
  const photo::Photo* p = photoFor(sess, *id);
  const double aspect = sizingAspect(p);
  const double width = std::min(base * aspect, W - 2 * spec.margin);
  const double height = width / aspect;
  album::PhotoBox box;
  box.photoId = *id;
  box.area = keepInsideSpread(spec, x - width / 2, y - height / 2, width, height);
  if (isCover(s)) {
    // A cover box stays on the page of the drop point: the back or the front of the book.
    const double page = x >= W ? W : 0;
    box.area.x = std::max(page, std::min(box.area.x, page + W - box.area.width));
  }
  box.crop = cropIn(sess, box);
  refocus(sess, box);
  box.zoom = 0;
  s.boxes.push_back(std::move(box));
  if (!isCover(s)) sess.markCustom(spread);
  return {};
}

core::Status placeInFrame(session& sess, int64_t spread, int64_t photo, double x, double y, double w, double h) {
  if (!(w >= 0.3 && h >= 0.3)) {
    // Refused before `canUse`, which may add a copy of the photo to the album's list, so a
    // refusal leaves no stray copy; an unknown photo number is still told first.
    if (!photoFor(sess, photo)) return core::fail("there is no photo with that number");
    return core::fail("draw a bigger frame");
  }
  auto id = sess.canUse(spread, photo);
  if (!id) return core::fail(id.error());
  const photo::Photo* p = photoFor(sess, *id);
  if (!p) return core::fail("there is no photo with that number");
  const album::Area frame = keepInsideSpread(sess.design->spec, x, y, w, h);
  album::PhotoBox box = wholeIn(*p, frame.x, frame.y, frame.width, frame.height);
  box.photoId = *id;
  box.zoom = 0;
  spreadAt(sess, spread).boxes.push_back(std::move(box));
  sess.markCustom(spread);
  return {};
}

core::Status setZoom(session& sess, int64_t spread, int64_t photo, double zoom) {
  album::PhotoBox* box = firstBoxOf(spreadAt(sess, spread), photo);
  if (!box) return core::fail("that photo isn't on this spread");
  box->zoom = std::max(1.0, std::min(zoom, 4.0));
  return {};
}

core::Result<album::Area> fillArea(const album::Spec& spec, std::string_view where, bool edgeToEdge) {
  const double W = spec.pageWidth, H = spec.pageHeight, G = spec.gutter;
  const double M = edgeToEdge ? 0 : spec.margin;
  if (where == "left") return album::Area{M, M, W - 2 * M - G, H - 2 * M};
  if (where == "right") return album::Area{W + G + M, M, W - 2 * M - G, H - 2 * M};
  if (where == "spread") return album::Area{M, M, 2 * W - 2 * M, H - 2 * M};
  return core::fail("fill the left page, the right page or the spread");
}

core::Status fillWith(session& sess, int64_t spread, int64_t photo, std::string_view where, bool edgeToEdge) {
  auto area = fillArea(sess.design->spec, where, edgeToEdge);
  if (!area) return core::fail(area.error());
  if (auto st = setBoxArea(sess, spread, photo, area->x, area->y, area->width, area->height); !st) return st;
  return reorder(sess, spread, photo, "front");
}

core::Status setAreas(session& sess, int64_t spread, const std::vector<boxArea>& areas) {
  album::Spread& s = spreadAt(sess, spread);
  for (const boxArea& e : areas) {
    if (e.textId < 1) {
      if (isCover(s)) return core::fail(std::string(kCoverDecides));
      if (!firstBoxOf(s, e.photoId)) return core::fail("a photo you moved isn't on this spread");
    } else if (std::ranges::find(s.texts, e.textId, &album::TextBox::id) == s.texts.end()) {
      return core::fail("words you moved aren't on this spread");
    }
  }
  for (const boxArea& e : areas) {
    const album::Area& a = e.area;
    if (e.textId < 1) {
      if (auto st = setBoxArea(sess, spread, e.photoId, a.x, a.y, a.width, a.height); !st) return st;
      continue;
    }
    auto t = std::ranges::find(s.texts, e.textId, &album::TextBox::id);
    t->area = keepInsideSpread(sess.design->spec, a.x, a.y, a.width, a.height);
  }
  return {};
}

core::Status reorder(session& sess, int64_t spread, int64_t photo, std::string_view to) {
  auto& boxes = spreadAt(sess, spread).boxes;
  auto last = std::ranges::find(boxes.rbegin(), boxes.rend(), photo, &album::PhotoBox::photoId);
  if (last == boxes.rend()) return core::fail("that photo isn't on this spread");
  auto at = std::prev(last.base());
  if (to == "back") {
    std::rotate(boxes.begin(), at, std::next(at));
  } else {
    std::rotate(at, std::next(at), boxes.end());
  }
  return {};
}

core::Status setLook(session& sess, int64_t spread, int64_t photo, bool mono, bool flip) {
  album::PhotoBox* box = firstBoxOf(spreadAt(sess, spread), photo);
  if (!box) return core::fail("that photo isn't on this spread");
  box->mono = mono;
  box->flip = flip;
  return {};
}

void tidySpread(session& sess, int64_t spread) {
  std::vector<int64_t> ids = sess.photoIDsOn(spread);
  sess.relayout(spread, ids);
}

// ---- the routes ----

namespace {

core::Status readArea(const core::json::Value& v, album::Area& out) {
  const core::json::Value* m = core::json::find(v, "area");
  if (m == nullptr || m->is_null()) return {};
  if (auto s = album::Decode(*m, out); !s) return core::fail(core::json::in_field("area", s.error()));
  return {};
}

struct areaBody {
  int64_t photoId = 0;
  album::Area area;
  bool front = false;
};

core::Status readInto(const core::json::Value& v, areaBody& b) {
  if (auto s = core::json::get(v, "photoId", b.photoId); !s) return s;
  if (auto s = readArea(v, b.area); !s) return s;
  return core::json::get(v, "front", b.front);
}

void handleArea(Studio& s, Response& w, const Request& r, int64_t index) {
  areaBody b;
  if (!readJSON(w, r, b)) return;
  s.sess.remember(r.changeLabel);
  const album::Area& a = b.area;
  core::Status st = setBoxArea(s.sess, index, b.photoId, a.x, a.y, a.width, a.height);
  if (st && b.front) st = reorder(s.sess, index, b.photoId, "front");
  answer(s, w, st);
}

struct swapBody {
  int64_t first = 0;
  int64_t second = 0;
  bool keepFrame = false;
  std::optional<int64_t> to;
};

core::Status readInto(const core::json::Value& v, swapBody& b) {
  if (auto s = core::json::get(v, "first", b.first); !s) return s;
  if (auto s = core::json::get(v, "second", b.second); !s) return s;
  if (auto s = core::json::get(v, "keepFrame", b.keepFrame); !s) return s;
  return core::json::get(v, "to", b.to);
}

void handleSwap(Studio& s, Response& w, const Request& r, int64_t index) {
  swapBody b;
  if (!readJSON(w, r, b)) return;
  s.sess.remember(r.changeLabel);
  if (b.to && *b.to != index) {
    answer(s, w, swapAcross(s.sess, index, b.first, *b.to, b.second, b.keepFrame));
    return;
  }
  answer(s, w, swapPhotos(s.sess, index, b.first, b.second, b.keepFrame));
}

struct placeBody {
  int64_t photoId = 0;
  double x = 0;
  double y = 0;
  bool arrange = false;
};

core::Status readInto(const core::json::Value& v, placeBody& b) {
  if (auto s = core::json::get(v, "photoId", b.photoId); !s) return s;
  if (auto s = core::json::get(v, "x", b.x); !s) return s;
  if (auto s = core::json::get(v, "y", b.y); !s) return s;
  return core::json::get(v, "arrange", b.arrange);
}

void handlePlace(Studio& s, Response& w, const Request& r, int64_t index) {
  placeBody b;
  if (!readJSON(w, r, b)) return;
  s.sess.remember(r.changeLabel);
  if (b.arrange) {
    answer(s, w, s.sess.addArranged(index, b.photoId, b.x, b.y));
    return;
  }
  answer(s, w, placePhoto(s.sess, index, b.photoId, b.x, b.y));
}

struct zoomBody {
  int64_t photoId = 0;
  double zoom = 0;
};

core::Status readInto(const core::json::Value& v, zoomBody& b) {
  if (auto s = core::json::get(v, "photoId", b.photoId); !s) return s;
  return core::json::get(v, "zoom", b.zoom);
}

void handleZoom(Studio& s, Response& w, const Request& r, int64_t index) {
  zoomBody b;
  if (!readJSON(w, r, b)) return;
  s.sess.remember(r.changeLabel);
  answer(s, w, setZoom(s.sess, index, b.photoId, b.zoom));
}

struct frameBody {
  int64_t photoId = 0;
  album::Area area;
};

core::Status readInto(const core::json::Value& v, frameBody& b) {
  if (auto s = core::json::get(v, "photoId", b.photoId); !s) return s;
  return readArea(v, b.area);
}

void handlePlaceInFrame(Studio& s, Response& w, const Request& r, int64_t index) {
  frameBody b;
  if (!readJSON(w, r, b)) return;
  s.sess.remember(r.changeLabel);
  const album::Area& a = b.area;
  answer(s, w, placeInFrame(s.sess, index, b.photoId, a.x, a.y, a.width, a.height));
}

struct fillBody {
  int64_t photoId = 0;
  std::string where;
  bool edgeToEdge = false;
};

core::Status readInto(const core::json::Value& v, fillBody& b) {
  if (auto s = core::json::get(v, "photoId", b.photoId); !s) return s;
  if (auto s = core::json::get(v, "where", b.where); !s) return s;
  return core::json::get(v, "edgeToEdge", b.edgeToEdge);
}

void handleFill(Studio& s, Response& w, const Request& r, int64_t index) {
  fillBody b;
  if (!readJSON(w, r, b)) return;
  s.sess.remember(r.changeLabel);
  answer(s, w, fillWith(s.sess, index, b.photoId, b.where, b.edgeToEdge));
}

#define STUDIO_AREAS_BODY_FIELDS(F) F(std::vector<boxArea>, areas, kept)
struct areasBody {
  TV_DECLARE_FIELDS(STUDIO_AREAS_BODY_FIELDS)
};
TV_WALK_FIELDS(areasBody, STUDIO_AREAS_BODY_FIELDS)

core::Status readInto(const core::json::Value& v, areasBody& b) { return core::json::read_record(v, b); }

void handleAreas(Studio& s, Response& w, const Request& r, int64_t index) {
  areasBody b;
  if (!readJSON(w, r, b)) return;
  s.sess.remember(r.changeLabel);
  answer(s, w, setAreas(s.sess, index, b.areas));
}

struct orderBody {
  int64_t photoId = 0;
  std::string to;
};

core::Status readInto(const core::json::Value& v, orderBody& b) {
  if (auto s = core::json::get(v, "photoId", b.photoId); !s) return s;
  return core::json::get(v, "to", b.to);
}

void handleOrder(Studio& s, Response& w, const Request& r, int64_t index) {
  orderBody b;
  if (!readJSON(w, r, b)) return;
  s.sess.remember(r.changeLabel);
  answer(s, w, reorder(s.sess, index, b.photoId, b.to));
}

struct lookBody {
  int64_t photoId = 0;
  bool mono = false;
  bool flip = false;
};

core::Status readInto(const core::json::Value& v, lookBody& b) {
  if (auto s = core::json::get(v, "photoId", b.photoId); !s) return s;
  if (auto s = core::json::get(v, "mono", b.mono); !s) return s;
  return core::json::get(v, "flip", b.flip);
}

void handleLook(Studio& s, Response& w, const Request& r, int64_t index) {
  lookBody b;
  if (!readJSON(w, r, b)) return;
  s.sess.remember(r.changeLabel);
  answer(s, w, setLook(s.sess, index, b.photoId, b.mono, b.flip));
}

struct focusBody {
  int64_t photoId = 0;
  double focusX = 0;
  double focusY = 0;
};

core::Status readInto(const core::json::Value& v, focusBody& b) {
  if (auto s = core::json::get(v, "photoId", b.photoId); !s) return s;
  if (auto s = core::json::get(v, "focusX", b.focusX); !s) return s;
  return core::json::get(v, "focusY", b.focusY);
}

// Moving a photo inside its frame never refuses: a photo that is not on the spread changes nothing.
void handleFocus(Studio& s, Response& w, const Request& r, int64_t index) {
  focusBody b;
  if (!readJSON(w, r, b)) return;
  s.sess.remember(r.changeLabel);
  const double fx = std::clamp(b.focusX, 0.0, 1.0);
  const double fy = std::clamp(b.focusY, 0.0, 1.0);
  for (auto& box : spreadAt(s.sess, index).boxes) {
    if (box.photoId != b.photoId) continue;
    box.focusX = fx;
    box.focusY = fy;
  }
  answer(s, w, {});
}

}  // namespace

void addBoxEditRoutes(Studio& s, Router& routes) {
  routes.add("POST /api/spreads/{index}/focus", withSpread(s, handleFocus),
             spreadLabel("Moved a photo inside its frame on %s"));
  routes.add("POST /api/spreads/{index}/area", withSpread(s, handleArea), spreadLabel("Moved or resized a photo on %s"));
  routes.add("POST /api/spreads/{index}/swap", withSpread(s, handleSwap), spreadLabel("Swapped two photos on %s"));
  routes.add("POST /api/spreads/{index}/place-in-frame", withSpread(s, handlePlaceInFrame),
             spreadLabel("Placed a photo on %s"));
  routes.add("POST /api/spreads/{index}/place", withSpread(s, handlePlace), spreadLabel("Placed a photo on %s"));
  routes.add("POST /api/spreads/{index}/zoom", withSpread(s, handleZoom), spreadLabel("Zoomed a photo on %s"));
  routes.add("POST /api/spreads/{index}/fill", withSpread(s, handleFill), spreadLabel("A photo filled a page on %s"));
  routes.add("POST /api/spreads/{index}/areas", withSpread(s, handleAreas), spreadLabel("Moved photos on %s"));
  routes.add("POST /api/spreads/{index}/order", withSpread(s, handleOrder), spreadLabel("Photo order on %s"));
  routes.add("POST /api/spreads/{index}/look", withSpread(s, handleLook), spreadLabel("Photo look on %s"));
  addFrameShapeRoutes(s, routes);
  addDockRoutes(s, routes);
  addResetRoutes(s, routes);
}

}  // namespace studio

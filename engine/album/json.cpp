#include "album/json.h"

#include <cmath>
#include <type_traits>

#include <fmt/format.h>

#include "photo/record.h"
#include "pick/why.h"

namespace album {
namespace {

using core::json::Value;

// ---- writing ----

// A number that is not finite has no JSON form; it is written as 0 (and left out where empty
// members are), so that a damaged value never reaches a saved file as null.
void put(Value& o, const char* key, double x) { o[key] = std::isfinite(x) ? x : 0.0; }
void put(Value& o, const char* key, int64_t x) { o[key] = x; }
void put(Value& o, const char* key, bool x) { o[key] = x; }
void put(Value& o, const char* key, const std::string& x) { o[key] = x; }

// Members that may be left out are set only when they hold something.
void omit(Value& o, const char* key, double x) {
  if (x != 0 && std::isfinite(x)) o[key] = x;
}
void omit(Value& o, const char* key, int64_t x) {
  if (x != 0) o[key] = x;
}
void omit(Value& o, const char* key, bool x) {
  if (x) o[key] = true;
}
void omit(Value& o, const char* key, const std::string& x) {
  if (!x.empty()) o[key] = x;
}
template <class T>
void omit(Value& o, const char* key, const std::optional<T>& x) {
  if (x) o[key] = ToJSON(*x);
}
template <class T>
Value list(const std::vector<T>& xs) {
  Value a = Value::array();
  for (const T& x : xs) a.push_back(ToJSON(x));
  return a;
}
template <class T>
void omit(Value& o, const char* key, const std::vector<T>& xs) {
  if (!xs.empty()) o[key] = list(xs);
}
// A list that is always written: null when it is absent.
template <class T>
Value always(const List<T>& xs) {
  if (xs.IsNull()) return nullptr;
  return list(xs);
}

}  // namespace

// ---- writing ----

Value ToJSON(const Area& v) {
  Value o = Value::object();
  put(o, "x", v.x);
  put(o, "y", v.y);
  put(o, "width", v.width);
  put(o, "height", v.height);
  return o;
}

Value ToJSON(const PageSpacing& v) {
  Value o = Value::object();
  put(o, "margin", v.margin);
  put(o, "gap", v.gap);
  omit(o, "fill", v.fill);
  return o;
}

Value ToJSON(const Spacing& v) {
  Value o = Value::object();
  o["left"] = ToJSON(v.left);
  o["right"] = ToJSON(v.right);
  return o;
}

Value ToJSON(const Spec& v) {
  Value o = Value::object();
  put(o, "pageWidth", v.pageWidth);
  put(o, "pageHeight", v.pageHeight);
  put(o, "spreads", v.spreads);
  put(o, "margin", v.margin);
  put(o, "gap", v.gap);
  put(o, "gutter", v.gutter);
  put(o, "bleed", v.bleed);
  put(o, "safeZone", v.safeZone);
  put(o, "maxCrop", v.maxCrop);
  omit(o, "tidy", v.tidy);
  put(o, "layflat", v.layflat);
  omit(o, "fill", v.fill);
  omit(o, "frames", v.frames);
  return o;
}

Value ToJSON(const Style& v) {
  Value o = Value::object();
  put(o, "border", v.border);
  put(o, "borderColour", v.borderColour);
  put(o, "corner", v.corner);
  put(o, "shadow", v.shadow);
  return o;
}

Value ToJSON(const PageRules& v) {
  Value o = Value::object();
  put(o, "minSpreads", v.minSpreads);
  put(o, "maxSpreads", v.maxSpreads);
  put(o, "multiple", v.multiple);
  return o;
}

Value ToJSON(const CoverGuide& v) {
  Value o = Value::object();
  omit(o, "spine", v.spine);
  omit(o, "image", v.image);
  return o;
}

Value ToJSON(const BoxFrame& v) {
  Value o = Value::object();
  put(o, "border", v.border);
  put(o, "borderColour", v.borderColour);
  put(o, "corner", v.corner);
  return o;
}

Value ToJSON(const BoxLook& v) {
  Value o = Value::object();
  omit(o, "mask", v.mask);
  omit(o, "frame", v.frame);
  omit(o, "shadow", v.shadow);
  omit(o, "rotate", v.rotate);
  return o;
}

Value ToJSON(const Holder& v) {
  Value o = Value::object();
  put(o, "kind", v.kind);
  put(o, "at", v.at);
  omit(o, "bottom", v.bottom);
  omit(o, "turn", v.turn);
  omit(o, "colour", v.colour);
  return o;
}

Value ToJSON(const PhotoBox& v) {
  Value o = Value::object();
  put(o, "photoId", v.photoId);
  o["area"] = ToJSON(v.area);
  put(o, "crop", v.crop);
  put(o, "focusX", v.focusX);
  put(o, "focusY", v.focusY);
  omit(o, "zoom", v.zoom);
  omit(o, "mono", v.mono);
  omit(o, "flip", v.flip);
  omit(o, "tone", v.tone);
  omit(o, "fade", v.fade);
  omit(o, "rotate", v.rotate);
  omit(o, "shadow", v.shadow);
  omit(o, "shape", v.shape);
  omit(o, "kept", v.kept);
  omit(o, "tilt", v.tilt);
  omit(o, "brightness", v.brightness);
  omit(o, "contrast", v.contrast);
  omit(o, "frame", v.frame);
  omit(o, "link", v.link);
  omit(o, "mask", v.mask);
  omit(o, "melt", v.melt);
  omit(o, "card", v.card);
  omit(o, "holders", v.holders);
  omit(o, "made", v.made);
  return o;
}

Value ToJSON(const TextLook& v) {
  Value o = Value::object();
  put(o, "font", v.font);
  put(o, "size", v.size);
  put(o, "colour", v.colour);
  put(o, "align", v.align);
  omit(o, "bold", v.bold);
  omit(o, "italic", v.italic);
  omit(o, "fill", v.fill);
  omit(o, "rotate", v.rotate);
  omit(o, "fillShape", v.fillShape);
  omit(o, "fillFit", v.fillFit);
  omit(o, "fillClear", v.fillClear);
  omit(o, "shadow", v.shadow);
  omit(o, "outline", v.outline);
  omit(o, "outlineColour", v.outlineColour);
  omit(o, "spacing", v.spacing);
  return o;
}

Value ToJSON(const WordsPhoto& v) {
  Value o = Value::object();
  put(o, "photoId", v.photoId);
  put(o, "focusX", v.focusX);
  put(o, "focusY", v.focusY);
  return o;
}

Value ToJSON(const Echo& v) {
  Value o = Value::object();
  omit(o, "x", v.x);
  omit(o, "y", v.y);
  omit(o, "blur", v.blur);
  put(o, "colour", v.colour);
  return o;
}

Value ToJSON(const TextBox& v) {
  Value o = Value::object();
  put(o, "id", v.id);
  o["area"] = ToJSON(v.area);
  put(o, "text", v.text);
  put(o, "font", v.font);
  put(o, "size", v.size);
  put(o, "colour", v.colour);
  put(o, "align", v.align);
  omit(o, "bold", v.bold);
  omit(o, "italic", v.italic);
  omit(o, "fill", v.fill);
  omit(o, "fillShape", v.fillShape);
  omit(o, "fillFit", v.fillFit);
  omit(o, "fillClear", v.fillClear);
  omit(o, "shadow", v.shadow);
  omit(o, "outline", v.outline);
  omit(o, "outlineColour", v.outlineColour);
  omit(o, "spacing", v.spacing);
  omit(o, "role", v.role);
  omit(o, "rotate", v.rotate);
  omit(o, "was", v.was);
  omit(o, "fit", v.fit);
  omit(o, "wrote", v.wrote);
  omit(o, "photo", v.photo);
  omit(o, "foil", v.foil);
  omit(o, "curve", v.curve);
  omit(o, "hollow", v.hollow);
  omit(o, "echoes", v.echoes);
  omit(o, "blend", v.blend);
  omit(o, "stretch", v.stretch);
  omit(o, "under", v.under);
  return o;
}

Value ToJSON(const Block& v) {
  Value o = Value::object();
  o["area"] = ToJSON(v.area);
  put(o, "colour", v.colour);
  omit(o, "opacity", v.opacity);
  omit(o, "over", v.over);
  omit(o, "fade", v.fade);
  omit(o, "torn", v.torn);
  omit(o, "texture", v.texture);
  omit(o, "rotate", v.rotate);
  omit(o, "stamp", v.stamp);
  omit(o, "held", v.held);
  omit(o, "shadow", v.shadow);
  omit(o, "ends", v.ends);
  omit(o, "layout", v.layout);
  omit(o, "round", v.round);
  omit(o, "to", v.to);
  omit(o, "foil", v.foil);
  omit(o, "blend", v.blend);
  omit(o, "part", v.part);
  return o;
}

Value ToJSON(const Ornament& v) {
  Value o = Value::object();
  put(o, "name", v.name);
  o["area"] = ToJSON(v.area);
  omit(o, "rotate", v.rotate);
  omit(o, "colour", v.colour);
  omit(o, "opacity", v.opacity);
  omit(o, "held", v.held);
  omit(o, "under", v.under);
  omit(o, "part", v.part);
  return o;
}

Value ToJSON(const Pattern& v) {
  Value o = Value::object();
  put(o, "name", v.name);
  put(o, "colour", v.colour);
  put(o, "opacity", v.opacity);
  put(o, "size", v.size);
  omit(o, "page", v.page);
  return o;
}

Value ToJSON(const Texture& v) {
  Value o = Value::object();
  put(o, "name", v.name);
  put(o, "strength", v.strength);
  omit(o, "page", v.page);
  return o;
}

Value ToJSON(const Backdrop& v) {
  Value o = Value::object();
  put(o, "photoId", v.photoId);
  put(o, "page", v.page);
  put(o, "blur", v.blur);
  put(o, "fade", v.fade);
  put(o, "focusX", v.focusX);
  put(o, "focusY", v.focusY);
  return o;
}

Value ToJSON(const Paper& v) {
  Value o = Value::object();
  omit(o, "background", v.background);
  omit(o, "rightPaper", v.rightPaper);
  omit(o, "pattern", v.pattern);
  omit(o, "texture", v.texture);
  omit(o, "backdrop", v.backdrop);
  return o;
}

Value ToJSON(const Look& v) {
  Value o = Value::object();
  omit(o, "background", v.background);
  omit(o, "rightPaper", v.rightPaper);
  omit(o, "pattern", v.pattern);
  omit(o, "backdrop", v.backdrop);
  omit(o, "texture", v.texture);
  omit(o, "blocks", v.blocks);
  omit(o, "ornaments", v.ornaments);
  return o;
}

Value ToJSON(const Shape& v) {
  Value o = Value::object();
  omit(o, "x", v.x);
  omit(o, "y", v.y);
  omit(o, "r", v.r);
  if (!v.points.empty()) {
    Value pts = Value::array();
    for (const auto& [x, y] : v.points) pts.push_back(Value::array({x, y}));
    o["points"] = std::move(pts);
  }
  return o;
}

Value ToJSON(const PatternDesign& v) {
  Value o = Value::object();
  put(o, "name", v.name);
  put(o, "label", v.label);
  o["shapes"] = list(v.shapes);
  return o;
}

Value ToJSON(const Spread& v) {
  Value o = Value::object();
  put(o, "index", v.index);
  put(o, "layoutName", v.layoutName);
  put(o, "moment", v.moment);
  o["boxes"] = always(v.boxes);
  omit(o, "slots", v.slots);
  omit(o, "key", v.key);
  omit(o, "drawn", v.drawn);
  omit(o, "background", v.background);
  omit(o, "rightPaper", v.rightPaper);
  omit(o, "pattern", v.pattern);
  omit(o, "backdrop", v.backdrop);
  omit(o, "blocks", v.blocks);
  omit(o, "texture", v.texture);
  omit(o, "kind", v.kind);
  omit(o, "texts", v.texts);
  omit(o, "ornaments", v.ornaments);
  omit(o, "spacing", v.spacing);
  omit(o, "made", v.made);
  omit(o, "design", v.design);
  omit(o, "madeDesign", v.madeDesign);
  omit(o, "layoutPicked", v.layoutPicked);
  omit(o, "paperBefore", v.paperBefore);
  omit(o, "coverColour", v.coverColour);
  omit(o, "madeColour", v.madeColour);
  return o;
}

// ---- the whole document ----

namespace {

template <class T, class F>
Value always(const List<T>& xs, F&& write) {
  if (xs.IsNull()) return nullptr;
  Value a = Value::array();
  for (const T& x : xs) a.push_back(write(x));
  return a;
}

}  // namespace

Value ToJSON(const Album& v) {
  Value o = Value::object();
  o["spec"] = ToJSON(v.spec);
  o["photos"] = always(v.photos, [](const photo::Photo& p) { return photo::toJSON(p); });
  o["spreads"] = always(v.spreads);
  o["style"] = ToJSON(v.style);
  o["rules"] = ToJSON(v.rules);
  omit(o, "allowRepeats", v.allowRepeats);
  o["cover"] = ToJSON(v.cover);  // a record, so written even when empty
  omit(o, "coverDate", v.coverDate);
  omit(o, "coverTitle", v.coverTitle);
  if (!v.why.empty()) {
    Value ws = Value::array();
    for (const pick::Why& w : v.why) ws.push_back(pick::ToJSON(w));
    o["why"] = std::move(ws);
  }
  omit(o, "sharedPaper", v.sharedPaper);
  return o;
}

core::Result<Album> ReadAlbum(std::string_view text) {
  auto v = core::json::parse(text);
  if (!v) return core::fail(core::wrapf(v.error(), "reading album"));
  // A file that holds anything but an object (null included) is damaged, not an empty album.
  if (!v->is_object()) {
    return core::fail(core::errorf("reading album: the document should be an object, not {}", core::json::kind_of(*v)));
  }
  Album a;
  if (auto s = core::json::read_value(*v, a); !s) return core::fail(core::wrapf(s.error(), "reading album"));
  return a;
}

std::string WriteAlbum(const Album& a, int indent) { return core::json::to_text(a, indent); }

}  // namespace album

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

// ---- reading ----

core::Status needObject(const Value& v, std::string_view record) {
  if (v.is_object() || v.is_null()) return {};
  return core::fail(core::errorf("json: cannot unmarshal {} into {}", core::json::type_name(v), record));
}

core::Error within(const core::Error& e, std::string_view where) { return core::wrapf(e, "{}", where); }

template <class T>
concept Scalar = std::is_same_v<T, double> || std::is_same_v<T, bool> || std::is_same_v<T, int64_t> ||
                 std::is_same_v<T, std::string>;

template <Scalar T>
core::Status field(const Value& obj, std::string_view key, T& out) {
  return core::json::get(obj, key, out);
}

template <class R>
core::Status decodeOne(const Value& v, R& out) {
  return Decode(v, out);
}

core::Status decodeOne(const Value& v, pick::Why& out) {
  if (!v.is_null() && !v.is_object()) return needObject(v, "Why");
  auto w = pick::WhyFromJSON(v);
  if (!w) return core::fail(w.error());
  out = std::move(*w);
  return {};
}

core::Status decodeOne(const Value& v, photo::Photo& out) {
  auto p = photo::photoFromJSON(v);
  if (!p) return core::fail(p.error());
  out = std::move(*p);
  return {};
}

template <class R>
  requires(!Scalar<R>)
core::Status field(const Value& obj, std::string_view key, R& out) {
  const Value* m = core::json::find(obj, key);
  if (m == nullptr || m->is_null()) return {};
  if (auto s = decodeOne(*m, out); !s) return core::fail(within(s.error(), key));
  return {};
}

template <class R>
core::Status field(const Value& obj, std::string_view key, std::optional<R>& out) {
  const Value* m = core::json::find(obj, key);
  if (m == nullptr) return {};
  if (m->is_null()) {
    out.reset();
    return {};
  }
  R r{};
  if (auto s = decodeOne(*m, r); !s) return core::fail(within(s.error(), key));
  out = std::move(r);
  return {};
}

// Reads a list member; `present` tells whether the member held an array (as opposed to null or
// nothing).
template <class R>
core::Status readList(const Value& obj, std::string_view key, std::vector<R>& out, bool& present) {
  present = false;
  const Value* m = core::json::find(obj, key);
  if (m == nullptr) return {};
  if (m->is_null()) {
    out.clear();
    return {};
  }
  if (!m->is_array()) {
    return core::fail(core::errorf("{}: json: cannot unmarshal {} into a list", key, core::json::type_name(*m)));
  }
  std::vector<R> items;
  items.reserve(m->size());
  for (size_t i = 0; i < m->size(); ++i) {
    R r{};
    if (auto s = decodeOne((*m)[i], r); !s) return core::fail(within(s.error(), fmt::format("{}[{}]", key, i)));
    items.push_back(std::move(r));
  }
  out = std::move(items);
  present = true;
  return {};
}

template <class R>
core::Status field(const Value& obj, std::string_view key, std::vector<R>& out) {
  bool present = false;
  return readList(obj, key, out, present);
}

template <class R>
core::Status field(const Value& obj, std::string_view key, List<R>& out) {
  bool present = false;
  if (auto s = readList(obj, key, static_cast<std::vector<R>&>(out), present); !s) return s;
  if (core::json::find(obj, key) != nullptr) out.MarkArray(present);
  return {};
}

// Reads the members of one object in turn and keeps the first error.
class In {
 public:
  explicit In(const Value& v) : v_(v) {}
  template <class T>
  In& operator()(std::string_view key, T& out) {
    if (status_) status_ = field(v_, key, out);
    return *this;
  }
  core::Status done() { return status_; }

 private:
  const Value& v_;
  core::Status status_;
};

// Decodes an object into `out` only when all of it reads; on error `out` is left as it was.
template <class R, class F>
core::Status decodeRecord(const Value& v, R& out, std::string_view record, F&& members) {
  if (v.is_null()) return {};
  if (auto s = needObject(v, record); !s) return s;
  R r = out;
  In in(v);
  members(in, r);
  if (auto s = in.done(); !s) return s;
  out = std::move(r);
  return {};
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

// ---- reading ----

core::Status Decode(const Value& v, Area& out) {
  return decodeRecord(v, out, "Area", [](In& in, Area& r) { in("x", r.x)("y", r.y)("width", r.width)("height", r.height); });
}

core::Status Decode(const Value& v, PageSpacing& out) {
  return decodeRecord(v, out, "PageSpacing",
                      [](In& in, PageSpacing& r) { in("margin", r.margin)("gap", r.gap)("fill", r.fill); });
}

core::Status Decode(const Value& v, Spacing& out) {
  return decodeRecord(v, out, "Spacing", [](In& in, Spacing& r) { in("left", r.left)("right", r.right); });
}

core::Status Decode(const Value& v, Spec& out) {
  return decodeRecord(v, out, "Spec", [](In& in, Spec& r) {
    in("pageWidth", r.pageWidth)("pageHeight", r.pageHeight)("spreads", r.spreads)("margin", r.margin)("gap", r.gap)(
        "gutter", r.gutter)("bleed", r.bleed)("safeZone", r.safeZone)("maxCrop", r.maxCrop)("tidy", r.tidy)(
        "layflat", r.layflat)("fill", r.fill)("frames", r.frames);
    // The right-page spacing belongs to working copies only; a document never carries one.
    r.right.reset();
  });
}

core::Status Decode(const Value& v, Style& out) {
  return decodeRecord(v, out, "Style", [](In& in, Style& r) {
    in("border", r.border)("borderColour", r.borderColour)("corner", r.corner)("shadow", r.shadow);
  });
}

core::Status Decode(const Value& v, PageRules& out) {
  return decodeRecord(v, out, "PageRules", [](In& in, PageRules& r) {
    in("minSpreads", r.minSpreads)("maxSpreads", r.maxSpreads)("multiple", r.multiple);
  });
}

core::Status Decode(const Value& v, CoverGuide& out) {
  return decodeRecord(v, out, "CoverGuide", [](In& in, CoverGuide& r) { in("spine", r.spine)("image", r.image); });
}

core::Status Decode(const Value& v, BoxFrame& out) {
  return decodeRecord(v, out, "BoxFrame", [](In& in, BoxFrame& r) {
    in("border", r.border)("borderColour", r.borderColour)("corner", r.corner);
  });
}

core::Status Decode(const Value& v, BoxLook& out) {
  return decodeRecord(v, out, "BoxLook", [](In& in, BoxLook& r) {
    in("mask", r.mask)("frame", r.frame)("shadow", r.shadow)("rotate", r.rotate);
  });
}

core::Status Decode(const Value& v, Holder& out) {
  return decodeRecord(v, out, "Holder", [](In& in, Holder& r) {
    in("kind", r.kind)("at", r.at)("bottom", r.bottom)("turn", r.turn)("colour", r.colour);
  });
}

core::Status Decode(const Value& v, PhotoBox& out) {
  return decodeRecord(v, out, "PhotoBox", [](In& in, PhotoBox& r) {
    in("photoId", r.photoId)("area", r.area)("crop", r.crop)("focusX", r.focusX)("focusY", r.focusY)("zoom", r.zoom)(
        "mono", r.mono)("flip", r.flip)("tone", r.tone)("fade", r.fade)("rotate", r.rotate)("shadow", r.shadow)(
        "shape", r.shape)("kept", r.kept)("tilt", r.tilt)("brightness", r.brightness)("contrast", r.contrast)(
        "frame", r.frame)("link", r.link)("mask", r.mask)("melt", r.melt)("card", r.card)("holders", r.holders)(
        "made", r.made);
  });
}

core::Status Decode(const Value& v, TextLook& out) {
  return decodeRecord(v, out, "TextLook", [](In& in, TextLook& r) {
    in("font", r.font)("size", r.size)("colour", r.colour)("align", r.align)("bold", r.bold)("italic", r.italic)(
        "fill", r.fill)("rotate", r.rotate)("fillShape", r.fillShape)("fillFit", r.fillFit)("fillClear", r.fillClear)(
        "shadow", r.shadow)("outline", r.outline)("outlineColour", r.outlineColour)("spacing", r.spacing);
  });
}

core::Status Decode(const Value& v, WordsPhoto& out) {
  return decodeRecord(v, out, "WordsPhoto",
                      [](In& in, WordsPhoto& r) { in("photoId", r.photoId)("focusX", r.focusX)("focusY", r.focusY); });
}

core::Status Decode(const Value& v, Echo& out) {
  return decodeRecord(v, out, "Echo",
                      [](In& in, Echo& r) { in("x", r.x)("y", r.y)("blur", r.blur)("colour", r.colour); });
}

core::Status Decode(const Value& v, TextBox& out) {
  return decodeRecord(v, out, "TextBox", [](In& in, TextBox& r) {
    in("id", r.id)("area", r.area)("text", r.text)("font", r.font)("size", r.size)("colour", r.colour)("align", r.align)(
        "bold", r.bold)("italic", r.italic)("fill", r.fill)("fillShape", r.fillShape)("fillFit", r.fillFit)(
        "fillClear", r.fillClear)("shadow", r.shadow)("outline", r.outline)("outlineColour", r.outlineColour)(
        "spacing", r.spacing)("role", r.role)("rotate", r.rotate)("was", r.was)("fit", r.fit)("wrote", r.wrote)(
        "photo", r.photo)("foil", r.foil)("curve", r.curve)("hollow", r.hollow)("echoes", r.echoes)("blend", r.blend)(
        "stretch", r.stretch)("under", r.under);
  });
}

core::Status Decode(const Value& v, Block& out) {
  return decodeRecord(v, out, "Block", [](In& in, Block& r) {
    in("area", r.area)("colour", r.colour)("opacity", r.opacity)("over", r.over)("fade", r.fade)("torn", r.torn)(
        "texture", r.texture)("rotate", r.rotate)("stamp", r.stamp)("held", r.held)("shadow", r.shadow)("ends", r.ends)(
        "layout", r.layout)("round", r.round)("to", r.to)("foil", r.foil)("blend", r.blend)("part", r.part);
  });
}

core::Status Decode(const Value& v, Ornament& out) {
  return decodeRecord(v, out, "Ornament", [](In& in, Ornament& r) {
    in("name", r.name)("area", r.area)("rotate", r.rotate)("colour", r.colour)("opacity", r.opacity)("held", r.held)(
        "under", r.under)("part", r.part);
  });
}

core::Status Decode(const Value& v, Pattern& out) {
  return decodeRecord(v, out, "Pattern", [](In& in, Pattern& r) {
    in("name", r.name)("colour", r.colour)("opacity", r.opacity)("size", r.size)("page", r.page);
  });
}

core::Status Decode(const Value& v, Texture& out) {
  return decodeRecord(v, out, "Texture",
                      [](In& in, Texture& r) { in("name", r.name)("strength", r.strength)("page", r.page); });
}

core::Status Decode(const Value& v, Backdrop& out) {
  return decodeRecord(v, out, "Backdrop", [](In& in, Backdrop& r) {
    in("photoId", r.photoId)("page", r.page)("blur", r.blur)("fade", r.fade)("focusX", r.focusX)("focusY", r.focusY);
  });
}

core::Status Decode(const Value& v, Paper& out) {
  return decodeRecord(v, out, "Paper", [](In& in, Paper& r) {
    in("background", r.background)("rightPaper", r.rightPaper)("pattern", r.pattern)("texture", r.texture)(
        "backdrop", r.backdrop);
  });
}

core::Status Decode(const Value& v, Look& out) {
  return decodeRecord(v, out, "Look", [](In& in, Look& r) {
    in("background", r.background)("rightPaper", r.rightPaper)("pattern", r.pattern)("backdrop", r.backdrop)(
        "texture", r.texture)("blocks", r.blocks)("ornaments", r.ornaments);
  });
}

core::Status Decode(const Value& v, Spread& out) {
  return decodeRecord(v, out, "Spread", [](In& in, Spread& r) {
    in("index", r.index)("layoutName", r.layoutName)("moment", r.moment)("boxes", r.boxes)("slots", r.slots)(
        "key", r.key)("drawn", r.drawn)("background", r.background)("rightPaper", r.rightPaper)("pattern", r.pattern)(
        "backdrop", r.backdrop)("blocks", r.blocks)("texture", r.texture)("kind", r.kind)("texts", r.texts)(
        "ornaments", r.ornaments)("spacing", r.spacing)("made", r.made)("design", r.design)(
        "madeDesign", r.madeDesign)("layoutPicked", r.layoutPicked)("paperBefore", r.paperBefore)(
        "coverColour", r.coverColour)("madeColour", r.madeColour);
  });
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

core::Status Decode(const Value& v, Album& out) {
  return decodeRecord(v, out, "Album", [](In& in, Album& r) {
    in("spec", r.spec)("photos", r.photos)("spreads", r.spreads)("style", r.style)("rules", r.rules)(
        "allowRepeats", r.allowRepeats)("cover", r.cover)("coverDate", r.coverDate)("coverTitle", r.coverTitle)(
        "why", r.why)("sharedPaper", r.sharedPaper);
  });
}

core::Result<Album> ReadAlbum(std::string_view text) {
  auto v = core::json::parse(text);
  if (!v) return core::fail(core::wrapf(v.error(), "reading album"));
  // A file that holds anything but an object (null included) is damaged, not an empty album.
  if (!v->is_object()) {
    return core::fail(core::errorf("reading album: the document is {}, not an object", core::json::type_name(*v)));
  }
  Album a;
  if (auto s = Decode(*v, a); !s) return core::fail(core::wrapf(s.error(), "reading album"));
  return a;
}

}  // namespace album

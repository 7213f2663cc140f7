#include "guide/guide.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "album/album.h"

namespace guide {
namespace {

// A range of photos: no negative ends, the ends in order, and a set upper end with a lower end
// of at least 1. An open upper end stays open.
Range tidyPhotos(Range r) {
  r.Min = std::max<int64_t>(r.Min, 0);
  r.Max = std::max<int64_t>(r.Max, 0);
  if (r.Max > 0 && r.Max < r.Min) std::swap(r.Min, r.Max);
  if (r.Max > 0 && r.Min == 0) r.Min = 1;
  return r;
}

Range tidySpreads(Range r) {
  if (r.Min <= 0 && r.Max <= 0) return Range{20, 40};
  r.Min = std::max<int64_t>(r.Min, 1);
  r.Max = std::max<int64_t>(r.Max, 1);
  if (r.Max < r.Min) std::swap(r.Min, r.Max);
  return r;
}

}  // namespace

Guidelines tidy(Guidelines g) {
  g.PhotosToUse = tidyPhotos(g.PhotosToUse);
  g.PhotosPerSpread = tidyPhotos(g.PhotosPerSpread);
  g.Spreads = tidySpreads(g.Spreads);
  return g;
}

std::pair<double, double> pageOf(std::string_view sizeName) {
  auto spec = album::SpecFromSizeName(sizeName, 1);
  if (spec && spec->pageWidth > 0 && spec->pageHeight > 0) return {spec->pageWidth, spec->pageHeight};
  return {12, 12};
}

double comfortableFor(std::string_view sizeName) {
  auto [w, h] = pageOf(sizeName);
  return std::max(2.0, (2 * w * h) * 4.5 / 288);
}

int64_t mostFor(std::string_view sizeName) {
  auto [w, h] = pageOf(sizeName);
  double room = std::max(1.0, w - 1) * std::max(1.0, h - 1) / 11.25;
  return std::max<int64_t>(2, 2 * static_cast<int64_t>(std::floor(room)));
}

int64_t SuggestSpreads(int64_t photos, std::string_view sizeName) {
  return std::max<int64_t>(1, rounded(static_cast<double>(photos) / comfortableFor(sizeName)));
}

int64_t rounded(double x) { return static_cast<int64_t>(std::round(x)); }

// ---- JSON ----

core::json::Value ToJSON(const Range& r) {
  core::json::Value v = core::json::Value::object();
  v["min"] = r.Min;
  v["max"] = r.Max;
  return v;
}

core::json::Value ToJSON(const Guidelines& g) {
  core::json::Value v = core::json::Value::object();
  v["sizeName"] = g.SizeName;
  v["photosToUse"] = ToJSON(g.PhotosToUse);
  v["photosPerSpread"] = ToJSON(g.PhotosPerSpread);
  v["spreads"] = ToJSON(g.Spreads);
  if (!g.Borders.empty()) v["borders"] = g.Borders;
  if (!g.Frames.empty()) v["frames"] = g.Frames;
  return v;
}

core::json::Value ToJSON(const Fix& f) {
  core::json::Value v = core::json::Value::object();
  v["label"] = f.Label;
  v["guidelines"] = ToJSON(f.Guidelines);
  return v;
}

core::json::Value ToJSON(const Note& n) {
  core::json::Value v = core::json::Value::object();
  v["kind"] = n.Kind;
  v["message"] = n.Message;
  if (!n.Fixes.empty()) {
    core::json::Value fixes = core::json::Value::array();
    for (const Fix& f : n.Fixes) fixes.push_back(ToJSON(f));
    v["fixes"] = std::move(fixes);
  }
  return v;
}

core::json::Value ToJSON(const Plan& p) {
  core::json::Value v = core::json::Value::object();
  v["photosAvailable"] = p.PhotosAvailable;
  v["photosToUse"] = p.PhotosToUse;
  v["spreads"] = p.Spreads;
  v["photosPerSpread"] = ToJSON(p.PhotosPerSpread);
  core::json::Value notes = core::json::Value::array();
  for (const Note& n : p.Notes) notes.push_back(ToJSON(n));
  v["notes"] = std::move(notes);
  v["canBuild"] = p.CanBuild;
  return v;
}

core::json::Value ToJSON(const Advice& a) {
  core::json::Value v = core::json::Value::object();
  v["photos"] = a.Photos;
  v["spreads"] = a.Spreads;
  v["perSpread"] = a.PerSpread;
  v["level"] = a.Level;
  v["message"] = a.Message;
  if (a.SuggestSpread != 0) v["suggestSpreads"] = a.SuggestSpread;
  if (a.SuggestMost != 0) v["suggestMost"] = a.SuggestMost;
  return v;
}

core::json::Value ToJSON(const Recommendation& r) {
  core::json::Value v = core::json::Value::object();
  v["guidelines"] = ToJSON(r.Guidelines);
  v["summary"] = r.Summary;
  v["reason"] = r.Reason;
  return v;
}

namespace {

// A nested object member: absent and null leave `out` alone; anything but an object is an
// error naming the member.
template <class T, class Read>
core::Status getObject(const core::json::Value& obj, std::string_view key, T& out, Read read) {
  const core::json::Value* m = core::json::find(obj, key);
  if (m == nullptr || m->is_null()) return {};
  auto r = read(*m);
  if (!r) return core::fail(core::wrapf(r.error(), "{}", key));
  out = std::move(*r);
  return {};
}

core::Error notObject(std::string_view what, const core::json::Value& v) {
  return core::errorf("json: cannot unmarshal {} into {}", core::json::type_name(v), what);
}

}  // namespace

core::Result<Range> RangeFromJSON(const core::json::Value& v) {
  Range r;
  if (v.is_null()) return r;
  if (!v.is_object()) return core::fail(notObject("a range", v));
  if (auto s = core::json::get(v, "min", r.Min); !s) return core::fail(s.error());
  if (auto s = core::json::get(v, "max", r.Max); !s) return core::fail(s.error());
  return r;
}

core::Result<Guidelines> GuidelinesFromJSON(const core::json::Value& v) {
  Guidelines g;
  if (v.is_null()) return g;
  if (!v.is_object()) return core::fail(notObject("guidelines", v));
  if (auto s = core::json::get(v, "sizeName", g.SizeName); !s) return core::fail(s.error());
  if (auto s = getObject(v, "photosToUse", g.PhotosToUse, RangeFromJSON); !s) return core::fail(s.error());
  if (auto s = getObject(v, "photosPerSpread", g.PhotosPerSpread, RangeFromJSON); !s) return core::fail(s.error());
  if (auto s = getObject(v, "spreads", g.Spreads, RangeFromJSON); !s) return core::fail(s.error());
  if (auto s = core::json::get(v, "borders", g.Borders); !s) return core::fail(s.error());
  if (auto s = core::json::get(v, "frames", g.Frames); !s) return core::fail(s.error());
  return g;
}

core::Result<Recommendation> RecommendationFromJSON(const core::json::Value& v) {
  Recommendation r;
  if (v.is_null()) return r;
  if (!v.is_object()) return core::fail(notObject("a recommendation", v));
  if (auto s = getObject(v, "guidelines", r.Guidelines, GuidelinesFromJSON); !s) return core::fail(s.error());
  if (auto s = core::json::get(v, "summary", r.Summary); !s) return core::fail(s.error());
  if (auto s = core::json::get(v, "reason", r.Reason); !s) return core::fail(s.error());
  return r;
}

}  // namespace guide

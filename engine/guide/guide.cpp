#include "guide/guide.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "album/album.h"

namespace guide {
namespace {

// A range of photos: no negative ends, the ends in order, and a set upper end with a lower end
// of at least 1. An open upper end stays open.
story::Range tidyPhotos(story::Range r) {
  r.Min = std::max<int64_t>(r.Min, 0);
  r.Max = std::max<int64_t>(r.Max, 0);
  if (r.Max > 0 && r.Max < r.Min) std::swap(r.Min, r.Max);
  if (r.Max > 0 && r.Min == 0) r.Min = 1;
  return r;
}

story::Range tidySpreads(story::Range r) {
  if (r.Min <= 0 && r.Max <= 0) return story::Range{20, 40};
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
// Through the field lists: each record's members are written and read in the one order its list
// gives.

namespace {

template <class R>
core::json::Value valueOf(const R& r) {
  return *core::json::parse(core::json::to_text(r));
}

}  // namespace

core::json::Value ToJSON(const story::Range& r) { return valueOf(r); }
core::json::Value ToJSON(const Guidelines& g) { return valueOf(g); }
core::json::Value ToJSON(const Fix& f) { return valueOf(f); }
core::json::Value ToJSON(const Note& n) { return valueOf(n); }
core::json::Value ToJSON(const Plan& p) { return valueOf(p); }
core::json::Value ToJSON(const Advice& a) { return valueOf(a); }
core::json::Value ToJSON(const Recommendation& r) { return valueOf(r); }

core::Result<story::Range> RangeFromJSON(const core::json::Value& v) { return core::json::from_value<story::Range>(v); }
core::Result<Guidelines> GuidelinesFromJSON(const core::json::Value& v) { return core::json::from_value<Guidelines>(v); }
core::Result<Recommendation> RecommendationFromJSON(const core::json::Value& v) {
  return core::json::from_value<Recommendation>(v);
}

}  // namespace guide

#pragma once
// An album for the tests of photos joining, leaving and moving: the cover, two plain spreads and
// an opening page over twelve photos, with spread 2 laid out by hand so that each test knows
// where every photo sits.
#include <algorithm>
#include <string>
#include <vector>

#include "studio/edit/layout_choice.h"
#include "studio/open_album_testing.h"

namespace studio::jointest {

using namespace albumtest;

inline album::PhotoBox at(int64_t id, double x, double y, double w, double h) {
  album::PhotoBox b;
  b.photoId = id;
  b.area = {x, y, w, h};
  b.focusX = 0.5;
  b.focusY = 0.5;
  return b;
}

// Photos stacked on a page: n boxes of equal height between the margins, the gap between them.
inline std::vector<album::PhotoBox> stacked(const album::Spec& spec, std::vector<int64_t> ids, bool right) {
  const double m = spec.margin, g = spec.gap, w = spec.pageWidth;
  const auto n = static_cast<double>(ids.size());
  const double h = (spec.pageHeight - 2 * m - (n - 1) * g) / n;
  std::vector<album::PhotoBox> out;
  for (size_t k = 0; k < ids.size(); ++k)
    out.push_back(at(ids[k], (right ? w : 0) + m, m + static_cast<double>(k) * (h + g), w - 2 * m, h));
  return out;
}

// The cover (photos 0 to 2), spreads 1 and 2 and an opening page (photo 3); spread 2 holds the
// given photos on its left and right pages; photos 0 to 11 exist.
inline album::Album handLaid(std::vector<int64_t> left, std::vector<int64_t> right) {
  album::Album a = albumOf({"cover", "", "", "opening"});
  while (a.photos.size() < 12) {
    const auto i = static_cast<int64_t>(a.photos.size());
    a.photos.push_back(photoAt(i, "/shoot/IMG_" + std::to_string(i) + ".jpg"));
  }
  a.spreads[0].boxes = {at(0, 1, 1, 4, 4), at(1, 6, 1, 4, 4), at(2, 14, 1, 6, 6)};
  a.spreads[3].boxes = {at(3, 13, 1, 6, 4)};
  auto& s = a.spreads[2];
  s.boxes.clear();
  if (!left.empty())
    for (auto& b : stacked(a.spec, left, false)) s.boxes.push_back(b);
  if (!right.empty())
    for (auto& b : stacked(a.spec, right, true)) s.boxes.push_back(b);
  s.boxes.MarkArray();
  return a;
}

// The spreads as JSON, after the album view has given them their keys as every answer does.
inline std::string settledSpreads(Service& svc) {
  std::lock_guard lock(svc.s->mu);
  svc.s->sess.albumView();
  return spreadsJSON(*svc.s->sess.design);
}

inline std::vector<int64_t> idsOf(const album::Spread& s) {
  std::vector<int64_t> out;
  for (const auto& b : s.boxes) out.push_back(b.photoId);
  return out;
}

inline std::vector<int64_t> sortedIds(const album::Spread& s) {
  auto out = idsOf(s);
  std::sort(out.begin(), out.end());
  return out;
}

inline const album::PhotoBox& boxWith(const album::Spread& s, int64_t id) {
  return *std::find_if(s.boxes.begin(), s.boxes.end(), [&](const album::PhotoBox& b) { return b.photoId == id; });
}

// The program's own engine, which proposes nothing for more photos than `most`.
struct smallEngine : layoutEngine {
  size_t most = 4;
  bool pages = true;
  std::vector<spread::Option> options(const album::Spec& spec, const std::vector<photo::Photo>& photos,
                                      const std::vector<int64_t>& ids, int64_t want, int64_t seed) const override {
    if (ids.size() > most) return {};
    return layoutEngine::options(spec, photos, ids, want, seed);
  }
  std::vector<spread::Option> optionsOnPage(const album::Spec& spec, const std::vector<photo::Photo>& photos,
                                            const std::vector<int64_t>& ids, std::string_view page, int64_t want,
                                            int64_t seed) const override {
    if (!pages || ids.size() > most) return {};
    return layoutEngine::optionsOnPage(spec, photos, ids, page, want, seed);
  }
  std::vector<spread::Option> collages(const album::Spec&, const std::vector<photo::Photo>&,
                                       const std::vector<int64_t>&, std::string_view, int64_t) const override {
    return {};
  }
};

}  // namespace studio::jointest

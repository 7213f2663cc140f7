#pragma once
// What a tool that brings photos onto a spread keeps aside, so that it can put everything back
// when the layout engine finds no place for them.
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "studio/edit/joining.h"

namespace studio {

class spreadsAside {
 public:
  spreadsAside(session& s, std::vector<int64_t> spreads) : s_(s), photos_(s.design->photos.size()) {
    const size_t n = s.design->spreads.size();
    const bool cached = s.options.size() == n && s.optionShown.size() == n;
    for (int64_t i : spreads) {
      if (!s.validSpread(i)) continue;
      kept k{i, s.design->spreads[i], {}, 0};
      if (cached) {
        k.options = s.options[static_cast<size_t>(i)];
        k.shown = s.optionShown[static_cast<size_t>(i)];
      }
      kept_.push_back(std::move(k));
    }
  }

  // Every one of the ids stands on the spread in a box with a size.
  bool holds(int64_t spread, const std::vector<int64_t>& ids) const {
    const auto& boxes = s_.design->spreads[spread].boxes;
    if (std::any_of(boxes.begin(), boxes.end(),
                    [](const album::PhotoBox& b) { return b.area.width <= 0 || b.area.height <= 0; }))
      return false;
    return std::all_of(ids.begin(), ids.end(), [&](int64_t id) {
      return std::any_of(boxes.begin(), boxes.end(), [&](const album::PhotoBox& b) { return b.photoId == id; });
    });
  }

  // Puts the spreads, their cached options and the photo list back; the target stays marked as
  // not showing a picked layout, as its relayout left it. Gives the refusal.
  core::Status putBack(int64_t target) {
    auto& photos = s_.design->photos;
    if (photos.size() > photos_) s_.photosChanged();
    while (photos.size() > photos_) photos.pop_back();
    const size_t n = s_.design->spreads.size();
    const bool cached = s_.options.size() == n && s_.optionShown.size() == n;
    for (auto& k : kept_) {
      s_.design->spreads[k.index] = std::move(k.spread);
      if (k.index == target) s_.design->spreads[k.index].layoutPicked = false;
      if (cached) {
        s_.options[static_cast<size_t>(k.index)] = std::move(k.options);
        s_.optionShown[static_cast<size_t>(k.index)] = k.shown;
      }
    }
    kept_.clear();
    return core::fail(std::string(kTooMany));
  }

 private:
  struct kept {
    int64_t index;
    album::Spread spread;
    std::vector<spread::Option> options;
    int64_t shown;
  };
  session& s_;
  size_t photos_;
  std::vector<kept> kept_;
};

}  // namespace studio

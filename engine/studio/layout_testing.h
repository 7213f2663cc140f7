#pragma once
// Helpers for the tests and benchmarks of the shuffles and the fits: boxes placed by hand, and a
// layout engine that answers the options a test wrote for it.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "album/album.h"
#include "spread/option.h"
#include "studio/edit/layout_choice.h"

namespace studio::layouttest {

struct placed {
  int64_t id;
  double x, y, w, h;
};

inline std::vector<album::PhotoBox> boxesAt(const std::vector<placed>& at) {
  std::vector<album::PhotoBox> out;
  for (const auto& p : at) {
    album::PhotoBox b;
    b.photoId = p.id;
    b.area = {p.x, p.y, p.w, p.h};
    b.focusX = b.focusY = 0.5;
    out.push_back(b);
  }
  return out;
}

inline spread::Option optionOf(std::string name, std::string style, std::vector<album::PhotoBox> boxes) {
  spread::Option o;
  o.Name = std::move(name);
  o.Style = std::move(style);
  o.Boxes = std::move(boxes);
  return o;
}

// An engine whose options for any spread, and for any left or right page, are the given ones.
struct scriptedEngine : layoutEngine {
  std::vector<spread::Option> spreadOptions;
  std::map<std::string, std::vector<spread::Option>> pageOptions;  // by page
  mutable int64_t asked = 0;

  std::vector<spread::Option> options(const album::Spec&, const std::vector<photo::Photo>&,
                                      const std::vector<int64_t>&, int64_t, int64_t) const override {
    ++asked;
    return spreadOptions;
  }
  std::vector<spread::Option> optionsOnPage(const album::Spec&, const std::vector<photo::Photo>&,
                                            const std::vector<int64_t>&, std::string_view page, int64_t,
                                            int64_t) const override {
    ++asked;
    auto it = pageOptions.find(std::string(page));
    return it == pageOptions.end() ? std::vector<spread::Option>{} : it->second;
  }
  std::vector<spread::Option> moreOptions(const album::Spec&, const std::vector<photo::Photo>&,
                                          const std::vector<int64_t>&, const std::vector<spread::Option>&, int64_t,
                                          int64_t) const override {
    return {};
  }
  std::vector<spread::Option> collages(const album::Spec&, const std::vector<photo::Photo>&,
                                       const std::vector<int64_t>&, std::string_view, int64_t) const override {
    return {};
  }
};

}  // namespace studio::layouttest

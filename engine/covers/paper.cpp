// A spread's paper as designs lay it: a backdrop photo by the rules every backdrop keeps, and
// paper colours that suit photos.
#include "covers/paper.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "album/focus.h"
#include "covers/tape_colour.h"

namespace covers {

// The photo id is a position in the list. It is checked before anything is written, so a failed
// call leaves the spread as it was.
core::Status layBackdrop(album::Spread& s, const std::vector<photo::Photo>& photos, double pageWidth,
                         double pageHeight, album::Backdrop backdrop) {
  if (backdrop.photoId < 0 || backdrop.photoId >= static_cast<int64_t>(photos.size())) {
    return core::fail("that photo isn't in this shoot");
  }
  if (backdrop.page != "left" && backdrop.page != "right") backdrop.page = "spread";
  backdrop.blur = std::clamp(backdrop.blur, 0.0, 1.0);
  backdrop.fade = std::clamp(backdrop.fade, 0.0, 0.95);
  double aspect = pageWidth / pageHeight;
  // A spread is two pages wide: 12 by 12 pages give an aspect of 2 instead of 1.
  if (backdrop.page == "spread") aspect *= 2;
  auto [fx, fy] = album::FocusFor(aspect, photos[static_cast<size_t>(backdrop.photoId)]);
  backdrop.focusX = fx;
  backdrop.focusY = fy;
  s.backdrop = backdrop;
  s.texture.reset();
  s.pattern.reset();
  return {};
}

namespace {

struct colour {
  double hue = 0;
  double sat = 0;
  double weight = 0;
};

// One paper of each kind, so callers can take the first of every list even when the photos give no
// hue.
const paperColours& noColours() {
  static const paperColours kNone{{"#E4E1DB"}, {"#2E2C2A"}, {"#A39C92"}};
  return kNone;
}

}  // namespace

paperColours spreadColours(const std::vector<photo::Photo>& photos, const std::vector<int64_t>& ids) {
  // Each cell is a colour with four levels per channel, numbered 16r + 4g + b. Cell 27 is r 1, g
  // 2, b 3, whose middle is (0.375, 0.625, 0.875), a blue of hue 210.
  std::array<double, 64> cells{};
  for (int64_t id : ids) {
    if (id < 0 || id >= static_cast<int64_t>(photos.size())) continue;
    const auto& pal = photos[id].Palette;
    double sum = 0;
    for (auto c : pal) sum += static_cast<double>(c);
    // Dividing by the sum gives each photo the same say whatever its palette's total; an empty
    // palette has no share to give.
    if (sum <= 0) continue;
    for (size_t k = 0; k < pal.size() && k < cells.size(); ++k) cells[k] += static_cast<double>(pal[k]) / sum;
  }
  std::vector<colour> candidates;
  for (int cell = 0; cell < 64; ++cell) {
    if (cells[cell] == 0) continue;
    int r = cell / 16, g = (cell / 4) % 4, b = cell % 4;
    // Greys have no hue to build a paper from.
    if (r == g && g == b) continue;
    // Near-black and near-white cells are left out too, as the level sum runs from 0 to 9.
    if (r + g + b < 2 || r + g + b > 7) continue;
    hsl h = toHSL({(r + 0.5) * 0.25, (g + 0.5) * 0.25, (b + 0.5) * 0.25});
    candidates.push_back({h.h, h.s, cells[cell]});
  }
  // Stable, so that among equal weights the lower cell comes first.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const colour& x, const colour& y) { return x.weight > y.weight; });
  std::vector<colour> picked;
  for (const auto& c : candidates) {
    bool apart = std::all_of(picked.begin(), picked.end(), [&](const colour& p) {
      double d = std::abs(c.hue - p.hue);
      // Hue is a circle, so 350 and 10 are 20 apart, not 340, and count as too close.
      return std::min(d, 360 - d) >= 30;
    });
    if (apart) picked.push_back(c);
    if (picked.size() == 2) break;
  }
  if (picked.empty()) return noColours();
  paperColours out;
  for (const auto& p : picked) {
    out.Soft.push_back(fromHSL({p.hue, std::min(p.sat, 0.32), 0.87}));
    out.Deep.push_back(fromHSL({p.hue, std::min(p.sat, 0.42), 0.24}));
    out.Mid.push_back(fromHSL({p.hue, std::min(p.sat, 0.45), 0.6}));
  }
  return out;
}

core::json::Value toJSON(const paperColours& c) {
  core::json::Value v = core::json::Value::object();
  v["soft"] = c.Soft;
  v["deep"] = c.Deep;
  v["mid"] = c.Mid;
  return v;
}

}  // namespace covers

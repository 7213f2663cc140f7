#include "studio/edit/spread_paper.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "album/focus.h"
#include "album/json.h"
#include "core/format.h"
#include "core/json_fields.h"
#include "texture/grains.h"
#include "studio/edit/layout_choice.h"
#include "studio/edit/tape_colour.h"

namespace studio {

namespace {

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// A page's colour as it shows: white when empty, upper case.
std::string shown(std::string_view colour) { return colour.empty() ? "#FFFFFF" : upper(colour); }


// The route's spread, and with `all` every other spread but the cover.
std::vector<int64_t> targets(const session& sess, int64_t spread, bool all) {
  std::vector<int64_t> out{spread};
  if (!all) return out;
  const auto& spreads = sess.design->spreads;
  for (size_t i = 0; i < spreads.size(); ++i) {
    if (static_cast<int64_t>(i) != spread && spreads[i].kind != "cover") out.push_back(static_cast<int64_t>(i));
  }
  return out;
}

std::string sideOrWhole(std::string_view page) {
  return page == "left" || page == "right" ? std::string(page) : std::string();
}

album::Paper withoutBackdrop(album::Paper p) {
  p.backdrop.reset();
  return p;
}

}  // namespace


void paintPage(album::Spread& s, std::string_view colour, std::string_view page) {
  if (page == "left") {
    if (s.rightPaper.empty()) s.rightPaper = shown(s.background);
    s.background = std::string(colour);
  } else if (page == "right") {
    s.rightPaper = shown(colour);
  } else {
    s.background = std::string(colour);
    s.rightPaper.clear();
  }
  if (shown(s.rightPaper) == shown(s.background)) s.rightPaper.clear();
}

core::Status setBackground(session& sess, int64_t spread, std::string_view colour, bool all, std::string_view page) {
  if (!colour.empty() && !album::validColour(colour)) return core::fail("colours look like #1A1A1A");
  for (int64_t i : targets(sess, spread, all)) paintPage(sess.design->spreads[i], colour, page);
  if (all) keepSharedPaper(sess, spread);
  return {};
}

core::Status setPattern(session& sess, int64_t spread, std::optional<album::Pattern> pattern, bool all) {
  if (pattern) {
    if (!album::PatternDesignNamed(pattern->name)) {
      return core::fail("unknown pattern " + core::quote(pattern->name));
    }
    if (!album::validColour(pattern->colour)) pattern->colour = "#000000";
    pattern->opacity = std::clamp(pattern->opacity, 0.05, 1.0);
    pattern->size = std::clamp(pattern->size, 0.1, 4.0);
    pattern->page = sideOrWhole(pattern->page);
  }
  for (int64_t i : targets(sess, spread, all)) {
    album::Spread& s = sess.design->spreads[i];
    s.pattern = pattern;
    if (pattern) {
      s.texture.reset();
      s.backdrop.reset();
    }
  }
  if (all) keepSharedPaper(sess, spread);
  return {};
}

core::Status setTexture(session& sess, int64_t spread, std::optional<album::Texture> texture, bool all) {
  if (texture) {
    if (!texture::FindGrain(texture->name)) {
      return core::fail("unknown texture " + core::quote(texture->name));
    }
    texture->strength = std::clamp(texture->strength, 0.05, 1.0);
    texture->page = sideOrWhole(texture->page);
  }
  for (int64_t i : targets(sess, spread, all)) {
    album::Spread& s = sess.design->spreads[i];
    s.texture = texture;
    if (texture) {
      s.pattern.reset();
      s.backdrop.reset();
    }
  }
  if (all) keepSharedPaper(sess, spread);
  return {};
}

core::Status setBackdrop(session& sess, int64_t spread, std::optional<album::Backdrop> backdrop) {
  album::Spread& s = sess.design->spreads[spread];
  if (!backdrop) {
    s.backdrop.reset();
    return {};
  }
  const album::Spec& spec = sess.design->spec;
  return layBackdrop(s, sess.design->photos, spec.pageWidth, spec.pageHeight, *backdrop);
}

core::Status layBackdrop(album::Spread& s, const std::vector<photo::Photo>& photos, double pageWidth,
                         double pageHeight, album::Backdrop backdrop) {
  if (backdrop.photoId < 0 || backdrop.photoId >= static_cast<int64_t>(photos.size())) {
    return core::fail("that photo isn't in this shoot");
  }
  if (backdrop.page != "left" && backdrop.page != "right") backdrop.page = "spread";
  backdrop.blur = std::clamp(backdrop.blur, 0.0, 1.0);
  backdrop.fade = std::clamp(backdrop.fade, 0.0, 0.95);
  double aspect = pageWidth / pageHeight;
  if (backdrop.page == "spread") aspect *= 2;
  auto [fx, fy] = album::FocusFor(aspect, photos[static_cast<size_t>(backdrop.photoId)]);
  backdrop.focusX = fx;
  backdrop.focusY = fy;
  s.backdrop = backdrop;
  s.texture.reset();
  s.pattern.reset();
  return {};
}

core::Status setBand(session& sess, int64_t spread, std::string_view page, std::string_view colour) {
  if (!page.empty() && page != "left" && page != "right") {
    return core::fail("a band goes under the left or the right page");
  }
  album::Spread& s = sess.design->spreads[spread];
  std::vector<album::Block> blocks;
  if (!page.empty()) {
    album::Block band;
    band.colour = colour.empty() ? spreadColours(sess.design->photos, photoIDsOn(sess, spread)).Deep.front()
                                 : std::string(colour);
    const album::Spec& spec = sess.design->spec;
    double w = spec.pageWidth, h = spec.pageHeight, b = spec.bleed;
    double d = 0.62 * w + b;
    band.area = {page == "left" ? -b : 2 * w + b - d, -b, d, h + 2 * b};
    blocks.push_back(std::move(band));
  }
  for (const auto& bl : s.blocks) {
    if (bl.layout && !bl.held) blocks.push_back(bl);
  }
  for (const auto& bl : s.blocks) {
    if (bl.held) blocks.push_back(bl);
  }
  s.blocks = std::move(blocks);
  return {};
}

// ---- shared paper ----

void sharePaper(session& sess, int64_t spread, bool on) {
  album::Album& a = *sess.design;
  if (on == a.sharedPaper.has_value()) return;
  if (on) {
    album::Paper shared = withoutBackdrop(a.spreads[spread].PaperNow());
    for (size_t i = 0; i < a.spreads.size(); ++i) {
      if (a.spreads[i].kind != "cover") takeSharedPaper(sess, static_cast<int64_t>(i), shared);
    }
    a.sharedPaper = std::move(shared);
    return;
  }
  for (auto& s : a.spreads) {
    if (s.paperBefore && album::SamePaper(s, *a.sharedPaper)) s.PutPaper(paperBack(s), false);
    s.paperBefore.reset();
  }
  a.sharedPaper.reset();
}

void takeSharedPaper(session& sess, int64_t spread, const album::Paper& shared) {
  album::Spread& s = sess.design->spreads[spread];
  s.paperBefore = s.PaperNow();
  s.PutPaper(shared, true);
}

album::Paper paperBack(const album::Spread& s) {
  album::Paper p = s.paperBefore.value_or(album::Paper{});
  if (s.backdrop && p.backdrop != s.backdrop) {
    p.backdrop = s.backdrop;
    p.pattern.reset();
    p.texture.reset();
  }
  return p;
}

void shareWithNewSpreads(session& sess) {
  if (!sess.design || !sess.design->sharedPaper) return;
  album::Paper shared = *sess.design->sharedPaper;
  auto& spreads = sess.design->spreads;
  for (size_t i = 0; i < spreads.size(); ++i) {
    if (spreads[i].kind != "cover" && !spreads[i].paperBefore) takeSharedPaper(sess, static_cast<int64_t>(i), shared);
  }
}

void keepSharedPaper(session& sess, int64_t spread) {
  if (!sess.design->sharedPaper) return;
  sess.design->sharedPaper = withoutBackdrop(sess.design->spreads[spread].PaperNow());
}

// ---- colour suggestions ----

namespace {

struct colour {
  double hue = 0;
  double sat = 0;
  double weight = 0;
};

const paperColours& noColours() {
  static const paperColours kNone{{"#E4E1DB"}, {"#2E2C2A"}, {"#A39C92"}};
  return kNone;
}

}  // namespace

paperColours spreadColours(const std::vector<photo::Photo>& photos, const std::vector<int64_t>& ids) {
  std::array<double, 64> cells{};
  for (int64_t id : ids) {
    if (id < 0 || id >= static_cast<int64_t>(photos.size())) continue;
    const auto& pal = photos[id].Palette;
    double sum = 0;
    for (auto c : pal) sum += static_cast<double>(c);
    if (sum <= 0) continue;
    for (size_t k = 0; k < pal.size() && k < cells.size(); ++k) cells[k] += static_cast<double>(pal[k]) / sum;
  }
  std::vector<colour> candidates;
  for (int cell = 0; cell < 64; ++cell) {
    if (cells[cell] == 0) continue;
    int r = cell / 16, g = (cell / 4) % 4, b = cell % 4;
    if (r == g && g == b) continue;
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

}  // namespace studio

/*
 * Changes the paper behind a spread's photos: page colours, pattern, texture, backdrop photo and
 * colour blocks. The setters for colour, pattern and texture check their input, then write to one
 * spread or, with `all`, to the other spreads but the cover as well. While the album shares one
 * paper, sharedPaper holds it and a sharing spread's paperBefore keeps what it had, so that
 * sharePaper can put it back when sharing ends. Backdrops are left out of the shared paper.
 */
#include "studio/edit/spread_paper.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "album/focus.h"
#include "album/json.h"
#include "core/format.h"
#include "core/json_fields.h"
#include "covers/cover_designs.h"
#include "covers/paper.h"
#include "covers/paper_looks.h"
#include "studio/edit/keep_tweaks.h"
#include "studio/edit/layout_choice.h"
#include "texture/grains.h"

namespace studio {

namespace {

// Changes ASCII letters alone, which is enough for hex colours: "#1a1a1a" and "#1A1A1A" then
// compare equal.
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
  // The route's spread is included even when it is the cover; the exclusion below applies to the
  // others.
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


// An empty rightPaper means the right page follows `background`. Painting the left page "#1A1A1A"
// on a white spread therefore stores "#FFFFFF" for the right page and the new colour as the
// background.
void paintPage(album::Spread& s, std::string_view colour, std::string_view page) {
  if (page == "left") {
    // Must come before the background changes, or the right page would turn to the new colour
    // along with the left.
    if (s.rightPaper.empty()) s.rightPaper = shown(s.background);
    s.background = std::string(colour);
  } else if (page == "right") {
    s.rightPaper = shown(colour);
  } else {
    s.background = std::string(colour);
    s.rightPaper.clear();
  }
  // Two pages of one colour go back to the single-colour form, so later whole-spread changes reach
  // both.
  if (shown(s.rightPaper) == shown(s.background)) s.rightPaper.clear();
}

core::Status setBackground(session& sess, int64_t spread, std::string_view colour, bool all, std::string_view page) {
  // An empty colour is accepted and shows as white.
  if (!colour.empty() && !album::validColour(colour)) return core::fail("colours look like #1A1A1A");
  for (int64_t i : targets(sess, spread, all)) paintPage(sess.design->spreads[i], colour, page);
  // Runs after the painting because it reads the new shared paper from the painted spread.
  if (all) keepSharedPaper(sess, spread);
  return {};
}

core::Status setPattern(session& sess, int64_t spread, std::optional<album::Pattern> pattern, bool all) {
  if (pattern) {
    if (!album::PatternDesignNamed(pattern->name)) {
      return core::fail("unknown pattern " + core::quote(pattern->name));
    }
    // A bad colour falls back to black, whereas an unknown name above is refused before any spread
    // is touched.
    if (!album::validColour(pattern->colour)) pattern->colour = "#000000";
    pattern->opacity = std::clamp(pattern->opacity, 0.05, 1.0);
    pattern->size = std::clamp(pattern->size, 0.1, 4.0);
    pattern->page = sideOrWhole(pattern->page);
  }
  for (int64_t i : targets(sess, spread, all)) {
    album::Spread& s = sess.design->spreads[i];
    // A spread shows one of pattern, texture or backdrop, so a new pattern removes the other two.
    // Passing no pattern removes just the pattern.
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
  return covers::layBackdrop(s, sess.design->photos, spec.pageWidth, spec.pageHeight, *backdrop);
}

// An empty `page` takes the band away. An empty `colour` picks a deep one from the photos on the
// spread.
core::Status setBand(session& sess, int64_t spread, std::string_view page, std::string_view colour) {
  if (!page.empty() && page != "left" && page != "right") {
    return core::fail("a band goes under the left or the right page");
  }
  album::Spread& s = sess.design->spreads[spread];
  std::vector<album::Block> blocks;
  if (!page.empty()) {
    album::Block band;
    band.colour = colour.empty() ? covers::spreadColours(sess.design->photos, photoIDsOn(sess, spread)).Deep.front()
                                 : std::string(colour);
    const album::Spec& spec = sess.design->spec;
    double w = spec.pageWidth, h = spec.pageHeight, b = spec.bleed;
    // The band covers 62% of the page plus the bleed at the outer edge. With w = 12 and b = 0.125,
    // d is 7.565: the left band runs from -0.125 to 7.44, the right one from 16.56 to 24.125.
    double d = 0.62 * w + b;
    band.area = {page == "left" ? -b : 2 * w + b - d, -b, d, h + 2 * b};
    blocks.push_back(std::move(band));
  }
  // The list is rebuilt as band, layout blocks, held blocks; blocks of neither kind, such as an
  // earlier band, drop out. A block that is both layout and held is added by the second loop
  // alone, so it is not doubled.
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
  // Switching on twice must not run the loop again, as paperBefore would then be overwritten with
  // the shared paper.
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
    // A spread whose paper was changed on its own during sharing no longer matches and keeps what
    // it shows.
    if (s.paperBefore && album::SamePaper(s, *a.sharedPaper)) s.PutPaper(paperBack(s), false);
    s.paperBefore.reset();
  }
  // Cleared last, since the loop compares against it.
  a.sharedPaper.reset();
}

void takeSharedPaper(session& sess, int64_t spread, const album::Paper& shared) {
  album::Spread& s = sess.design->spreads[spread];
  // Saved before PutPaper replaces it; the other order would lose the spread's own paper.
  s.paperBefore = s.PaperNow();
  s.PutPaper(shared, true);
}

album::Paper paperBack(const album::Spread& s) {
  album::Paper p = s.paperBefore.value_or(album::Paper{});
  // A backdrop laid while sharing was on survives, and it displaces the old pattern and texture
  // just as the setters do.
  if (s.backdrop && p.backdrop != s.backdrop) {
    p.backdrop = s.backdrop;
    p.pattern.reset();
    p.texture.reset();
  }
  return p;
}

// An empty paperBefore marks a spread that has not taken the shared paper yet, so repeated calls
// leave the others alone.
void shareWithNewSpreads(session& sess) {
  if (!sess.design || !sess.design->sharedPaper) return;
  album::Paper shared = *sess.design->sharedPaper;
  auto& spreads = sess.design->spreads;
  for (size_t i = 0; i < spreads.size(); ++i) {
    if (spreads[i].kind != "cover" && !spreads[i].paperBefore) takeSharedPaper(sess, static_cast<int64_t>(i), shared);
  }
}

// Keeps sharedPaper equal to what the spreads now show. Otherwise sharePaper would find no match
// when switched off and would not give them their earlier paper back.
void keepSharedPaper(session& sess, int64_t spread) {
  if (!sess.design->sharedPaper) return;
  sess.design->sharedPaper = withoutBackdrop(sess.design->spreads[spread].PaperNow());
}

bool useBackgroundLook(session& sess, int64_t index, std::string_view look) {
  if (!covers::isPaperLook(look) || !sess.validSpread(index)) return false;
  album::Album& a = *sess.design;
  album::Spread& s = a.spreads[static_cast<size_t>(index)];
  std::vector<int64_t> ids;
  for (const auto& b : s.boxes) ids.push_back(b.photoId);
  const int64_t strongest = look == "ghost" ? covers::strongestOf(a.photos, ids) : -1;
  const photo::Photo* best = strongest >= 0 ? &a.photos[static_cast<size_t>(strongest)] : nullptr;
  // A ghost needs a photo of the spread; refusing leaves the spread as it was.
  if (look == "ghost" && !best) return false;
  const covers::paperColours colours = covers::spreadColours(a.photos, ids);
  const album::Spec& spec = a.spec;

  s.pattern.reset();
  s.backdrop.reset();
  s.texture.reset();
  std::vector<album::Block> kept = covers::bandBlocks(s.blocks);
  // Read before the held blocks are appended, as those alone do not make a layout of tiles.
  const bool tiles = !kept.empty();
  const std::vector<album::Block> held = covers::heldBlocks(s.blocks);
  kept.insert(kept.end(), held.begin(), held.end());
  s.blocks = std::move(kept);
  // The words of earlier designs go, unless a layout of tiles carries them.
  if (!tiles) s.texts = withoutDesignTexts(s.texts);

  if (look == "block") {
    s.background.clear();
    s.rightPaper.clear();
    s.blocks.insert(s.blocks.begin(), covers::colourBlock(spec, colours.Deep.front()));
  } else if (look == "ghost") {
    s.background.clear();
    s.rightPaper.clear();
    s.backdrop = covers::backdropFor(spec, strongest, *best, "spread", 0.5, 0.55);
  } else if (look == "twotone") {
    s.background = colours.Deep.front();
    s.rightPaper = colours.Soft.front();
  } else {
    // Reached by a paper look that is none of the three above, which leaves "textured".
    s.background = colours.Soft.front();
    s.rightPaper.clear();
    s.texture = album::Texture{"linen", 0.45, ""};
  }
  // Recorded last, so that it holds the finished look, with ornaments that are held left out.
  s.made = album::Look{.background = s.background,
                       .rightPaper = s.rightPaper,
                       .pattern = s.pattern,
                       .backdrop = s.backdrop,
                       .texture = s.texture,
                       .blocks = s.blocks,
                       .ornaments = unheld(s.ornaments)};
  return true;
}

}  // namespace studio

/*
 * Repaints a finished cover by matching colours. setCoverColour checks the request, stores it in
 * coverColour and, for a catalogue design with a madeColour, has coverColourPairs draw the design
 * in the old and the next colour to learn which old colour becomes which new one. recolourCover
 * applies that table through eachColour, the same walk that read the colours, so reading and
 * writing touch the same fields in the same order. Comparisons are made in capitals, and
 * madeColour has to name the colour the cover is drawn in now, or the next repaint looks for the
 * wrong inks.
 */
#include "studio/edit/own_colour.h"

#include <cctype>
#include <vector>

#include "core/cleanup.h"
#include "core/text.h"
#include "covers/cover_colour.h"
#include "covers/cover_designs.h"
#include "covers/cover_kit.h"
#include "covers/designs.h"
#include "studio/edit/album_aside.h"
#include "studio/edit/spread_designs.h"

namespace studio {

namespace {

constexpr std::string_view kCoverPrefix = "cover: ";
constexpr std::string_view kNoPhotoColour = "#2E2C2A";

std::string inCapitals(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// A layout name of "cover: band" gives "band"; a name without the prefix comes back whole, and
// setCoverColour leaves it to isCoverDesign to tell whether it is a catalogue design.
std::string designOf(const album::Spread& s) {
  std::string_view name = s.layoutName;
  if (name.starts_with(kCoverPrefix)) name.remove_prefix(kCoverPrefix.size());
  return std::string(name);
}

// The colours of the open album's spread in `eachColour` order, in capitals.
std::vector<std::string> coloursOf(album::Spread spread) {
  std::vector<std::string> out;
  eachColour(spread, [&](std::string& c) { out.push_back(inCapitals(c)); });
  return out;
}

}  // namespace

bool isCapitalHex(std::string_view c) {
  if (c.size() != 7 || c[0] != '#') return false;
  for (char d : c.substr(1)) {
    if (!((d >= '0' && d <= '9') || (d >= 'A' && d <= 'F'))) return false;
  }
  return true;
}

std::string ownCoverColour(const session& sess, int64_t index, std::string_view design) {
  const album::Album& a = *sess.design;
  std::vector<int64_t> photos = coverPhotosNow(a.spec.pageWidth, a.spreads[static_cast<size_t>(index)]);
  if (photos.empty()) photos = covers::strongestUsed(a);
  if (photos.empty()) return std::string(kNoPhotoColour);
  return covers::photoColour(a.photos, photos.front(), design);
}

void eachColour(album::Spread& s, const std::function<void(std::string&)>& action) {
  action(s.background);
  action(s.rightPaper);
  if (s.pattern) action(s.pattern->colour);
  for (album::Block& b : s.blocks) {
    action(b.colour);
    action(b.to);
  }
  for (album::Ornament& o : s.ornaments) action(o.colour);
  for (album::PhotoBox& b : s.boxes) {
    if (b.frame) action(b.frame->borderColour);
  }
  for (album::TextBox& t : s.texts) {
    if (t.role != "design") continue;
    action(t.colour);
    action(t.fill);
    action(t.outlineColour);
    for (album::Echo& e : t.echoes) action(e.colour);
  }
}

void recolourCover(album::Spread& spread, std::string_view colour, const colourPairs& pairs) {
  if (spread.madeColour.empty() || colour.empty()) return;
  const std::vector<std::string> from = covers::inksFor(spread.madeColour).all();
  const std::vector<std::string> to = covers::inksFor(colour).all();
  colourPairs table = pairs;
  // A given pair wins over an ink's, and of two equal old inks the first place wins.
  for (size_t i = 0; i < from.size() && i < to.size(); ++i) table.emplace(from[i], to[i]);
  // Each field is looked up once, so a field that turns from one colour into another is not turned
  // again when the new colour is itself an old one in the table.
  eachColour(spread, [&](std::string& c) {
    if (c.empty()) return;
    if (auto it = table.find(inCapitals(c)); it != table.end()) c = it->second;
  });
  // Set even when no field matched, because the next repaint derives its old inks from it.
  spread.madeColour = inCapitals(colour);
}

colourPairs coverColourPairs(session& sess, const editContext& ctx, int64_t index, std::string_view design,
                             std::string_view a, std::string_view b, const covers::measurer& m) {
  const size_t at = static_cast<size_t>(index);
  // Both drawings begin with aside.again(), and the cleanup calls putBack on every way out, the
  // early return included.
  albumAside aside(sess, index);
  core::Cleanup back{[&] { aside.putBack(); }};
  auto drawnWith = [&](std::string_view colour) {
    aside.again();
    sess.design->spreads[at].coverColour = std::string(colour);
    if (!designSpreadWith(sess, ctx, index, design, true, m)) return std::vector<std::string>{};
    return coloursOf(sess.design->spreads[at]);
  };
  const std::vector<std::string> first = drawnWith(a);
  const std::vector<std::string> second = drawnWith(b);
  colourPairs pairs;
  // Places only correspond in lists of equal length. One failed drawing gives an empty list and
  // ends here; two failed ones pass with size 0 and leave the table empty too.
  if (first.size() != second.size()) return pairs;
  for (size_t i = 0; i < first.size(); ++i) {
    // Where one old colour stands at several places with different new ones, emplace keeps the
    // pair of the first place.
    if (first[i].empty() || !isCapitalHex(first[i]) || !isCapitalHex(second[i])) continue;
    pairs.emplace(first[i], second[i]);
  }
  return pairs;
}

core::Status setCoverColour(session& sess, const editContext& ctx, int64_t index, std::string_view colour,
                            const covers::measurer& m) {
  const size_t at = static_cast<size_t>(index);
  if (sess.design->spreads[at].kind != "cover") return core::fail(std::string(kOnlyCoverColour));
  const std::string wanted = inCapitals(core::trim_space(colour));
  if (!wanted.empty() && !isCapitalHex(wanted)) return core::fail(std::string(kNotAColour));
  // Stored before the design is looked at, so a cover that no catalogue design drew still keeps
  // the wish, though nothing on it is repainted.
  sess.design->spreads[at].coverColour = wanted;
  const std::string design = designOf(sess.design->spreads[at]);
  if (!covers::isCoverDesign(design)) return {};
  if (sess.design->spreads[at].madeColour.empty()) return designSpreadWith(sess, ctx, index, design, false, m);
  // A copy, because coverColourPairs takes views and designs this very spread while it still needs
  // both colours.
  const std::string made = sess.design->spreads[at].madeColour;
  // An empty request still needs a real colour to paint with. In an album without photos
  // coverColour stays empty while the cover is repainted in "#2E2C2A", which also becomes its
  // madeColour.
  const std::string next = wanted.empty() ? ownCoverColour(sess, index, design) : wanted;
  const colourPairs pairs = coverColourPairs(sess, ctx, index, design, made, next, m);
  recolourCover(sess.design->spreads[at], next, pairs);
  return {};
}

}  // namespace studio

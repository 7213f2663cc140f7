/*
 * Puts a print finish on a spread, takes it off, or builds previews of the finishes. The work
 * starts from plain boxes: plainNow gets them from the layout option on show or by undressing the
 * present ones, and dressed lays the finish over them, so finishes don't pile up. Where held
 * blocks are filtered out, covers::holdOn follows on the new boxes. The last functions bring
 * spreads with loose cards, missing shadows or uncoloured tape into the same form.
 */
#include "studio/edit/print_finishes.h"

#include <algorithm>

#include "core/format.h"
#include "core/json_fields.h"
#include "covers/decorated_looks.h"
#include "covers/designs.h"
#include "covers/held.h"
#include "covers/paper.h"
#include "covers/tape_colour.h"
#include "spread/respace.h"
#include "studio/edit/keep_tweaks.h"
#include "studio/edit/layout_choice.h"

namespace studio {

namespace {

// shadeLaidPrints sets this value and undressed removes shadows by exact comparison with it, so
// both must use the same constant.
constexpr double kPrintShadow = 0.32;

const decoratedLooks& looksOf(const session& s) {
  // Static, so the reference handed out stays valid after the call.
  static const decoratedLooks none;
  return s.looks ? *s.looks : none;
}

// The same session and spread give the same seed, so a preview and the finish later applied are
// laid from the same number. Adding as unsigned lets a large seed wrap around instead of
// overflowing.
int64_t seedFor(const session& s, int64_t spread) {
  return static_cast<int64_t>(static_cast<uint64_t>(s.seed) + static_cast<uint64_t>(spread));
}

// Exact matches on purpose: a frame with another colour, width or a rounded corner is not taken
// for a print border, and undressed leaves it in place.
bool printBorder(const std::optional<album::BoxFrame>& f) {
  return f && f->corner == 0 && (f->borderColour == "#FFFFFF" || f->borderColour == "#F6F1E7") &&
         (f->border == 0.06 || f->border == 0.12);
}

std::vector<album::Block> withoutHeld(const std::vector<album::Block>& blocks) {
  std::vector<album::Block> out;
  for (const auto& b : blocks) {
    if (!b.held) out.push_back(b);
  }
  return out;
}

void setBoxes(album::Spread& s, const std::vector<album::PhotoBox>& boxes) {
  s.boxes = album::List<album::PhotoBox>(boxes);
  s.boxes.MarkArray();
}

}  // namespace

std::optional<spread::Option> decoratedLooks::decoratedLayout(const album::Spec& spec,
                                                              const std::vector<photo::Photo>& photos,
                                                              const std::vector<int64_t>& ids, std::string_view look,
                                                              int64_t seed, const respaceFn& respace) const {
  // The flag tells whether the photos could be laid; without it the option is dropped, and callers
  // test only the optional.
  auto [option, laid] = covers::decoratedLayout(spec, photos, covers::decoratedAsk{ids, std::string(look), seed, respace});
  if (!laid) return std::nullopt;
  return option;
}

const std::vector<std::string>& finishNames() {
  // The finishes are tried in the order the design table lists them.
  static const std::vector<std::string> kNames = [] {
    std::vector<std::string> names;
    for (const auto& d : covers::spreadDesigns())
      if (d.finish) names.emplace_back(d.id);
    return names;
  }();
  return kNames;
}

std::vector<album::PhotoBox> undressed(const std::vector<album::PhotoBox>& boxes) {
  std::vector<album::PhotoBox> out = boxes;
  for (auto& b : out) {
    b.rotate = 0;
    // Another shadow strength stays, unless the box is a stamp, whose shadow goes whatever its
    // value.
    if (b.shadow == kPrintShadow) b.shadow = 0;
    b.holders.clear();
    b.card = false;
    if (b.mask == "stamp") {
      b.mask.clear();
      b.shadow = 0;
    }
    if (printBorder(b.frame)) b.frame.reset();
  }
  return out;
}

// An option's own boxes are used only when the shown index is in range and its name still matches
// the spread's layout; a hand arrangement or stale index falls back to undressing the present
// boxes.
std::vector<album::PhotoBox> plainNow(session& sess, int64_t spread) {
  const auto& opts = optionsFor(sess, spread);
  const album::Spread& s = sess.design->spreads[spread];
  int64_t shown = sess.optionShown[static_cast<size_t>(spread)];
  if (s.layoutName != "Custom" && shown >= 0 && shown < static_cast<int64_t>(opts.size()) &&
      opts[static_cast<size_t>(shown)].Name == s.layoutName) {
    return opts[static_cast<size_t>(shown)].Boxes;
  }
  return undressed(s.boxes);
}

// Works on a copy and changes no spread of the session. When the finish can't be laid, the spread
// comes back as given, with false.
std::pair<album::Spread, bool> dressed(session& sess, int64_t spread, const std::vector<album::PhotoBox>& boxes,
                                       const std::string& finish, album::Spread s) {
  album::Spec spec = album::specOfSpread(sess.design->spec, s);
  std::vector<int64_t> ids;
  for (const auto& b : boxes) ids.push_back(b.photoId);
  // The layout may ask for the same boxes on another spec; they are respaced from this spread's
  // own spec.
  auto respace = [&](const album::Spec& to) { return spread::Respace(spec, boxes, to); };
  auto option = looksOf(sess).decoratedLayout(spec, sess.design->photos, ids, finish, seedFor(sess, spread), respace);
  if (!option) return {std::move(s), false};
  // withLayout builds the spread from the option, so what the finish must not change is put back
  // from s afterwards.
  album::Spread out = withLayout(s, *option);
  // The finish changes the prints only: the paper, free panels, ornaments and designed look stay.
  out.layoutName = s.layoutName;
  out.PutLook(s.LookNow());
  out.made = s.made;
  out.blocks = withoutHeld(s.blocks);
  covers::holdOn(out);
  return {std::move(out), true};
}

// An empty finish means plain prints. The refusals come before the spread is written, and a finish
// that doesn't lay leaves it as it was.
core::Status setPrints(session& sess, int64_t spread, std::string_view finish) {
  if (!finish.empty() && !covers::isFinish(finish)) return core::fail("unknown finish " + core::quote(finish));
  if (sess.design->spreads[spread].boxes.empty()) return core::fail("put photos on this spread first");
  // Plain prints are exempt from this test, so a finish can still be removed from a single-page
  // spread.
  if (!finish.empty() && sess.design->spreads[spread].UsablePages() != "both") {
    return core::fail("finishes are for full spreads; an opening or closing page keeps plain prints");
  }
  std::vector<album::PhotoBox> plain = plainNow(sess, spread);
  album::Spread& s = sess.design->spreads[spread];
  if (finish.empty()) {
    // The plain boxes are fitted to the spread's spec again before they are stored.
    setBoxes(s, spread::FitPhotosOn(specFor(sess, spread), sess.design->photos, plain, std::nullopt));
    s.design.clear();
    s.blocks = withoutHeld(s.blocks);
    covers::holdOn(s);
    return {};
  }
  auto [out, laid] = dressed(sess, spread, plain, std::string(finish), s);
  if (!laid) return core::fail("that finish doesn't suit these photos");
  sess.design->spreads[spread] = std::move(out);
  return {};
}

void takeFinishOff(session& sess, int64_t spread) {
  album::Spread& s = sess.design->spreads[spread];
  // Other designs are left alone, since undressing would also straighten boxes that no finish had
  // turned.
  if (!covers::isFinish(s.design)) return;
  setBoxes(s, undressed(s.boxes));
  s.design.clear();
  s.blocks = withoutHeld(s.blocks);
  covers::holdOn(s);
}

// Empty for a spread without photos or with one usable page. Otherwise each finish that lays gives
// one entry and "none" comes last, so the list may be shorter than finishNames.
std::vector<std::pair<std::string, album::Spread>> printViews(session& sess, int64_t spread) {
  std::vector<std::pair<std::string, album::Spread>> out;
  {
    const album::Spread& s = sess.design->spreads[spread];
    if (s.boxes.empty() || s.UsablePages() != "both") return out;
  }
  std::vector<album::PhotoBox> plain = plainNow(sess, spread);
  const album::Spread& s = sess.design->spreads[spread];
  for (const auto& name : finishNames()) {
    // Each view starts from the same plain boxes and live spread, so one preview doesn't affect
    // the next.
    auto [view, laid] = dressed(sess, spread, plain, name, s);
    if (!laid) continue;
    view.made.reset();
    out.emplace_back(name, std::move(view));
  }
  album::Spread none = s;
  setBoxes(none, plain);
  none.blocks = withoutHeld(none.blocks);
  covers::holdOn(none);
  out.emplace_back("none", std::move(none));
  return out;
}

void shadeLaidPrints(session& sess) {
  for (auto& s : sess.design->spreads) {
    if (!covers::isFinish(s.design) || s.design == "polaroids" || s.design == "stamps") continue;
    // One shadow is enough to leave the whole spread alone, which also makes a second run
    // harmless.
    if (std::any_of(s.boxes.begin(), s.boxes.end(), [](const album::PhotoBox& b) { return b.shadow > 0; })) continue;
    for (auto& b : s.boxes) b.shadow = kPrintShadow;
  }
}

// Turns loose blocks that imitate prints into a real finish: tilted white cards under the photos
// become polaroids, tilted see-through strips over them become tape.
void replaceLoosePrints(session& sess) {
  auto& spreads = sess.design->spreads;
  for (size_t i = 0; i < spreads.size(); ++i) {
    const int64_t index = static_cast<int64_t>(i);
    album::Spread& s = spreads[i];
    if (s.kind == "cover" || covers::isFinish(s.design)) continue;
    int cards = 0, strips = 0;
    std::vector<album::Block> kept;
    for (const auto& b : s.blocks) {
      if (!b.held && !b.over && b.rotate != 0 && b.colour == "#FFFFFF" && !b.stamp && b.texture.empty()) {
        // Each condition narrows the match to a bare white card; a stamp, a texture or another
        // colour keeps the block.
        ++cards;
      } else if (!b.held && b.over && b.rotate != 0 && b.opacity > 0 && b.opacity < 1 &&
                 b.area.height < b.area.width / 2 && b.area.width < 2.5) {
        // A strip is under 2.5 wide and less than half as high as wide: 2 by 0.5 counts, 2 by 1
        // does not.
        ++strips;
      } else {
        kept.push_back(b);
      }
    }
    if (cards + strips == 0) continue;
    // The loose pieces go before the remaining tests, so they are removed even when no finish is
    // laid.
    s.blocks = std::move(kept);
    if (s.boxes.empty() || s.UsablePages() != "both") continue;
    // Cards decide when both kinds are present.
    std::string finish = cards > 0 ? "polaroids" : "taped";
    const auto& opts = optionsFor(sess, index);
    std::vector<album::PhotoBox> boxes = opts.empty() ? undressed(spreads[i].boxes) : opts.front().Boxes;
    auto [out, laid] = dressed(sess, index, boxes, finish, spreads[i]);
    if (!laid) continue;
    // With the finish recorded as the design, the next run passes over this spread.
    out.design = finish;
    spreads[i] = std::move(out);
  }
}

void colourOldTape(session& sess) {
  if (!sess.design) return;
  album::Album& a = *sess.design;
  for (auto& s : a.spreads) {
    if (s.design != "taped" && s.design != "polaroids") continue;
    std::vector<int64_t> ids;
    for (const auto& b : s.boxes) ids.push_back(b.photoId);
    // One tone per spread, taken from the colours of the photos it shows.
    const std::string tone = covers::tapeTone(covers::spreadColours(a.photos, ids).Mid.front());
    // Boxes and holders are values: a list taken out of the spread earlier is a copy of its own.
    for (auto& b : s.boxes) {
      for (auto& h : b.holders) {
        // Tape that already has a colour keeps it, so running this again changes nothing.
        if (h.kind == "tape" && h.colour.empty()) h.colour = tone;
      }
    }
  }
}

}  // namespace studio

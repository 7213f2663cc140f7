/*
 * Rebuilds a spread for a new arrangement and then brings hand work back onto it. withLayout
 * returns a changed copy of the spread, and keepTweaks edits the new boxes by looking up their
 * photos among the old ones. The two meet in `made`: rememberMade stamps the new boxes before
 * tweaks are copied, and at the next change ownBorder compares a frame with that stamp. So the old
 * boxes must be saved first, and keepTweaks must run after withLayout.
 */
#include "studio/edit/keep_tweaks.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "album/focus.h"
#include "covers/cover_title.h"
#include "covers/held.h"

namespace studio {

namespace {

constexpr std::string_view kDesigned = "design:";

// The predicate names what to leave out, not what to keep; the order of the rest is unchanged.
template <class T, class Drop>
std::vector<T> keeping(const std::vector<T>& list, Drop drop) {
  std::vector<T> out;
  out.reserve(list.size());
  for (const auto& x : list) {
    if (!drop(x)) out.push_back(x);
  }
  return out;
}

}  // namespace

std::vector<album::TextBox> withoutDesignTexts(const std::vector<album::TextBox>& texts) {
  return keeping(texts, [](const album::TextBox& t) { return t.role == "design"; });
}

std::vector<album::Block> unheldBlocks(const std::vector<album::Block>& blocks) {
  return keeping(blocks, [](const album::Block& b) { return b.held; });
}

std::vector<album::Block> withoutTiles(const std::vector<album::Block>& blocks) {
  return keeping(blocks, [](const album::Block& b) { return b.layout; });
}

std::vector<album::Ornament> unheld(const std::vector<album::Ornament>& ornaments) {
  return keeping(ornaments, [](const album::Ornament& o) { return o.held; });
}

std::optional<album::Look> madeWithoutTiles(const std::optional<album::Look>& made) {
  if (!made) return std::nullopt;
  album::Look l = *made;
  l.blocks = withoutTiles(l.blocks);
  return l;
}

int64_t largestTextID(const album::Album& a) {
  int64_t top = 0;
  for (const auto& sp : a.spreads)
    for (const auto& t : sp.texts) top = std::max(top, t.id);
  return top;
}

void rememberMade(std::vector<album::PhotoBox>& boxes) {
  for (auto& b : boxes) b.made = b.LookNow();
}

album::Look lookOf(const spread::Option& option) {
  return album::Look{.background = option.Background,
                     .rightPaper = option.RightPaper,
                     .backdrop = option.Backdrop,
                     .texture = option.Texture,
                     .blocks = option.Blocks,
                     .ornaments = option.Ornaments};
}

album::Spread withLayout(const album::Spread& s, const spread::Option& option) {
  album::Spread out = s;
  out.layoutName = option.Name;
  out.boxes = option.Boxes.empty() ? album::List<album::PhotoBox>() : album::List<album::PhotoBox>(option.Boxes);
  out.slots.clear();
  out.drawn = false;
  out.texts = withoutDesignTexts(s.texts);
  std::string_view style = option.Style;
  // "design:arch" gives "arch" and takes the designed branch; "mosaic" gives an empty name and
  // takes the plain one.
  out.design = style.starts_with(kDesigned) ? std::string(style.substr(kDesigned.size())) : std::string();
  if (!out.design.empty()) {
    // A designed look replaces the whole look; it has no pattern.
    out.PutLook(lookOf(option));
    for (const auto& t : option.Texts) {
      album::TextBox added = t;
      // Asked of the growing list, so texts added earlier in this loop count when the next id is
      // chosen.
      added.id = covers::nextTextID(out.texts);
      out.texts.push_back(std::move(added));
    }
    covers::holdOn(out);
    // Read after holdOn, then stripped of held ornaments, so the record describes the design alone
    // while the spread keeps them.
    album::Look made = out.LookNow();
    made.pattern.reset();
    made.ornaments = unheld(made.ornaments);
    out.made = std::move(made);
  } else {
    out.blocks = withoutTiles(unheldBlocks(s.blocks));
    out.made = madeWithoutTiles(s.made);
    covers::holdOn(out);
  }
  rememberMade(out.boxes);
  return out;
}

bool ownBorder(const album::PhotoBox& box) {
  if (!box.frame) return false;
  // A frame counts as the user's own when no made look, or one without a frame, is there to
  // compare with.
  if (!box.made || !box.made->frame) return true;
  const album::BoxFrame &f = *box.frame, &m = *box.made->frame;
  return f.border != m.border || f.borderColour != m.borderColour || f.corner != m.corner;
}

bool croppedByHand(const album::PhotoBox& box, const photo::Photo& photo) {
  if (box.zoom > 1.001) return true;
  // The automatic focus depends on the box's shape, so pass the old box, not the new one. With an
  // automatic focus of 0.50, 0.505 still counts as automatic and 0.52 as set by hand.
  auto [fx, fy] = album::FocusFor(box.area.Aspect(), photo);
  return std::abs(box.focusX - fx) > 0.01 || std::abs(box.focusY - fy) > 0.01;
}

void keepTweaks(std::vector<album::PhotoBox>& fresh, const std::vector<album::PhotoBox>& old,
                const std::vector<photo::Photo>& photos) {
  for (auto& b : fresh) {
    auto o = std::find_if(old.begin(), old.end(), [&](const album::PhotoBox& x) { return x.photoId == b.photoId; });
    if (o == old.end()) continue;
    b.mono = o->mono;
    b.flip = o->flip;
    b.tone = o->tone;
    b.fade = o->fade;
    b.brightness = o->brightness;
    b.contrast = o->contrast;
    b.tilt = o->tilt;
    if (ownBorder(*o)) b.frame = o->frame;
    // The range check comes first because the id is used as an index; outside the range the new
    // box keeps its own crop.
    if (o->photoId >= 0 && o->photoId < static_cast<int64_t>(photos.size()) &&
        croppedByHand(*o, photos[static_cast<size_t>(o->photoId)])) {
      b.focusX = o->focusX;
      b.focusY = o->focusY;
      b.zoom = o->zoom;
    }
  }
}

}  // namespace studio

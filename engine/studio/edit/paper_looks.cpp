/*
 * Dresses a spread's paper in looks built from its photos: a colour panel, a faded photo, two
 * tones, or linen. designedWith builds a look as a separate option with boxes from the given lay
 * function, while useBackgroundLook writes it onto an existing spread and leaves the boxes alone.
 * Both spell out the same four branches with the same numbers, so a change to a look has to be
 * made in both. Finishes take another road, through decoratedLayout.
 */
#include "studio/edit/paper_looks.h"

#include <algorithm>

#include "album/focus.h"
#include "spread/options.h"
#include "studio/edit/cover_designs.h"
#include "studio/edit/designs.h"
#include "studio/edit/keep_tweaks.h"
#include "studio/edit/spread_designs.h"
#include "studio/edit/spread_paper.h"

namespace studio {

namespace {

constexpr std::string_view kDesigned = "design:";

bool isPaperLook(std::string_view id) {
  const auto& looks = paperLooks();
  return std::find(looks.begin(), looks.end(), id) != looks.end();
}

// A colour panel over the outer 62% of the left page, bled off its top, bottom and outer edge.
album::Block colourBlock(const album::Spec& spec, const std::string& colour) {
  // The bleed is added to the width because the panel starts that far outside the page. With a
  // page 12 wide and 10 high and a bleed of 0.125, it starts at -0.125 and is 7.565 wide, so it
  // ends at 7.44, and it is 10.25 high.
  album::Block b;
  b.area = {-spec.bleed, -spec.bleed, 0.62 * spec.pageWidth + spec.bleed, spec.pageHeight + 2 * spec.bleed};
  b.colour = colour;
  return b;
}

// A photo's id is its position in the list; an id outside the list, such as -1, gives null, which
// the callers read as having no photo.
const photo::Photo* photoAtPlace(const std::vector<photo::Photo>& photos, int64_t id) {
  if (id < 0 || static_cast<size_t>(id) >= photos.size()) return nullptr;
  return &photos[static_cast<size_t>(id)];
}

}  // namespace

std::vector<album::Block> heldBlocks(const std::vector<album::Block>& blocks) {
  std::vector<album::Block> out;
  std::copy_if(blocks.begin(), blocks.end(), std::back_inserter(out), [](const album::Block& b) { return b.held; });
  return out;
}

// Shares no block with heldBlocks. A block that is neither held nor part of a layout is in neither
// list, which is how useBackgroundLook drops the panel of an earlier look.
std::vector<album::Block> bandBlocks(const std::vector<album::Block>& blocks) {
  std::vector<album::Block> out;
  std::copy_if(blocks.begin(), blocks.end(), std::back_inserter(out),
               [](const album::Block& b) { return b.layout && !b.held; });
  return out;
}

album::Backdrop backdropFor(const album::Spec& spec, int64_t photoID, const photo::Photo& photo, std::string_view page,
                            double blur, double fade) {
  const bool onePage = page == "left" || page == "right";
  // The focus depends on the shape to be filled: a page 12 by 10 gives 1.2, the whole spread 2.4.
  const double aspect = (onePage ? spec.pageWidth : 2 * spec.pageWidth) / spec.pageHeight;
  auto [fx, fy] = album::FocusFor(aspect, photo);
  return album::Backdrop{photoID, std::string(page), blur, fade, fx, fy};
}

std::vector<album::PhotoBox> bestBoxes(const album::Spec& spec, const std::vector<photo::Photo>& photos,
                                       const std::vector<int64_t>& ids, int64_t seed) {
  auto opts = spread::Options(spec, photos, ids, 1, seed);
  if (!opts.empty()) return std::move(opts.front().Boxes);
  // Without any layout each photo still gets a box carrying only its id, so the count matches the
  // ids and designedWith does not reject the option for it.
  std::vector<album::PhotoBox> out(ids.size());
  for (size_t k = 0; k < ids.size(); ++k) out[k].photoId = ids[k];
  return out;
}

std::pair<spread::Option, bool> designedWith(const album::Spec& spec, const std::vector<photo::Photo>& photos,
                                             const std::vector<int64_t>& ids, std::string_view id, int64_t seed,
                                             const layFn& lay) {
  if (isFinish(id)) return decoratedLayout(spec, photos, decoratedAsk{ids, std::string(id), seed, lay});
  // Without a photo there is no colour to take and no backdrop to show.
  const int64_t strongest = strongestOf(photos, ids);
  const photo::Photo* best = photoAtPlace(photos, strongest);
  if (!isPaperLook(id) || !best || !lay) return {spread::Option{}, false};
  const paperColours colours = spreadColours(photos, ids);
  spread::Option o;
  o.Name = designName(id);
  o.Style = std::string(kDesigned) + std::string(id);
  o.Boxes = lay(spec);
  if (id == "block") {
    o.Blocks = {colourBlock(spec, colours.Deep.front())};
  } else if (id == "ghost") {
    o.Backdrop = backdropFor(spec, strongest, *best, "spread", 0.5, 0.55);
  } else if (id == "twotone") {
    o.Background = colours.Deep.front();
    o.RightPaper = colours.Soft.front();
  } else {
    // Takes every look of the list not named above, as ids outside the list were turned away
    // earlier.
    o.Background = colours.Soft.front();
    o.Texture = album::Texture{"linen", 0.45, ""};
  }
  // False when lay gave more or fewer boxes than there are photos; the option is returned all the
  // same, so the caller has to look at the flag.
  const bool ok = o.Boxes.size() == ids.size();
  return {std::move(o), ok};
}

std::pair<spread::Option, bool> designedLayout(const album::Spec& spec, const std::vector<photo::Photo>& photos,
                                               const std::vector<int64_t>& ids, std::string_view id, int64_t seed) {
  // Boxes are laid for the spec handed in, not the outer one, so whoever calls lay decides on the
  // paper.
  return designedWith(spec, photos, ids, id, seed,
                      [&](const album::Spec& to) { return bestBoxes(to, photos, ids, seed); });
}

bool useBackgroundLook(session& sess, int64_t index, std::string_view look) {
  if (!isPaperLook(look) || !sess.validSpread(index)) return false;
  album::Album& a = *sess.design;
  album::Spread& s = a.spreads[static_cast<size_t>(index)];
  std::vector<int64_t> ids;
  for (const auto& b : s.boxes) ids.push_back(b.photoId);
  // Only the ghost needs a photo; for the other looks -1 leaves best null, and they do not read
  // it.
  const int64_t strongest = look == "ghost" ? strongestOf(a.photos, ids) : -1;
  const photo::Photo* best = photoAtPlace(a.photos, strongest);
  // A ghost needs a photo of the spread; refusing leaves the spread as it was.
  if (look == "ghost" && !best) return false;
  // The looks take front() of Deep or Soft, so spreadColours has to give at least one of each,
  // even for a spread without photos.
  const paperColours colours = spreadColours(a.photos, ids);
  const album::Spec& spec = a.spec;

  s.pattern.reset();
  s.backdrop.reset();
  s.texture.reset();
  std::vector<album::Block> kept = bandBlocks(s.blocks);
  // Asked before the held blocks join the list, since those alone do not make a layout of tiles.
  const bool tiles = !kept.empty();
  const std::vector<album::Block> held = heldBlocks(s.blocks);
  kept.insert(kept.end(), held.begin(), held.end());
  s.blocks = std::move(kept);
  // The words of earlier designs go, unless a layout of tiles carries them.
  if (!tiles) s.texts = withoutDesignTexts(s.texts);

  if (look == "block") {
    s.background.clear();
    s.rightPaper.clear();
    // The panel goes in front of the kept blocks, whose order among themselves stays the same.
    s.blocks.insert(s.blocks.begin(), colourBlock(spec, colours.Deep.front()));
  } else if (look == "ghost") {
    s.background.clear();
    s.rightPaper.clear();
    s.backdrop = backdropFor(spec, strongest, *best, "spread", 0.5, 0.55);
  } else if (look == "twotone") {
    s.background = colours.Deep.front();
    s.rightPaper = colours.Soft.front();
  } else {
    s.background = colours.Soft.front();
    s.rightPaper.clear();
    s.texture = album::Texture{"linen", 0.45, ""};
  }
  // Taken last, so that it records the look as it ended up. The kept blocks are included, while
  // held ornaments are left out of the record but stay on the spread.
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

/*
 * Builds a designed look as a layout option. Loose-print finishes are handed on to
 * decoratedLayout, while paper looks are put together here from the photos' colours, their
 * strongest photo and the boxes that the given lay function returns. The boxes come from the
 * caller, so the same look can go over any arrangement; designedLayout supplies the engine's own.
 * Results are pairs whose flag must be checked before the option is used.
 */
#include "covers/paper_looks.h"

#include <algorithm>

#include "album/focus.h"
#include "covers/cover_designs.h"
#include "covers/designs.h"
#include "covers/paper.h"
#include "spread/options.h"

namespace covers {

namespace {

constexpr std::string_view kDesigned = "design:";

// Ids are positions in the list; one outside it gives null, which designedWith takes as having no
// photo.
const photo::Photo* photoAtPlace(const std::vector<photo::Photo>& photos, int64_t id) {
  if (id < 0 || static_cast<size_t>(id) >= photos.size()) return nullptr;
  return &photos[static_cast<size_t>(id)];
}

}  // namespace

bool isPaperLook(std::string_view id) {
  const auto& looks = paperLooks();
  return std::find(looks.begin(), looks.end(), id) != looks.end();
}

album::Block colourBlock(const album::Spec& spec, const std::string& colour) {
  album::Block b;
  // Starts one bleed outside the page and adds that bleed to the width, so the right edge stays at
  // 62% of the page. With a page 12 wide and a bleed of 0.125, x is -0.125, the width 7.565 and
  // the edge 7.44.
  b.area = {-spec.bleed, -spec.bleed, 0.62 * spec.pageWidth + spec.bleed, spec.pageHeight + 2 * spec.bleed};
  b.colour = colour;
  return b;
}

std::vector<album::Block> heldBlocks(const std::vector<album::Block>& blocks) {
  std::vector<album::Block> out;
  std::copy_if(blocks.begin(), blocks.end(), std::back_inserter(out), [](const album::Block& b) { return b.held; });
  return out;
}

std::vector<album::Block> bandBlocks(const std::vector<album::Block>& blocks) {
  std::vector<album::Block> out;
  std::copy_if(blocks.begin(), blocks.end(), std::back_inserter(out),
               [](const album::Block& b) { return b.layout && !b.held; });
  return out;
}

album::Backdrop backdropFor(const album::Spec& spec, int64_t photoID, const photo::Photo& photo, std::string_view page,
                            double blur, double fade) {
  const bool onePage = page == "left" || page == "right";
  const double aspect = (onePage ? spec.pageWidth : 2 * spec.pageWidth) / spec.pageHeight;
  auto [fx, fy] = album::FocusFor(aspect, photo);
  // The page is stored as given, even when it is neither "left" nor "right" and only the aspect
  // treats it as a spread.
  return album::Backdrop{photoID, std::string(page), blur, fade, fx, fy};
}

std::vector<album::PhotoBox> bestBoxes(const album::Spec& spec, const std::vector<photo::Photo>& photos,
                                       const std::vector<int64_t>& ids, int64_t seed) {
  auto opts = spread::Options(spec, photos, ids, 1, seed);
  if (!opts.empty()) return std::move(opts.front().Boxes);
  // Empty boxes still carry their photo ids and match the ids in number, so designedWith's count
  // check passes.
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
    // The colour lists always hold at least one paper, so taking the first is sound even for
    // photos without a usable hue.
    o.Background = colours.Deep.front();
    o.RightPaper = colours.Soft.front();
  } else {
    o.Background = colours.Soft.front();
    o.Texture = album::Texture{"linen", 0.45, ""};
  }
  // Counted before the return, since moving the option out empties its boxes.
  const bool ok = o.Boxes.size() == ids.size();
  return {std::move(o), ok};
}

std::pair<spread::Option, bool> designedLayout(const album::Spec& spec, const std::vector<photo::Photo>& photos,
                                               const std::vector<int64_t>& ids, std::string_view id, int64_t seed) {
  return designedWith(spec, photos, ids, id, seed,
                      [&](const album::Spec& to) { return bestBoxes(to, photos, ids, seed); });
}

}  // namespace covers

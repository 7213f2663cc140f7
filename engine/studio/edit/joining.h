#pragma once
// Photos joining, leaving and moving between spreads and pages, copies and links of photos, and
// laying a spread's own photos out again in an order the photographer dragged them into. Every
// operation works on the open album with the album lock held.
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "album/album.h"
#include "photo/record.h"
#include "spread/option.h"
#include "studio/edit/refusals.h"
#include "studio/edit/session.h"
#include "studio/edit/title_grid.h"

namespace studio {

struct layoutEngine;

// Title grids and designed looks laid in a photo order the photographer chose: the program's own
// unless a test puts in one that lays them.
struct orderedDesigns {
  // Lays the photos on their pages for a page spec.
  using pagesFn = std::function<std::vector<album::PhotoBox>(const album::Spec&)>;
  virtual ~orderedDesigns() = default;
  // A title grid of that design for the photos in that order.
  virtual std::optional<std::vector<album::PhotoBox>> titleGridOf(const album::Spec& spec,
                                                                  const std::vector<photo::Photo>& photos,
                                                                  std::string_view design,
                                                                  const std::vector<int64_t>& order,
                                                                  const titleWords& words) const;
  // A loose-print finish over photos already given their pages; `plain` lays them out bare.
  virtual std::optional<std::vector<album::PhotoBox>> designedWith(const album::Spec& spec,
                                                                   const std::vector<photo::Photo>& photos,
                                                                   const std::vector<int64_t>& order,
                                                                   std::string_view design, int64_t seed,
                                                                   const pagesFn& plain) const;
  // A finish or paper look over the whole spread in that order, as the option that lays it: its
  // boxes and the paper, panels, grain, art and words the look brings.
  virtual std::optional<spread::Option> designedLayout(const album::Spec& spec, const std::vector<photo::Photo>& photos,
                                                       const std::vector<int64_t>& order, std::string_view design,
                                                       int64_t seed) const;
};

// The original of a photo id: what a copy repeats, else the id itself (also for an id outside
// the list).
int64_t originalOf(const std::vector<photo::Photo>& photos, int64_t id);

// The photo ids of the boxes with the dropped photo inserted where a reader meets the drop point
// (x, y) on its page.
std::vector<int64_t> orderWith(const std::vector<album::PhotoBox>& boxes, int64_t id, double x, double y,
                               double pageWidth);

// The boxes of both pages, left page first, each page laid out with the engine's first option
// for its photos; a page without photos or without an option gives nothing.
std::vector<album::PhotoBox> onPages(const layoutEngine& engine, const album::Spec& spec,
                                     const std::vector<photo::Photo>& photos, const std::vector<int64_t>& left,
                                     const std::vector<int64_t>& right, int64_t seed);

// Copies the looks of the old boxes onto the new boxes of the same photos (the last old box of a
// photo wins); the new boxes keep their places, crops, frames and links from the layout.
std::vector<album::PhotoBox>& keepLooks(std::vector<album::PhotoBox>& fresh, const std::vector<album::PhotoBox>& old);

// The two lists hold the same numbers, each as often, in any order.
bool sameSet(const std::vector<int64_t>& a, const std::vector<int64_t>& b);

// Takes the photos off the spread and lays the rest out again.
void takeOut(session& sess, int64_t spread, const std::vector<int64_t>& ids);

// Lets the neighbours grow over a hole; false when nothing changed.
bool closeOver(session& sess, int64_t spread, double x, double y, double w, double h);

core::Status addPhoto(session& sess, int64_t spread, int64_t photo);

// Several photos dropped on the spread; everything as it was when they do not fit.
core::Status addPhotos(session& sess, int64_t spread, const std::vector<int64_t>& ids);

// The neighbours of a photo leaving a full page grow over its hole.
bool closeGap(session& sess, int64_t spread, int64_t photo);

// Only the page the leaving photos sat on is laid out again.
bool relayPage(session& sess, int64_t spread, const std::vector<int64_t>& leaving);

}  // namespace studio

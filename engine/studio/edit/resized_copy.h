#pragma once
// Carrying a spread to another book size: its words and decorations, and a cover whole.
#include <cstdint>
#include <utility>

#include "album/album.h"
#include "studio/edit/session.h"

namespace studio {

// Scales the spread's text boxes, unheld blocks and unheld ornaments by the page ratios
// (new / old); ornaments keep their proportions and move with their centres. Held things are
// left for holdOn.
void scaleExtras(album::Spread& s, double sx, double sy);

// scaleExtras, then every photo box's area; crops and every other box setting stay.
void scaleCover(album::Spread& s, double sx, double sy);

// A copy of the open album on the new spec: every spread scaled, and with a new page shape every
// spread with photos but the cover laid out again; gives the copy and how many were laid out
// again. The open album is not touched. The caller holds the album lock.
std::pair<album::Album, int64_t> resizedCopy(const album::Spec& spec, const session& open);

}  // namespace studio

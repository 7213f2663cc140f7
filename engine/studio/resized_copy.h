#pragma once
// Carrying a spread to another book size: its words and decorations, and a cover whole.
#include "album/album.h"

namespace studio {

// Scales the spread's text boxes, unheld blocks and unheld ornaments by the page ratios
// (new / old); ornaments keep their proportions and move with their centres. Held things are
// left for holdOn.
void scaleExtras(album::Spread& s, double sx, double sy);

// scaleExtras, then every photo box's area; crops and every other box setting stay.
void scaleCover(album::Spread& s, double sx, double sy);

}  // namespace studio

#pragma once

// The further collage families of whole spreads: a designed left page (photo in photo, lots of
// white, thin bands, pinwheel) with every photo shown whole, and the ordinary search on the
// right page for the photos left over.

#include <vector>

#include "album/album.h"
#include "layout/random.h"
#include "photo/record.h"
#include "spread/option.h"
#include "spread/pages.h"

namespace spread {

std::vector<Option> moreLayouts(const album::Spec& spec, const Photos& photos, layout::Random& random);

// The best slicing-tree arrangement of the photos placed as boxes in the area; empty when there
// are no photos or nothing fits.
std::vector<album::PhotoBox> gridOn(const Photos& photos, const pageArea& area, layout::Random& random);

// The largest rectangle of the aspect centred inside (x, y, w, h); unchanged for an aspect of 0
// or less.
album::Area shapeInside(const album::Area& rect, double aspect);
album::Area ShapeInside(const album::Area& rect, double aspect);

// The photo's box fitted whole into the rectangle, with its crop focus.
album::PhotoBox wholeIn(double x, double y, double w, double h, const photo::Photo& photo);

std::vector<album::PhotoBox> insetPage(const pageArea& area, const photo::Photo& hero, const photo::Photo& second);
double peopleHidden(const album::Area& photoRect, const album::Area& rect, const photo::Photo& photo);
album::PhotoBox airyPhoto(const pageArea& area, const photo::Photo& photo);
std::vector<album::PhotoBox> bands(const pageArea& area, const Photos& photos);
std::vector<album::PhotoBox> pinwheel(const pageArea& area, const Photos& photos);
std::vector<size_t> strongestFirstOf(const Photos& photos);

// Whether the frame is one of the white print borders the collage families give a box.
bool LayoutBorder(const album::BoxFrame& frame);

}  // namespace spread

#pragma once

// The three areas of a spread that layouts fill (the left page, the right page, both pages
// across the fold) and the photo boxes made from an arrangement fitted into one of them.

#include <vector>

#include "album/album.h"
#include "layout/tree.h"
#include "photo/record.h"

namespace spread {

// The photos a layout places, in the order of the arrangement's rectangles. They point into the
// caller's photo list, which outlives the call.
using Photos = std::vector<const photo::Photo*>;

// The room for photos in one area.
struct Space {
  double width = 0;
  double height = 0;
  double gap = 0;      // between neighbouring photos
  double maxCrop = 0;  // largest crop share a layout may use
  bool fill = false;   // the photos must fill the whole area
};

// One placement area, in spread inches.
struct pageArea {
  double x = 0;
  double y = 0;
  Space space;
  double pageLeft = 0;   // the page's left edge; 0 for both pages
  double pageWidth = 0;  // 0 marks the area that spans the fold
  double safeZone = 0;   // 0 for both pages
  double gutter = 0;     // 0 for both pages
  bool leftPage = false;
  double tidy = 0;
};

struct PageAreas {
  pageArea left;
  pageArea right;
  pageArea both;
};

// The room of one page with the given margin, gap and fill.
Space pageSpace(const album::Spec& spec, double margin, double gap, bool fill);
PageAreas pageAreas(const album::Spec& spec);

// One box per rectangle of the arrangement, for photos[i] in order, each with its crop focus;
// a lone box is moved to the visual centre of its page.
std::vector<album::PhotoBox> toBoxes(const layout::Arrangement& arrangement, const pageArea& area,
                                     const Photos& photos);
// Centres a lone box between the page's outer safe-zone line and its gutter line.
void centreOnPage(album::Area& box, const pageArea& area);

// The right page's (margin, gap) and fill of a spec: its own right-page spacing when it carries
// one, else the album's.
std::pair<double, double> rightPage(const album::Spec& spec);
bool rightFill(const album::Spec& spec);

}  // namespace spread

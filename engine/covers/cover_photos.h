#pragma once
// Putting a photo into a box, as the cover designs and the spread tools share it.
#include <optional>
#include <vector>

#include "album/album.h"
#include "photo/record.h"

namespace covers {

// A box that the photo fills, cut to the area's shape, with the photo's own crop focus. A
// template box (the photo's old box) keeps its other settings; its zoom is reset.
album::PhotoBox boxIn(const photo::Photo& photo, double x, double y, double w, double h,
                      const std::optional<album::PhotoBox>& templ = std::nullopt);

// boxIn without a template, made in place at the end of the list; a design that lays many
// photos pays for no copy of each box.
album::PhotoBox& addBoxIn(std::vector<album::PhotoBox>& boxes, const photo::Photo& photo, double x, double y,
                          double w, double h);

// A box that shows the whole photo, centred in the area.
album::PhotoBox wholeIn(const photo::Photo& photo, double x, double y, double w, double h,
                        const std::optional<album::PhotoBox>& templ = std::nullopt);

}  // namespace covers

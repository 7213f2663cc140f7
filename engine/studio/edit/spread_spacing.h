#pragma once
// A spread's own page spacing from the spacing panel, and refitting boxes to their photos.
#include <cstdint>
#include <vector>

#include "studio/edit/session.h"

namespace studio {

// Refits the boxes of the page or pages those photos stand on to their photos.
void fitPageOf(session& sess, int64_t spread, const std::vector<int64_t>& ids);

// Refits every box of the spread to its photo.
void fitPhotosOn(session& sess, int64_t spread);

}  // namespace studio

// Stand-ins for photos joining and leaving a spread, until those tools land.
#include <algorithm>

#include "studio/session.h"

namespace studio {

int64_t session::placeable(int64_t, int64_t photo) { return photo; }
int64_t session::copyOf(int64_t photo) { return photo; }

// The photo number doubles as its index in the design's photos, so with 12 photos 11 passes and 12
// is refused. The design is tested first because the size is read through it.
core::Result<int64_t> session::canUse(int64_t spread, int64_t photo) {
  if (!design || photo < 0 || photo >= static_cast<int64_t>(design->photos.size()))
    return core::fail("there is no photo with that number");
  return placeable(spread, photo);
}

// Needs an open design and a spread index in range. Boxes match by photo number, so numbers the
// spread doesn't show change nothing, and the boxes left keep their order.
void session::takeOut(int64_t spread, const std::vector<int64_t>& ids) {
  auto& boxes = design->spreads[static_cast<size_t>(spread)].boxes;
  std::erase_if(boxes, [&](const album::PhotoBox& b) { return std::ranges::find(ids, b.photoId) != ids.end(); });
}

bool session::closeOver(int64_t, double, double, double, double) { return false; }
core::Status session::addArranged(int64_t, int64_t, double, double) { return {}; }
core::Status session::sendPhotos(int64_t, const std::vector<int64_t>&, int64_t) {
  return core::fail("moving photos between spreads is not ready");
}

void cutToFrame(album::PhotoBox&, const photo::Photo&) {}

}  // namespace studio

// Stand-ins for pages filled edge to edge and refits, until the shuffle tools land.
#include "studio/cover_photos.h"
#include "studio/session.h"

namespace studio {

std::vector<filledPage> session::filledPages(int64_t) const { return {}; }
void session::fillPages(int64_t, const std::vector<filledPage>&) {}
bool session::fillHeld(int64_t, const std::vector<filledPage>&) const { return true; }
bool session::bleeds(int64_t) const { return false; }
void session::fitPageOf(int64_t, const std::vector<int64_t>&) {}

album::PhotoBox wholeIn(const photo::Photo& photo, double x, double y, double w, double h,
                        const std::optional<album::PhotoBox>& templ) {
  return boxIn(photo, x, y, w, h, templ);
}

}  // namespace studio

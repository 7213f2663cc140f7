#pragma once
// Tools that work on one spread of the open album as a whole: copying it, mirroring it across the
// fold or mirroring one page, passing the photos round among boxes of the same shape, moving a
// photo one layer up or down, and setting a photo's look. Each needs the album lock held and a
// valid spread index; a refusal is a lower-case phrase answered with status 400, and it comes
// before any change.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "album/album.h"
#include "core/error.h"
#include "core/json_fields.h"

namespace studio {

struct session;

// The look a photo-look request sets, whole: fields the request leaves out count as zero, empty or
// false, except the tilt, which only changes when the request carries a number.
#define STUDIO_PHOTO_LOOK_FIELDS(F)            \
  F(std::string, tone, omit)                    \
  F(bool, flip, omit)                           \
  F(double, fade, omit)                         \
  F(double, rotate, omit)                       \
  F(double, shadow, omit)                       \
  F(double, brightness, omit)                   \
  F(double, contrast, omit)                     \
  F(std::optional<album::BoxFrame>, frame, omit) \
  F(std::string, mask, omit)                    \
  F(std::optional<double>, tilt, omit)
struct photoLook {
  TV_DECLARE_FIELDS(STUDIO_PHOTO_LOOK_FIELDS)

  bool operator==(const photoLook&) const = default;
};
TV_WALK_FIELDS(photoLook, STUDIO_PHOTO_LOOK_FIELDS)

// A copy of the spread right after it, an ordinary spread whatever the original's kind, its texts
// numbered on from the album's largest text id. The cover is refused.
core::Status duplicateSpread(session& sess, int64_t spread);
// Mirrors the whole spread across the fold: boxes, texts, paper, blocks and ornaments, the designed
// look and the page spacings. Never refused.
void flipSpread(session& sess, int64_t spread);
// Mirrors one page ("left" or "right") side to side, or top to bottom when side to side would
// look the same.
core::Status flipPage(session& sess, int64_t spread, std::string_view page);
// Each photo moves on one box among the boxes of its page side and shape; crops are worked out
// afresh and the boxes refitted. Never refused.
void shufflePhotos(session& sess, int64_t spread);
// Swaps the photo's first box with the box `step` places later (positive: drawn over more of the
// others) when there is one; else nothing changes.
core::Status layerStep(session& sess, int64_t spread, int64_t photo, int64_t step);
// Gives the photo's first box the request's whole look, every number held to its range.
core::Status setPhotoLook(session& sess, int64_t spread, int64_t photo, const photoLook& look);

// The look seen in a mirror standing at the fold of a spread `width` inches wide.
album::Look mirroredLook(double width, const album::Look& look);
// Every area, flipped, matches some area of the list within 0.05 inch on each side; true for none.
bool looksSame(const std::vector<album::Area>& areas, const std::function<album::Area(const album::Area&)>& flip);
// The frame with its border held to 0..1 inch, its colour kept only as "#" and six hexadecimal
// digits, and its corner held to 0..2; none stays none.
std::optional<album::BoxFrame> cleanFrame(const std::optional<album::BoxFrame>& frame);

}  // namespace studio

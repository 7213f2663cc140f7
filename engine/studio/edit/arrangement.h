#pragma once
// Laying a spread out again for a new set of photos, and moving a spread's boxes when its
// spacing changes, so that the arrangement stays what it was.
#include <cstdint>
#include <vector>

#include "album/album.h"
#include "photo/record.h"
#include "studio/edit/session.h"

namespace studio {

// The page spacing the border choice "mix" gives some spreads: no margin, a hairline gap, filled.
inline constexpr album::PageSpacing kEdgeToEdge{.margin = 0, .gap = 0.04, .fill = true};

// One box per photo id, holding nothing but the id.
std::vector<album::PhotoBox> idsAsBoxes(const std::vector<int64_t>& ids);

// The spread was arranged by hand, wears a design, or wears a made look: album-wide changes
// leave its arrangement alone.
bool keepsItsArrangement(const album::Spread& s);

// Moves a drawn spread's boxes and empty drawn frames together from the old spec to the new.
void respaceDrawn(album::Spread& s, const album::Spec& oldSpec, const album::Spec& newSpec);

// When a page stops filling to the edge, its boxes are freed to their photos' own shapes and
// the spread is refitted so whole photos show.
void wholeAgain(album::Spread& s, const album::Spec& oldSpec, const album::Spec& newSpec,
                const std::vector<photo::Photo>& photos);

// Lays the spread out afresh for these photos (sorted in place) with its first option,
// keeping the hand work on photos that stay.
void relayout(session& sess, int64_t spread, std::vector<int64_t>& ids);

// Gives the spread its own spacing (clamped in place), or takes it away, moving its boxes.
void setSpreadSpacing(session& sess, int64_t spread, std::optional<album::Spacing> spacing);

// Moves the spread's boxes from the spec they were laid out under to the spread's spec now.
void respaced(session& sess, int64_t spread, const album::Spec& oldSpec);

// The border choice "mix": every fourth full spread with 1 to 3 photos, from the second,
// goes edge to edge.
void someEdgeToEdge(session& sess);

}  // namespace studio

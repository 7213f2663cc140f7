#pragma once
// Designed looks built for given photos; the edit layer puts a paper look on a spread of the open
// album (`useBackgroundLook`) from the same parts.
// A paper look ("textured", "twotone", "block", "ghost") changes only a spread's paper: its
// colours, grain, a colour panel or a faded backdrop photo; the loose-print finishes are built
// by decorated_looks.
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "album/album.h"
#include "covers/decorated_looks.h"
#include "photo/record.h"
#include "spread/option.h"

namespace covers {

// Whether the id is one of the paper looks.
bool isPaperLook(std::string_view id);
// The "block" look's colour panel over the outer 62% of the left page, bled off its top, bottom
// and outer edge.
album::Block colourBlock(const album::Spec& spec, const std::string& colour);
// The cards and tapes of loose prints, in order.
std::vector<album::Block> heldBlocks(const std::vector<album::Block>& blocks);
// The tiles of a layout such as a title grid (not held), in order.
std::vector<album::Block> bandBlocks(const std::vector<album::Block>& blocks);

// A backdrop of the photo over "left", "right" or (any other page) the whole spread, focused
// for the shape of the area it covers.
album::Backdrop backdropFor(const album::Spec& spec, int64_t photoID, const photo::Photo& photo, std::string_view page,
                            double blur, double fade);

// The design as a layout option for the photos, laid by `lay`; false when the id is no designed
// look, when some photo got no box, or, for a paper look, when there is no photo to take colours
// and a backdrop from.
std::pair<spread::Option, bool> designedWith(const album::Spec& spec, const std::vector<photo::Photo>& photos,
                                             const std::vector<int64_t>& ids, std::string_view id, int64_t seed,
                                             const layFn& lay);
// designedWith over the engine's best arrangement.
std::pair<spread::Option, bool> designedLayout(const album::Spec& spec, const std::vector<photo::Photo>& photos,
                                               const std::vector<int64_t>& ids, std::string_view id, int64_t seed);
// The boxes of the engine's first option for the photos; without one, one empty box per photo.
std::vector<album::PhotoBox> bestBoxes(const album::Spec& spec, const std::vector<photo::Photo>& photos,
                                       const std::vector<int64_t>& ids, int64_t seed);

}  // namespace covers

#pragma once
// What a spread keeps when a new arrangement is put on it. `withLayout` builds the spread as one
// layout option shows it; `keepTweaks` carries the photographer's hand work from the old boxes
// to the new boxes of the same photos. Every operation that puts new boxes in place of old ones
// goes through both.
#include <cstdint>
#include <optional>
#include <vector>

#include "album/album.h"
#include "photo/record.h"
#include "spread/option.h"

namespace studio {

// The spread with the option's boxes and name. A designed option ("design:" style) brings its
// paper, blocks, words and ornaments and records them as the made look; a plain one keeps the
// spread's paper and drops the old arrangement's tiles and the design's words.
album::Spread withLayout(const album::Spread& s, const spread::Option& option);

// The look a designed option brings: its paper, backdrop, grain, panels and art; no pattern.
album::Look lookOf(const spread::Option& option);

// Copies colour and light settings, a hand-set frame and a hand-set crop from the first old box
// of each photo onto the new boxes of that photo.
void keepTweaks(std::vector<album::PhotoBox>& fresh, const std::vector<album::PhotoBox>& old,
                const std::vector<photo::Photo>& photos);

// The box shows a zoom or a crop focus the photographer chose rather than the automatic one.
bool croppedByHand(const album::PhotoBox& box, const photo::Photo& photo);

// The box's frame is not the one its layout gave it.
bool ownBorder(const album::PhotoBox& box);


// The largest text id on any spread of the album, 0 when it has no texts. Copies of spreads number
// their texts on from here so that no two texts of the album share an id.
int64_t largestTextID(const album::Album& a);

// Records on every box the look its layout gave it, so that a later layout can tell it from one
// set by hand.
void rememberMade(std::vector<album::PhotoBox>& boxes);

std::vector<album::TextBox> withoutDesignTexts(const std::vector<album::TextBox>& texts);
std::vector<album::Block> unheldBlocks(const std::vector<album::Block>& blocks);
std::vector<album::Block> withoutTiles(const std::vector<album::Block>& blocks);
std::optional<album::Look> madeWithoutTiles(const std::optional<album::Look>& made);
std::vector<album::Ornament> unheld(const std::vector<album::Ornament>& ornaments);

}  // namespace studio

#pragma once
// A cover's colour of its own, given after the cover was designed. Rather than designing the
// cover again, which would lose what the photographer changed on it, the colours that came from
// the old main colour are found and exactly those are repainted. The caller holds the album lock
// and has checked the index.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "album/album.h"
#include "core/error.h"
#include "covers/cover_title.h"
#include "studio/edit/context.h"
#include "studio/edit/session.h"

namespace studio {

// The words of the two refusals.
inline constexpr std::string_view kOnlyCoverColour = "only the cover has a colour of its own";
inline constexpr std::string_view kNotAColour = "that isn't a colour";

// A colour as these operations write it: "#" and six hexadecimal digits in capitals.
bool isCapitalHex(std::string_view colour);

// The colour the design would take by itself on that cover: from the first of its photos now,
// else the album's strongest photo; "#2E2C2A" without any photo.
std::string ownCoverColour(const session& sess, int64_t index, std::string_view design);

// Calls the action on every colour field of the spread: its paper colours, its pattern's colour,
// each block's two colours, each ornament's, each framed box's border, and each design text's
// colour, fill, outline and echoes. Empty fields are visited too; the order is fixed, so two
// drawings of one design line up place by place.
void eachColour(album::Spread& spread, const std::function<void(std::string&)>& action);

// Old colour → new colour.
using colourPairs = std::map<std::string, std::string>;

// Repaints a cover drawn with its `madeColour` in the new main colour: every field holding a
// colour of the pairs, or one of the old inks, takes its new colour. Nothing happens when either
// colour is empty.
void recolourCover(album::Spread& spread, std::string_view colour, const colourPairs& pairs);

// Each colour of the design drawn with colour a, mapped to the colour at the same place when it
// is drawn with colour b. Draws twice on copies of the album and puts everything back; a drawing
// that fails gives an empty or partial table.
colourPairs coverColourPairs(session& sess, const editContext& ctx, int64_t index, std::string_view design,
                             std::string_view a, std::string_view b, const covers::measurer& m = covers::fontMeasurer());

// Gives the cover the colour (empty: the design's own again) and repaints a cover drawn by a
// catalogue design in it; a catalogue cover drawn before colours were kept is designed again.
core::Status setCoverColour(session& sess, const editContext& ctx, int64_t index, std::string_view colour,
                            const covers::measurer& m = covers::fontMeasurer());

}  // namespace studio

#pragma once
// The clamp that keeps an area the web interface sent for a photo box, a text box or a drawn frame
// on the spread, whatever the margins: the editor lets the user place things anywhere on the paper.
#include "album/album.h"

namespace studio {

// At least 0.5 inch each way, at most the spread's width and the page's height, moved back onto
// the spread. Only the album's page size counts: a spread's own spacing plays no part.
album::Area keepInsideSpread(const album::Spec& spec, double x, double y, double width, double height);

}  // namespace studio

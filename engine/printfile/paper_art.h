#pragma once
// Paper grain, patterns and ornaments on a spread.
#include <optional>
#include <vector>

#include "album/album.h"
#include "picture/picture.h"

namespace printfile {

void drawTexture(const picture::RGBA& canvas, const std::optional<album::Texture>& t, int dpi, double bleed,
                 double pageWidth);
void drawPattern(const picture::RGBA& canvas, const std::optional<album::Pattern>& p, int dpi, double bleed,
                 double pageWidth);
// Draws the ornaments whose `under` equals the flag.
void drawOrnaments(const picture::RGBA& canvas, const std::vector<album::Ornament>& ornaments, int dpi, bool under,
                   double bleed);

}  // namespace printfile

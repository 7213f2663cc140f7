#pragma once
// The neutral covers' recipes, which the cover frame (cover_neutral.cpp) draws itself: the pages
// filled with photos (cover_neutral_pages.cpp) and the grouped prints (cover_neutral_groups.cpp).
// Each draws one design on the emptied cover spread and appends in its recipe's order.
#include <string_view>

#include "album/album.h"
#include "covers/cover_kit.h"

namespace covers::neutral {

inline constexpr std::string_view kSmallFont = "Poppins Light";
inline constexpr double kSmallSpacing = 0.24;

// A block in spread inches, everything else left empty.
album::Block& addBlock(album::Spread& s, std::string_view colour, double x, double y, double w, double h);
// The size of the small capitals for that text across `width` inches: the page's small size, or
// less when the line would not fit.
double smallFor(const cover& c, std::string_view upperText, double width);

// Photos filling the pages, words in the room left.
void band(cover& c);
void mosaic(cover& c);
void film(cover& c);
void tint(cover& c);
void sash(cover& c);
void panel(cover& c);
void upright(cover& c);
void label(cover& c);

// Framed, masked or turned prints set as a group, centred down the page afterwards.
void window(cover& c);
void polaroid(cover& c);
void circle(cover& c);
void blurframe(cover& c);
void arches(cover& c);
void contact(cover& c);
void fanned(cover& c);
void scrapbook(cover& c);
void poststamp(cover& c);

}  // namespace covers::neutral

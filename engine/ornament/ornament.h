#pragma once
// The ornament pictures that spreads and covers carry: 32 PNG files compiled in from art/. Names
// are matched exactly against the fixed list, so no request text ever becomes a path.
#include <array>
#include <string_view>

#include "core/error.h"
#include "picture/picture.h"

namespace ornament {

inline const core::Error ErrNoSuchOrnament{"no such ornament"};

// Every ornament name, in the order the web interface lists them.
const std::array<std::string_view, 32>& Names();

// The PNG bytes of the ornament's picture, or ErrNoSuchOrnament.
core::Result<std::string_view> File(std::string_view name);
// The decoded picture (straight alpha), or nullptr when the name is not an ornament or the file
// does not decode. Decoded once and then shared; it must not be changed.
const picture::NRGBA* Image(std::string_view name);
// Width ÷ height of the picture; 1 when there is no picture.
double Aspect(std::string_view name);
// Whether the ornament is a one-colour drawing that takes the ornament's colour.
bool Line(std::string_view name);

}  // namespace ornament

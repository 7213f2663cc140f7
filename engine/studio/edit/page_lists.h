#pragma once
// Page lists typed by the photographer ("1-5, 8", "cover"): the cover is number 0 when the album
// has one, else the first spread is number 1.
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "album/album.h"
#include "core/error.h"

namespace studio {

// The spread positions named, each once, in the order first written; empty for blank text.
core::Result<std::vector<int>> parsePages(std::string_view text, const album::Album& a);

// Base 10, an optional "+" or "-", nothing else; none outside the signed 64-bit range.
std::optional<int64_t> parseWhole(std::string_view s);

// The first and last number of one piece: "cover", "7" or "2 - 4".
core::Result<std::pair<int64_t, int64_t>> pageRange(std::string_view piece);

}  // namespace studio

#pragma once
// Paper grains: six seamless 600 × 600 shading tiles computed from noise formulas (white where
// the paper lightens, black where it darkens, the strength in alpha), laid over any paper colour.
// Tiles are made once a run under one lock and then shared read-only by every render worker.
#include <array>
#include <cstdint>
#include <string_view>

#include "picture/picture.h"

namespace texture {

inline constexpr int kTileSide = 600;

// The grain's tile, or nullptr for a name that is not a grain (matched exactly). The same
// object on every call; it must not be changed.
const picture::NRGBA* Tile(std::string_view name);
// The width of paper in inches that one tile covers (3 for a name outside the table).
double Inches(std::string_view name);
// The tile at 75 pixels an inch of paper for the screen, or nullptr for a name that is not a grain.
const picture::NRGBA* ScreenTile(std::string_view name);

// The noise hash, 0..1, in wrapping unsigned 32-bit arithmetic.
double hash(int64_t x, int64_t y, uint32_t seed);
// One tile pixel (red, green, blue, alpha) for a grain value: white above 0, black otherwise,
// the value's size held to 1 as alpha.
std::array<uint8_t, 4> pixelFor(double value);
// Value noise on an n × n lattice that wraps every n cells, at the point (a, b).
double smooth(int n, uint32_t seed, double a, double b);

}  // namespace texture

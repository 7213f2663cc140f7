/*
 * Computes the grains' shading tiles from noise and keeps them. Tile checks the name and, on the
 * first request, has makeTile work out the formula at each pixel and pixelFor turn the value into
 * shading. ScreenTile scales that tile for the screen and keeps it in a second map. Tile lets go
 * of the shared lock before ScreenTile takes it.
 */
#include "texture/texture.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <numbers>
#include <string>

#include "picture/resample.h"
#include "texture/grains.h"

namespace texture {

namespace {

bool isGrain(std::string_view name) { return FindGrain(name) != nullptr; }

// The pixel's own speckle: from 600 × u recomputed in double precision and truncated, which for
// a few pixels is one less than the column, so that the tiles match what the web shows.
double speckle(double u, double v, uint32_t seed) {
  return hash(static_cast<int64_t>(kTileSide * u), static_cast<int64_t>(kTileSide * v), seed);
}

double waveSin(double t) { return std::sin(2 * std::numbers::pi * t); }

// A name that matches no branch falls through to watercolour, so Tile checks names first. Results
// lie around 0 and may pass 1 either way; pixelFor clamps them.
double formula(std::string_view name, double u, double v) {
  auto s = [&](int n, uint32_t seed) { return smooth(n, seed, u, v); };
  if (name == "paper") return 0.12 * (s(5, 2) - 0.5) + 0.08 * (s(18, 3) - 0.5) + 0.4 * (speckle(u, v, 1) - 0.5);
  if (name == "linen") {
    // 150 whole waves fit the tile, one every 4 pixels, so opposite edges meet. The multipliers of
    // u and v must stay whole numbers for the same reason.
    double a = waveSin(0.35 * smooth(12, 4, u, v) + 150 * v);
    double b = waveSin(0.35 * smooth(12, 5, v, u) + 150 * u);
    return 0.5 * (smooth(30, 6, 3 * u, 40 * v) - 0.5) + 0.8 * (0.38 * a + 0.38 * b) + 0.25 * (speckle(u, v, 7) - 0.5);
  }
  if (name == "mottled") {
    // Moves the sampling point by up to 0.06 of the tile each way, so it can fall below 0 or above
    // 1; smooth wraps it.
    double uw = u + 0.12 * (s(3, 20) - 0.5), vw = v + 0.12 * (s(3, 21) - 0.5);
    auto w = [&](int n, uint32_t seed) { return smooth(n, seed, uw, vw); };
    return 2.6 * (0.45 * (w(5, 22) - 0.5) + 0.25 * (w(7, 23) - 0.5) + 0.17 * (w(13, 24) - 0.5) +
                  0.13 * (w(29, 25) - 0.5)) +
           0.2 * (speckle(u, v, 11) - 0.5);
  }
  if (name == "canvas") {
    double a = waveSin(0.2 * smooth(9, 30, u, v) + 70 * v);
    double b = waveSin(0.2 * smooth(9, 31, v, u) + 70 * u);
    return 0.45 * a * b + 0.3 * (speckle(u, v, 32) - 0.5);
  }
  if (name == "kraft")
    return 0.5 * (smooth(60, 40, u, 12 * v) - 0.5) + 0.5 * (smooth(60, 41, 12 * u, v) - 0.5) + 0.25 * (s(6, 42) - 0.5) +
           0.35 * (speckle(u, v, 43) - 0.5);
  // watercolour: a darker line runs along the contour where w crosses 0.
  double w = 0.6 * s(4, 50) + 0.4 * s(9, 51) - 0.5;
  double d = 1.4 * w;
  if (std::abs(w) < 0.04) d -= 0.35;
  return d + 0.15 * (speckle(u, v, 52) - 0.5);
}

picture::NRGBA makeTile(std::string_view name) {
  // Left unfilled because the loops write all four bytes of each pixel.
  picture::NRGBA t = picture::NRGBA::Uninitialised(picture::rect(kTileSide, kTileSide));
  for (int y = 0; y < kTileSide; ++y) {
    uint8_t* p = t.row(y);
    double v = static_cast<double>(y) / kTileSide;
    for (int x = 0; x < kTileSide; ++x, p += 4) {
      std::array<uint8_t, 4> c = pixelFor(formula(name, static_cast<double>(x) / kTileSide, v));
      std::copy(c.begin(), c.end(), p);
    }
  }
  return t;
}

// Both caches under one lock; entries are never removed, so the pictures handed out stay put.
std::mutex mu;
// std::less<> lets a string_view be looked up without building a string.
std::map<std::string, picture::NRGBA, std::less<>> tiles;
std::map<std::string, picture::NRGBA, std::less<>> screenTiles;

}  // namespace

double hash(int64_t x, int64_t y, uint32_t seed) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
  h ^= h >> 13;
  h *= 1274126177u;
  h ^= h >> 16;
  // Divided by 2^32 - 1, so the largest h gives exactly 1.
  return h / 4294967295.0;
}

std::array<uint8_t, 4> pixelFor(double value) {
  value = std::clamp(value, -1.0, 1.0);
  uint8_t c = value > 0 ? 255 : 0;
  // Truncated, not rounded: 0.5 gives 127.
  return {c, c, c, static_cast<uint8_t>(255 * std::abs(value))};
}

double smooth(int n, uint32_t seed, double a, double b) {
  double X = a * n, Y = b * n;
  double x0 = std::floor(X), y0 = std::floor(Y);
  double fx = X - x0, fy = Y - y0;
  // Eases the blend so that its slope is 0 at the lattice points and the cells don't show as
  // creases.
  double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  auto c = [&](double i, double j) {
    // Adding n first brings -1 round to n - 1, as fmod keeps the sign; with n = 5, column 5
    // becomes 0.
    return hash(static_cast<int64_t>(std::fmod(i + n, n)), static_cast<int64_t>(std::fmod(j + n, n)), seed);
  };
  return (c(x0 + 1, y0 + 1) * sx + c(x0, y0 + 1) * (1 - sx)) * sy + (c(x0 + 1, y0) * sx + c(x0, y0) * (1 - sx)) * (1 - sy);
}

const picture::NRGBA* Tile(std::string_view name) {
  if (!isGrain(name)) return nullptr;
  std::lock_guard lock(mu);
  auto it = tiles.find(name);
  // Made while the lock is held, so callers arriving together wait and share one tile.
  if (it == tiles.end()) it = tiles.emplace(std::string(name), makeTile(name)).first;
  return &it->second;
}

double Inches(std::string_view name) {
  const Grain* g = FindGrain(name);
  return g ? g->inches : 3;
}

const picture::NRGBA* ScreenTile(std::string_view name) {
  const picture::NRGBA* tile = Tile(name);
  if (!tile) return nullptr;
  // Must come after the call to Tile, which locks the same mutex; std::mutex can't be taken twice
  // by one thread.
  std::lock_guard lock(mu);
  auto it = screenTiles.find(name);
  if (it == screenTiles.end()) {
    // Paper covers 3 inches, so 75 × 3 = 225 pixels.
    int side = std::max(16, static_cast<int>(std::round(75 * Inches(name))));
    picture::RGBA scaled = picture::RGBA::Uninitialised(picture::rect(side, side));
    // Scaled with the colour multiplied by alpha, so that clear pixels don't darken their
    // neighbours, then turned back.
    picture::catmullRom(scaled, *tile, tile->bounds);
    it = screenTiles.emplace(std::string(name), picture::unpremultiplied(std::move(scaled))).first;
  }
  return &it->second;
}

}  // namespace texture

/*
 * Turns colour texts into channel numbers and back, and derives a cover's six inks from one
 * colour. readHex feeds both mixHex, which blends two colours, and lightHex, which weighs
 * brightness; inksFor asks lightHex once and lets the answer choose the ink and the accent, while
 * the other blends have fixed shares.
 */
#include "covers/cover_colour.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace covers {

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

}  // namespace

std::array<double, 3> readHex(std::string_view colour) {
  if (colour.starts_with('#')) colour.remove_prefix(1);
  std::array<double, 3> out{0, 0, 0};
  size_t at = 0;
  for (double& channel : out) {
    int value = 0, digits = 0;
    while (digits < 2 && at < colour.size() && hexDigit(colour[at]) >= 0) {
      value = value * 16 + hexDigit(colour[at]);
      ++digits;
      ++at;
    }
    if (digits == 0) break;
    channel = value;
  }
  return out;
}

std::string mixHex(std::string_view a, std::string_view b, double s) {
  const auto from = readHex(a), to = readHex(b);
  int c[3];
  for (size_t k = 0; k < 3; ++k) {
    // Clamping keeps each channel within two digits in the format below, even when s lies outside
    // 0 to 1.
    c[k] = static_cast<int>(std::clamp(std::round(from[k] + (to[k] - from[k]) * s), 0.0, 255.0));
  }
  return fmt::format("#{:02X}{:02X}{:02X}", c[0], c[1], c[2]);
}

bool lightHex(std::string_view colour) {
  const auto [r, g, b] = readHex(colour);
  return (0.299 * r + 0.587 * g + 0.114 * b) / 255 > 0.6;
}

std::vector<std::string> coverInks::all() const { return {main, ink, deeper, lighter, pale, accent}; }

coverInks inksFor(std::string_view colour) {
  const bool light = lightHex(colour);
  coverInks k;
  k.main = upper(colour);
  // On a light colour the ink goes 0.8 of the way to near-black: white gives 255 - 235 * 0.8 = 67,
  // so "#434343".
  k.ink = light ? mixHex(colour, "#141414", 0.8) : mixHex(colour, "#FFFFFF", 0.88);
  k.deeper = mixHex(colour, "#000000", 0.32);
  k.lighter = mixHex(colour, "#FFFFFF", 0.45);
  k.pale = mixHex(colour, "#FFFFFF", 0.86);
  k.accent = light ? k.ink : "#D9BF8A";
  return k;
}

}  // namespace covers

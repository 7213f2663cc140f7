#include "album/rules.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

namespace album {

bool rgbOf(std::string_view colour, rgb& out) {
  out = {};
  // Colours are written in either case ("#E2D3B2", "#e2d3b2").
  auto hexDigit = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
  if (colour.size() != 7 || colour[0] != '#' || !std::all_of(colour.begin() + 1, colour.end(), hexDigit)) return false;
  uint32_t v = 0;
  std::from_chars(colour.data() + 1, colour.data() + colour.size(), v, 16);
  out = {static_cast<double>(v >> 16) / 255.0, static_cast<double>((v >> 8) & 0xFF) / 255.0,
         static_cast<double>(v & 0xFF) / 255.0};
  return true;
}

bool validColour(std::string_view colour) {
  rgb c;
  return rgbOf(colour, c);
}

namespace {

// A value that is no number would slip through every comparison below and into the album.
double numberOr0(double v) { return std::isnan(v) ? 0 : v; }

}  // namespace

Area keepInsideSpread(const Spec& spec, double x, double y, double width, double height) {
  const double spreadWidth = 2 * spec.pageWidth;
  const double pageHeight = spec.pageHeight;
  // The upper bound first, then the lower: a box never ends up under half an inch either way.
  Area a;
  a.width = std::max(0.5, std::min(numberOr0(width), spreadWidth));
  a.height = std::max(0.5, std::min(numberOr0(height), pageHeight));
  a.x = std::max(0.0, std::min(numberOr0(x), spreadWidth - a.width));
  a.y = std::max(0.0, std::min(numberOr0(y), pageHeight - a.height));
  return a;
}

core::Status checkText(TextBox& t) {
  // Nothing is normalised before every colour is known to be good, so a refusal leaves the box
  // exactly as it came.
  for (const std::string* c : std::array{&t.colour, &t.fill, &t.outlineColour}) {
    if (!c->empty() && !validColour(*c)) return core::fail("colours look like #1A1A1A");
  }
  if (t.fillShape != "rounded" && t.fillShape != "pill") t.fillShape.clear();
  if (t.fillFit != "words") t.fillFit.clear();
  t.fillClear = std::clamp(t.fillClear, 0.0, 0.9);
  t.shadow = std::clamp(t.shadow, 0.0, 1.0);
  t.outline = std::clamp(t.outline, 0.0, 0.15);
  t.spacing = std::clamp(t.spacing, -0.1, 1.0);
  t.rotate = std::clamp(t.rotate, -180.0, 180.0);
  if (t.colour.empty()) t.colour = "#1A1A1A";
  if (t.font.empty()) t.font = "Georgia";
  if (t.align != "left" && t.align != "right") t.align = "center";
  t.size = std::clamp(t.size, 4.0, 400.0);
  // Only spaces and line ends: a tab at the end may be there on purpose.
  t.text.erase(t.text.find_last_not_of(" \n") + 1);
  return {};
}

core::Status checkText(TextBox& t, const Spec& spec) {
  if (auto s = checkText(t); !s) return s;
  t.area = keepInsideSpread(spec, t.area.x, t.area.y, t.area.width, t.area.height);
  return {};
}

Spec specOfSpread(const Spec& spec, const Spread& s) {
  Spec out = spec;
  if (s.spacing) {
    out.margin = s.spacing->left.margin;
    out.gap = s.spacing->left.gap;
    out.fill = s.spacing->left.fill;
    out.right = s.spacing->right;
  }
  return out;
}

}  // namespace album

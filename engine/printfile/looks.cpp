/*
 * Builds the colour steps of a photo box's look and runs them over its pixels. applyLook mirrors
 * first if asked, gathers the tone's steps and then the light steps, and hands the list to
 * recoloured, which goes through the picture once. The matrices are applied one after another, not
 * multiplied together, because the channels are clamped in between. The input's pixels are only
 * read.
 */
#include "printfile/looks.h"

#include <algorithm>
#include <cstring>

namespace printfile {

colourStep greyscale() {
  colourStep s;
  // Equal rows give equal channels, and the weights add up to 1, so white stays white.
  for (auto& row : s.m) row[0] = 0.2126, row[1] = 0.7152, row[2] = 0.0722, row[3] = 0;
  return s;
}

colourStep contrast(double d) {
  colourStep s;
  // The offset keeps 0.5 in place, as 0.5 × d + 0.5 − 0.5 × d = 0.5.
  for (int i = 0; i < 3; ++i) s.m[i][i] = d, s.m[i][3] = 0.5 - 0.5 * d;
  return s;
}

colourStep brightness(double d) {
  colourStep s;
  for (int i = 0; i < 3; ++i) s.m[i][i] = d;
  return s;
}

colourStep saturate(double d) {
  // Every row adds up to 1 whatever d is, so greys do not change.
  return {{{0.213 + 0.787 * d, 0.715 - 0.715 * d, 0.072 - 0.072 * d, 0},
           {0.213 - 0.213 * d, 0.715 + 0.285 * d, 0.072 - 0.072 * d, 0},
           {0.213 - 0.213 * d, 0.715 - 0.715 * d, 0.072 + 0.928 * d, 0}}};
}

colourStep sepia(double d) {
  return {{{0.393 + 0.607 * d, 0.769 - 0.769 * d, 0.189 - 0.189 * d, 0},
           {0.349 - 0.349 * d, 0.686 + 0.314 * d, 0.168 - 0.168 * d, 0},
           {0.272 - 0.272 * d, 0.534 - 0.534 * d, 0.131 + 0.869 * d, 0}}};
}

std::vector<colourStep> toneSteps(std::string_view tone) {
  if (tone == "mono") return {greyscale()};
  if (tone == "soft") return {contrast(0.85), saturate(0.85)};
  // The argument is the share of colour kept: 0.75 is a light tint, while the sepia tone below
  // keeps only 0.15.
  if (tone == "warm") return {sepia(0.75), saturate(1.25)};
  if (tone == "sepia") return {sepia(1 - 0.85)};
  if (tone == "mono-strong") return {greyscale(), contrast(1.35)};
  return {};
}

std::vector<colourStep> lightSteps(const album::PhotoBox& pb) {
  std::vector<colourStep> steps;
  // The box stores a distance from neutral: 0.1 becomes the factor 1.1, and −1 becomes 0, which is
  // black.
  if (pb.brightness != 0) steps.push_back(brightness(1 + pb.brightness));
  if (pb.contrast != 0) steps.push_back(contrast(1 + pb.contrast));
  return steps;
}

picture::RGBA mirrored(const picture::RGBA& p) {
  picture::RGBA out = picture::RGBA::Uninitialised(picture::rect(p.width(), p.height()));
  // With width 0 the starting pointer below would lie before the row.
  if (out.empty()) return out;
  const int w = p.width();
  for (int y = 0; y < p.height(); ++y) {
    // p may be a part of a larger picture, so its rows count from bounds.y0, while those of out
    // count from 0.
    const uint8_t* s = p.row(p.bounds.y0 + y);
    uint8_t* d = out.row(y) + static_cast<ptrdiff_t>(w - 1) * 4;
    for (int x = 0; x < w; ++x, s += 4, d -= 4) std::memcpy(d, s, 4);
  }
  return out;
}

picture::RGBA recoloured(const picture::RGBA& p, const std::vector<colourStep>& steps) {
  picture::RGBA out = picture::RGBA::Uninitialised(picture::rect(p.width(), p.height()));
  if (out.empty()) return out;
  auto clamp01 = [](double v) { return v < 0 ? 0.0 : v > 1 ? 1.0 : v; };
  for (int y = 0; y < p.height(); ++y) {
    const uint8_t* s = p.row(p.bounds.y0 + y);
    uint8_t* d = out.row(y);
    for (int x = 0; x < p.width(); ++x, s += 4, d += 4) {
      double r = s[0] / 255.0, g = s[1] / 255.0, b = s[2] / 255.0;
      for (const colourStep& step : steps) {
        step(r, g, b);
        r = clamp01(r), g = clamp01(g), b = clamp01(b);
      }
      // A colour above its alpha is no premultiplied colour at all and would wrap when blended;
      // photos are opaque, so only pieces with transparency meet this bound.
      uint8_t a = s[3];
      // Adding 0.5 rounds to the nearest whole number; a channel of 1 gives 255.5, which still
      // cuts down to 255.
      d[0] = std::min(static_cast<uint8_t>(r * 255 + 0.5), a);
      d[1] = std::min(static_cast<uint8_t>(g * 255 + 0.5), a);
      d[2] = std::min(static_cast<uint8_t>(b * 255 + 0.5), a);
      d[3] = a;
    }
  }
  return out;
}

picture::RGBA applyLook(const picture::RGBA& p, const album::PhotoBox& pb) {
  picture::RGBA pic = pb.flip ? mirrored(p) : p;
  std::vector<colourStep> steps = toneSteps(pb.ToneOf());
  for (const colourStep& s : lightSteps(pb)) steps.push_back(s);
  if (steps.empty()) return pic;
  return recoloured(pic, steps);
}

}  // namespace printfile

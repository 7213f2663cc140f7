/*
 * Colour sums for tapes and papers: lightness as the eye sees it, conversion to and from hue,
 * saturation and lightness, and a tape colour that shows against its paper. standsOut mixes the
 * tape over each paper at its opacity, compares lightness and shifts the tape in small steps until
 * the gap is wide enough.
 */
#include "covers/tape_colour.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <vector>

#include <fmt/format.h>


namespace covers {

namespace {

double linear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// Enough contrast against every readable paper when laid over it at the opacity.
bool visible(const std::string& candidate, const std::vector<std::string>& papers, double opacity) {
  album::rgb c;
  album::rgbOf(candidate, c);
  for (const auto& p : papers) {
    album::rgb paper;
    // A paper that can't be read is skipped, so with no readable paper every tape passes.
    if (!album::rgbOf(p, paper)) continue;
    album::rgb mix{paper.r + (c.r - paper.r) * opacity, paper.g + (c.g - paper.g) * opacity,
            paper.b + (c.b - paper.b) * opacity};
    // Lightness runs from 0 to 100, so the gap must be at least 10 on every paper.
    if (std::abs(perceived(mix) - perceived(paper)) < 10) return false;
  }
  return true;
}

}  // namespace

// CIE lightness from sRGB channels of 0 to 1. The two branches meet at 8, so there is no jump for
// dark colours.
double perceived(const album::rgb& c) {
  double y = 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
  if (y > 216.0 / 24389.0) return 116 * std::cbrt(y) - 16;
  return y * 24389.0 / 27.0;
}

hsl toHSL(const album::rgb& c) {
  double mx = std::max({c.r, c.g, c.b}), mn = std::min({c.r, c.g, c.b});
  double l = (mx + mn) / 2;
  // Greys leave here, before d and the saturation divisor could be zero.
  if (mx == mn) return {0, 0, l};
  double d = mx - mn;
  double s = d / (1 - std::abs(2 * l - 1));
  double h;
  if (mx == c.r) {
    h = std::fmod((c.g - c.b) / d, 6.0);
  } else if (mx == c.g) {
    h = (c.b - c.r) / d + 2;
  } else {
    h = (c.r - c.g) / d + 4;
  }
  h *= 60;
  // Red with more blue than green comes out negative: (1, 0, 0.5) gives -30, which becomes 330.
  if (h < 0) h += 360;
  return {h, s, l};
}

std::string fromHSL(const hsl& c) {
  // C is the gap between the highest and lowest channel and m is the lowest; a grey of lightness
  // 0.8 has C 0 and becomes #CCCCCC.
  double C = c.s * (1 - std::abs(2 * c.l - 1));
  double X = C * (1 - std::abs(std::fmod(c.h / 60, 2.0) - 1));
  double m = c.l - C / 2;
  double r, g, b;
  if (c.h < 60) {
    r = C, g = X, b = 0;
  } else if (c.h < 120) {
    r = X, g = C, b = 0;
  } else if (c.h < 180) {
    r = 0, g = C, b = X;
  } else if (c.h < 240) {
    r = 0, g = X, b = C;
  } else if (c.h < 300) {
    r = X, g = 0, b = C;
  } else {
    r = C, g = 0, b = X;
  }
  auto byte = [m](double v) { return static_cast<int>(std::round((v + m) * 255)); };
  return fmt::format("#{:02X}{:02X}{:02X}", byte(r), byte(g), byte(b));
}

std::string tapeTone(std::string_view colour) {
  album::rgb c;
  if (!album::rgbOf(colour, c)) return std::string(kDefaultTape);
  hsl t = toHSL(c);
  return fromHSL({t.h, std::min(t.s, 0.3), 0.8});
}

std::string standsOut(const std::string& tape, std::string_view paper, std::string_view otherPaper, double opacity) {
  // A paper without a colour counts as white.
  std::vector<std::string> papers{paper.empty() ? std::string("#FFFFFF") : upper(paper)};
  if (!otherPaper.empty()) papers.emplace_back(otherPaper);
  album::rgb t;
  if (!album::rgbOf(tape, t)) return tape;
  hsl c = toHSL(t);
  // An unreadable paper counts as black when choosing which way to go.
  bool allDark = std::all_of(papers.begin(), papers.end(), [](const std::string& p) {
    album::rgb v;
    return !album::rgbOf(p, v) || perceived(v) < 50;
  });
  if (visible(fromHSL(c), papers, opacity)) return tape;
  // Lightens only if all papers are dark, otherwise darkens, and stops at the first step that
  // shows. If none does, the last one tried is returned.
  for (int step = 0; step < 30; ++step) {
    c.l = std::clamp(c.l + (allDark ? 0.02 : -0.02), 0.15, 0.95);
    if (visible(fromHSL(c), papers, opacity)) break;
  }
  return fromHSL(c);
}

}  // namespace covers

#pragma once
// Photo looks: flips, tones and light steps of a box.
#include <string_view>
#include <vector>

#include "album/album.h"
#include "picture/picture.h"

namespace printfile {

// One colour step on (r, g, b), each 0..1. Every step a tone or a light adjustment is made of is
// an affine map of the three channels, so a step is held as its 3 × 4 matrix: channel i becomes
// m[i][0]·r + m[i][1]·g + m[i][2]·b + m[i][3].
struct colourStep {
  double m[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  void operator()(double& r, double& g, double& b) const {
    double nr = m[0][0] * r + m[0][1] * g + m[0][2] * b + m[0][3];
    double ng = m[1][0] * r + m[1][1] * g + m[1][2] * b + m[1][3];
    double nb = m[2][0] * r + m[2][1] * g + m[2][2] * b + m[2][3];
    r = nr, g = ng, b = nb;
  }
};

// Luma grey (Rec. 709 weights).
colourStep greyscale();
// Each channel (v − 0.5) × d + 0.5.
colourStep contrast(double d);
// Each channel v × d.
colourStep brightness(double d);
// The W3C colour-matrix saturation.
colourStep saturate(double d);
// The W3C sepia matrix; d = 1 keeps the colours, d = 0 is full sepia.
colourStep sepia(double d);

// The steps of a named tone; none for an unknown or empty name.
std::vector<colourStep> toneSteps(std::string_view tone);
// The box's brightness and contrast steps (each only when not 0).
std::vector<colourStep> lightSteps(const album::PhotoBox& pb);

// A new picture at (0, 0) with every row reversed.
picture::RGBA mirrored(const picture::RGBA& p);
// A new picture at (0, 0) with the steps run on every pixel, the channels clamped to 0..1 after
// every step; alpha is copied.
picture::RGBA recoloured(const picture::RGBA& p, const std::vector<colourStep>& steps);

// The picture with the box's look; the picture itself when the box has none.
picture::RGBA applyLook(const picture::RGBA& p, const album::PhotoBox& pb);

}  // namespace printfile

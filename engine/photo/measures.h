#pragma once
// Cheap measures of a photo's look, taken on its small decoded picture: black and white,
// brightness and warmth, a colour histogram, a 4 × 4 colour layout, a difference hash, a
// low-frequency look code and sharpness.
#include <array>
#include <cstdint>
#include <vector>

#include "photo/decode.h"
#include "photo/record.h"

namespace photo {

double colourfulness(const Image& picture, int x, int y);
bool isMono(const Image& picture);

struct Light {
  double brightness = 0;
  double warmth = 0;
};
Light lightOf(const Image& picture);

int colourBin(uint16_t v);
std::vector<uint8_t> paletteOf(const Image& picture);

struct Cell {
  int x, y;
};
Cell uprightPatch(int turn, int row, int column);
std::vector<uint8_t> sceneOf(const Image& picture, int turn);

uint64_t fingerprintOf(const Image& picture);
// How many fingerprint bits two photos differ by, 0..64.
int LooksDifferentBy(const Photo& a, const Photo& b);

std::array<double, 64> lowFrequencies(const std::array<std::array<double, 32>, 32>& p);
uint64_t lookCode(const Image& picture, int turn);

GrayImage smallGrayCopy(const Image& picture);
double laplacianAt(const GrayImage& g, int x, int y);
double laplacianVariance(const GrayImage& g);
double rawSharpness(const Image& picture);
// Puts the shoot's sharpness values on its own scale: the middle photo gets 2/3.
void normaliseSharpness(std::vector<Photo>& photos);

}  // namespace photo

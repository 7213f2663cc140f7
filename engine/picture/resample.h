#pragma once
// The separable Catmull-Rom resampler that scales a photo's cut region to a box's pixel size
// when libvips does not. It works in single precision on a 16-bit scale, reads each source row
// once and keeps only the window of horizontally filtered rows the current output row needs.
#include <vector>

#include "picture/picture.h"

namespace picture {

// One output sample's filter: the weights of source samples first, first + 1, … (relative to
// the source rectangle's start), summing to 1.
struct Tap {
  int first = 0;
  std::vector<float> weights;
};

// The taps of n output samples from m source samples (a = -0.5; shrinking stretches the kernel
// by the scale; near the edges the window is cut off and renormalised).
std::vector<Tap> taps(int n, int m);

// Fills every pixel of target (a fresh picture with its origin at (0, 0)) with the part sr of
// src scaled to the target's size. Does nothing when either is empty.
void catmullRom(const RGBA& target, const Picture& src, Rect sr);

}  // namespace picture

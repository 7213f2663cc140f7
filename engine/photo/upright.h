#pragma once
// Scaling and turning pictures upright: the small gray and colour copies that the face finders,
// the measures and the photo AI look at.
#include "photo/decode.h"

namespace photo {

// Long side of the gray copy for the cascade finder and of a kept face copy.
inline constexpr int kGrayEdge = 640;
// Long side of the colour picture handed to a fast face finder.
inline constexpr int kColourEdge = 1600;

// The fast bilinear scaler: each output pixel blends the 2 × 2 source pixels around the point
// its centre maps to (edges clamped); it never averages larger areas.
Image scaleRGBA(const Image& src, int width, int height);
// The same, drawing colour into gray with the integer luma weights on 16-bit values.
GrayImage scaleToGray(const Image& src, int width, int height);
GrayImage scaleGray(const GrayImage& src, int width, int height);
// The same into width × height bytes the caller holds.
void scaleGrayInto(const GrayImage& src, int width, int height, uint8_t* out);

// Catmull-Rom resampling of a gray picture, the kernel stretched when shrinking so that every
// source pixel counts.
GrayImage catmullRomGray(const GrayImage& src, int width, int height);

// Fits a picture of w × h inside `edge` on its long side, never enlarging, each side at least 1.
void fitInside(int w, int h, int edge, int* out_w, int* out_h);

GrayImage uprightGrayEdge(const Image& picture, int edge);
GrayImage turnedGray(GrayImage gray, int turn);
GrayImage uprightGray(const Image& picture, int turn);
Image turnedRGBA(Image picture, int turn);
Image uprightColour(const Image& picture, int turn, int edge);

}  // namespace photo

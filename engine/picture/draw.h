#pragma once
// Drawing one picture onto an RGBA picture: straight, through an 8-bit coverage mask, or through
// a 2 × 3 affine matrix with a Catmull-Rom or an approximate bilinear kernel.
#include "picture/picture.h"

namespace picture {

// Source-over blends the source onto what is there; replace writes source × mask, so that
// outside a mask's coverage the target becomes transparent.
enum class Op { over, replace };

// Draws src into dst's rectangle r (clipped to dst, src and the mask), src's point sp and the
// mask's point mp meeting r's top-left corner. Without a mask the coverage is full.
void drawMask(const RGBA& dst, Rect r, const Picture& src, Point sp, const Alpha* mask, Point mp, Op op);
inline void draw(const RGBA& dst, Rect r, const Picture& src, Point sp, Op op) {
  drawMask(dst, r, src, sp, nullptr, {}, op);
}

// Maps source to target: x' = a·x + b·y + c, y' = d·x + e·y + f, on pixel edges (a pixel's
// centre is at +0.5).
struct Affine {
  double a = 1, b = 0, c = 0, d = 0, e = 1, f = 0;
  // The inverse; false when the matrix cannot be inverted.
  bool invert(Affine* out) const;
};

enum class Kernel {
  catmullRom,      // cubic, a = -0.5, stretched when shrinking so every source pixel counts
  approxBilinear,  // the 2 × 2 source pixels around the point, whatever the scale
};

// Draws the part sr of src, placed by s2d, onto dst. The mask, when given, is read at the
// target pixel moved by mp.
void transform(const RGBA& dst, const Affine& s2d, const Picture& src, Rect sr, Op op, Kernel kernel,
               const Alpha* mask = nullptr, Point mp = {});

}  // namespace picture

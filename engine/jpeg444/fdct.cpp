// Compiled with -fwrapv: the transform is defined on 32-bit two's-complement arithmetic, and
// extreme blocks may wrap exactly as that arithmetic does.
#include "jpeg444/jpeg444.h"

namespace jpeg444 {
namespace {

constexpr int32_t kTwo18 = 1 << 18;

// Leaves the column results scaled by 2^18, which the row pass expects, so it has to run first.
void fdctCols(int32_t* b) {
  for (int col = 0; col < 8; col++) {
    int32_t* c = b + col;
    int32_t x0 = c[0], x1 = c[8], x2 = c[16], x3 = c[24], x4 = c[32], x5 = c[40], x6 = c[48], x7 = c[56];
    int32_t s = x0 + x7, t = x3 + x4, p = x1 + x6, q = x2 + x5;
    // 1024 is eight times 128: it centres the samples of 0 to 255 on zero. The other outputs are
    // built from differences, where the offset cancels.
    c[0] = (s + t + p + q - 1024) * kTwo18;
    c[32] = (s + t - p - q) * kTwo18;
    int32_t z = (s - t + p - q) * 141871;
    c[16] = (s - t) * 200637 + z;
    c[48] = z - (p - q) * 484379;
    int32_t o = (x0 + x3 - x4 - x7) * 217965;
    int32_t e = o - (x3 - x4) * 363604;
    int32_t g = (x1 + x2 - x6 - x5) * 257107;
    int32_t h = g - (x1 - x6) * 205965;
    int32_t r = e + h;
    int32_t g2 = g - (x2 - x5) * 308249;
    int32_t k = o - (x0 - x7) * 72326;
    c[8] = r + (k + g2);
    c[56] = r - (k + g2);
    // Twelve bits go before the multiplication by 5793, about √2 · 4096, to keep the scale at
    // 2^18.
    c[24] = ((e - h) >> 12) * 5793;
    c[40] = ((k - g2) >> 12) * 5793;
  }
}

inline int32_t done(int32_t v) { return (v + (1 << 17)) >> 18; }

void fdctRows(int32_t* b) {
  for (int row = 0; row < 8; row++) {
    int32_t* y = b + 8 * row;
    int32_t y0 = y[0], y1 = y[1], y2 = y[2], y3 = y[3], y4 = y[4], y5 = y[5], y6 = y[6], y7 = y[7];
    int32_t l = y0 + y3 + y4 + y7, m = y1 + y2 + y5 + y6;
    y[0] = done(l + m);
    y[4] = done(l - m);
    // Dropping 14 bits makes room for the 14-bit constants below, whose products return to the
    // 2^18 scale.
    int32_t a = (y0 - y7) >> 14, d = (y3 - y4) >> 14, c = (y2 - y5) >> 14, bb = (y1 - y6) >> 14;
    int32_t o = a * 13623 - d * 9102;
    int32_t r = c * 16069 + bb * 3196;
    int32_t u = d * 13623 + a * 9102;
    int32_t v = bb * 16069 - c * 3196;
    y[1] = done((o + r) + (u + v));
    y[7] = done((o + r) - (u + v));
    y[3] = done(((o - r) >> 14) * 23170);
    y[5] = done(((u - v) >> 14) * 23170);
    int32_t e = (y0 + y7 - y3 - y4) >> 14, f = (y1 + y6 - y2 - y5) >> 14;
    int32_t A = (f + e) * 8867;
    y[2] = done(A + e * 12540);
    y[6] = done(A - f * 30274);
  }
}

}  // namespace

// The result is eight times the orthonormal DCT, and the quantiser's divisors allow for it. A
// block of 129s gives 8 · 2^18 per column and 64 as its DC.
void fdct(int32_t* block) {
  fdctCols(block);
  fdctRows(block);
}

}  // namespace jpeg444

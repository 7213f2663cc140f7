/*
 * Measures how a decoded picture looks: its colour, light, palette, rough layout, two 64-bit codes
 * for likeness, and sharpness. The measures work on a fixed grid of sample points or on a shrunken
 * copy, so their results have the same shape for pictures of different sizes. Sharpness takes two
 * steps: a raw value per picture, then one pass over the whole set that relates the values to
 * their median. That pass overwrites its input, and a second run would shift the values again.
 */
#include "photo/measures.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

#include "photo/upright.h"

namespace photo {
namespace {

// Spreads 8 bits over the 16-bit range: 255 * 257 = 65535.
inline uint32_t c16(uint8_t v) { return v * 257u; }

// C[k][n] = cos(k π (2n + 1) / 64), made once.
const std::array<std::array<double, 32>, 8>& cosines() {
  static const auto table = [] {
    std::array<std::array<double, 32>, 8> c{};
    for (int k = 0; k < 8; ++k) {
      for (int n = 0; n < 32; ++n) c[k][n] = std::cos(k * std::numbers::pi * (2 * n + 1) / 64);
    }
    return c;
  }();
  return table;
}

// The grid of sample points used by the colour measures: n × n points at the centres of an
// n × n split of the picture.
template <class Visit>
void samples(const Image& p, int n, Visit visit) {
  // The products are taken in 64 bits. With n = 32 and a height of 100 the rows run from 100 / 64
  // = 1 to 63 * 100 / 64 = 98, inside the picture. The picture must not be empty; one smaller than
  // the grid has pixels visited more than once.
  int64_t W = p.width, H = p.height;
  for (int i = 0; i < n; ++i) {
    int y = static_cast<int>((2 * i + 1) * H / (2 * n));
    for (int j = 0; j < n; ++j) {
      int x = static_cast<int>((2 * j + 1) * W / (2 * n));
      visit(p.at(x, y));
    }
  }
}

double variance_in(const GrayImage& g, int x0, int y0, int w, int h) {
  int64_t n = static_cast<int64_t>(w - 2) * (h - 2);
  if (n <= 0) return 0;
  double sum = 0, sq = 0;
  // The outermost pixels of the region are skipped, so the four neighbours lie inside it.
  for (int y = y0 + 1; y <= y0 + h - 2; ++y) {
    const uint8_t* up = g.pix.data() + static_cast<size_t>(y - 1) * g.width;
    const uint8_t* row = up + g.width;
    const uint8_t* down = row + g.width;
    for (int x = x0 + 1; x <= x0 + w - 2; ++x) {
      double l = static_cast<double>(row[x - 1] + row[x + 1] + up[x] + down[x]) - 4.0 * row[x];
      sum += l;
      sq += l * l;
    }
  }
  double mean = sum / static_cast<double>(n);
  // The variance as the mean of the squares less the square of the mean.
  return sq / static_cast<double>(n) - mean * mean;
}

}  // namespace

// The gap between the strongest and weakest channel, from 0 for gray to 1. A pixel of 255, 128,
// 128 gives 127 / 255, about 0.5.
double colourfulness(const Image& picture, int x, int y) {
  const uint8_t* p = picture.at(x, y);
  uint32_t hi = std::max({c16(p[0]), c16(p[1]), c16(p[2])});
  uint32_t lo = std::min({c16(p[0]), c16(p[1]), c16(p[2])});
  return static_cast<double>(hi - lo) / 65535.0;
}

bool isMono(const Image& picture) {
  if (picture.empty()) return false;
  double sum = 0;
  int vivid = 0;
  int64_t W = picture.width, H = picture.height;
  for (int i = 0; i < 64; ++i) {
    int y = static_cast<int>((2 * i + 1) * H / 128);
    for (int j = 0; j < 64; ++j) {
      int x = static_cast<int>((2 * j + 1) * W / 128);
      double c = colourfulness(picture, x, y);
      sum += c;
      if (c > 0.1) ++vivid;
    }
  }
  // Both limits are needed: 41 fully coloured points among 4096 gray ones raise the mean by just
  // 0.01, but they pass the one percent limit and make it a colour picture.
  return sum / 4096 < 0.06 && static_cast<double>(vivid) / 4096 < 0.01;
}

Light lightOf(const Image& picture) {
  if (picture.empty()) return {};
  double b = 0, w = 0;
  samples(picture, 32, [&](const uint8_t* p) {
    double r = c16(p[0]), g = c16(p[1]), bl = c16(p[2]);
    b += (0.299 * r + 0.587 * g + 0.114 * bl) / 65535;
    // Red minus blue, so warm light is positive, cold light negative and gray 0.
    w += (r - bl) / 65535;
  });
  return {b / 1024, w / 1024};
}

// Four equal steps, 0 to 3. Widened 8-bit values change step at 64: 63 * 257 = 16191 gives 0, 64 *
// 257 = 16448 gives 1.
int colourBin(uint16_t v) { return v / 16384; }

std::vector<uint8_t> paletteOf(const Image& picture) {
  std::array<int, 64> counts{};
  if (!picture.empty()) {
    samples(picture, 32, [&](const uint8_t* p) {
      ++counts[16 * colourBin(static_cast<uint16_t>(c16(p[0]))) + 4 * colourBin(static_cast<uint16_t>(c16(p[1]))) +
               colourBin(static_cast<uint16_t>(c16(p[2])))];
    });
  }
  std::vector<uint8_t> out(64);
  // A colour holding all 1024 points gives 255. Rounding down makes 4 points or fewer 0, while 5
  // give 1.
  for (int k = 0; k < 64; ++k) out[k] = static_cast<uint8_t>(counts[k] * 255 / 1024);
  return out;
}

// Maps a row and column of the upright 4 by 4 grid to the stored cell, as x and y. For turn 90 the
// upright top left comes from x 0, y 3, the stored bottom left.
Cell uprightPatch(int turn, int r, int c) {
  switch (turn) {
    case 90:
      return {r, 3 - c};
    case 180:
      return {3 - c, 3 - r};
    case 270:
      return {3 - r, c};
    default:
      return {c, r};
  }
}

std::vector<uint8_t> sceneOf(const Image& picture, int turn) {
  std::vector<uint8_t> out;
  out.reserve(48);
  Image small = scaleRGBA(picture, 4, 4);
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      Cell cell = uprightPatch(turn, r, c);
      // An empty picture still yields the full 48 bytes, all zero.
      const uint8_t* p = small.empty() ? nullptr : small.at(cell.x, cell.y);
      for (int k = 0; k < 3; ++k) out.push_back(p ? p[k] : 0);
    }
  }
  return out;
}

uint64_t fingerprintOf(const Image& picture) {
  if (picture.empty()) return 0;
  // Nine columns give eight left-right comparisons per row, so eight rows fill the 64 bits. The
  // first comparison ends up in the top bit.
  GrayImage g = scaleToGray(picture, 9, 8);
  uint64_t code = 0;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) code = (code << 1) | (g.at(x, y) > g.at(x + 1, y) ? 1u : 0u);
  }
  return code;
}

// Rows are transformed first and their results then combined by column, which takes 8192 + 2048
// multiplications instead of 64 * 1024. The sums stay unscaled. In F, the index u is the vertical
// frequency and v the horizontal one.
std::array<double, 64> lowFrequencies(const std::array<std::array<double, 32>, 32>& p) {
  const auto& C = cosines();
  double R[32][8];
  for (int y = 0; y < 32; ++y) {
    for (int v = 0; v < 8; ++v) {
      double s = 0;
      for (int x = 0; x < 32; ++x) s += p[y][x] * C[v][x];
      R[y][v] = s;
    }
  }
  std::array<double, 64> F{};
  for (int u = 0; u < 8; ++u) {
    for (int v = 0; v < 8; ++v) {
      double s = 0;
      for (int y = 0; y < 32; ++y) s += C[u][y] * R[y][v];
      F[8 * u + v] = s;
    }
  }
  return F;
}

uint64_t lookCode(const Image& picture, int turn) {
  if (picture.empty()) return 0;
  GrayImage upright = turnedGray(uprightGrayEdge(picture, 256), turn);
  GrayImage small = catmullRomGray(upright, 32, 32);
  std::array<std::array<double, 32>, 32> p{};
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) p[y][x] = small.at(x, y);
  }
  auto F = lowFrequencies(p);
  // F[0] is the plain sum of the pixels and is kept out of the threshold, as it would follow the
  // overall brightness. The other sums do not change when a constant is added to the picture.
  std::array<double, 63> s{};
  std::copy(F.begin() + 1, F.end(), s.begin());
  std::sort(s.begin(), s.end());
  double t = (s[30] + s[31]) / 2;
  uint64_t code = 0;
  for (int i = 0; i < 64; ++i) code = (code << 1) | (F[i] > t ? 1u : 0u);
  return code;
}

GrayImage smallGrayCopy(const Image& picture) {
  if (picture.empty()) return {};
  // The long edge comes down to 512 and small pictures are not enlarged: 4096 by 2048 becomes 512
  // by 256.
  double s = std::min(1.0, 512.0 / std::max(picture.width, picture.height));
  int w = static_cast<int>(picture.width * s), h = static_cast<int>(picture.height * s);
  // A very thin picture can shrink to a side of 0; the result then has no pixels, and rawSharpness
  // gives 0 for it.
  if (w <= 0 || h <= 0) return GrayImage(std::max(w, 0), std::max(h, 0));
  return scaleToGray(picture, w, h);
}

// Neighbours outside the picture count as 0 here, whereas variance_in leaves the border out.
double laplacianAt(const GrayImage& g, int x, int y) {
  auto v = [&](int xx, int yy) -> double {
    if (xx < 0 || yy < 0 || xx >= g.width || yy >= g.height) return 0;
    return g.at(xx, yy);
  };
  return v(x - 1, y) + v(x + 1, y) + v(x, y - 1) + v(x, y + 1) - 4 * v(x, y);
}

double laplacianVariance(const GrayImage& g) { return variance_in(g, 0, 0, g.width, g.height); }

double rawSharpness(const Image& picture) {
  GrayImage g = smallGrayCopy(picture);
  int w = g.width, h = g.height;
  if (w < 8 || h < 8) return 0;
  if (w < 32 || h < 32) return laplacianVariance(g);
  std::array<double, 16> v{};
  for (int j = 0; j < 4; ++j) {
    for (int k = 0; k < 4; ++k) {
      // Taking each edge from the full width leaves no gaps: 50 pixels split at 0, 12, 25, 37 and
      // 50. From 32 pixels on, a tile is at least 8 wide.
      int x0 = w * k / 4, x1 = w * (k + 1) / 4;
      int y0 = h * j / 4, y1 = h * (j + 1) / 4;
      v[static_cast<size_t>(j * 4 + k)] = variance_in(g, x0, y0, x1 - x0, y1 - y0);
    }
  }
  std::sort(v.begin(), v.end(), std::greater<>());
  // The mean of the three sharpest tiles lets a sharp subject count in full before a blurred
  // background.
  return (v[0] + v[1] + v[2]) / 3;
}

// The number of differing bits, from 0 for equal fingerprints to 64.
int LooksDifferentBy(const Photo& a, const Photo& b) { return std::popcount(a.Fingerprint ^ b.Fingerprint); }

void normaliseSharpness(std::vector<Photo>& photos) {
  std::vector<double> measured;
  for (const Photo& p : photos) {
    // A sharpness of 0 counts as not measured and would pull the median down.
    if (p.Sharpness > 0) measured.push_back(p.Sharpness);
  }
  if (measured.empty()) {
    for (Photo& p : photos) p.Sharpness = 0.5;
    return;
  }
  std::sort(measured.begin(), measured.end());
  // For an even count this is the upper of the two middle values. It is above 0, so the division
  // below is defined.
  double m = measured[measured.size() / 2];
  for (Photo& p : photos) {
    double r = p.Sharpness / m;
    // Maps the ratio into 0 to below 1: the median photo gets 1 / 1.5, about 0.67, half the median
    // gets 0.5, and 0 stays 0.
    p.Sharpness = r / (0.5 + r);
  }
}

}  // namespace photo

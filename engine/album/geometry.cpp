/*
 * Answers questions about one point at a time: whether a shape covers it, how opaque it is and
 * what colour it takes. Local turns a spread point into the block's frame, which Inside expects,
 * while the shading functions take that position as fractions of the box. Inside adds up the cuts
 * a block's flags ask for, and InShape picks a mask by its word. Words that match nothing fall
 * through to a plain result, such as the whole box, full opacity or the unblended source.
 */
#include "album/geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace album {
namespace {

constexpr double radians(double degrees) { return degrees * std::numbers::pi / 180; }

double clamp01(double t) { return std::clamp(t, 0.0, 1.0); }

// The effective opacity of a block: its opacity when in (0, 1], else fully opaque. Kept here so
// that the per-pixel code does not depend on where the document's helpers are compiled.
double strengthOf(const Block& b) { return b.opacity > 0 && b.opacity <= 1 ? b.opacity : 1; }

struct FoilStop {
  double at, r, g, b;
};
// Stops must rise strictly from 0 to 1, since FoilAt divides by the gap between neighbours.
constexpr std::array<FoilStop, 5> kFoil{{
    {0, 168, 116, 32},
    {0.35, 243, 210, 122},
    {0.55, 184, 134, 43},
    {0.8, 246, 221, 144},
    {1, 168, 116, 32},
}};

struct Circle {
  double cx, cy, r;  // centre as fractions of the box, radius as a fraction of its width
};
constexpr std::array<Circle, 3> kCloud{{{0.3, 0.6, 0.25}, {0.52, 0.42, 0.32}, {0.75, 0.6, 0.24}}};
// This rectangle fills in the cloud's base between the circles, down to 0.85 of the height.
constexpr double kCloudLeft = 0.3, kCloudTop = 0.55, kCloudWidth = 0.45, kCloudHeight = 0.3;

// The two fractions along each edge add up to 1, so the blob's corner arcs meet with no straight
// stretch between them.
constexpr std::array<double, 4> kBlobX{0.63, 0.37, 0.54, 0.46};
constexpr std::array<double, 4> kBlobY{0.55, 0.48, 0.52, 0.45};

// The 18 bump directions of the scallop, worked out once so the per-pixel test only multiplies.
constexpr int kBumps = 18;
struct Bump {
  double cos, sin;
};
// Filled during static initialisation, unlike the constexpr tables, so the scallop test relies on
// that having run.
const std::array<Bump, kBumps> kBumpDirections = [] {
  std::array<Bump, kBumps> out{};
  for (int k = 0; k < kBumps; k++) {
    double phi = (double(k) / kBumps) * 2 * std::numbers::pi;
    out[k] = {std::cos(phi), std::sin(phi)};
  }
  return out;
}();

bool within(double x, double y, double cx, double cy, double r) {
  double dx = x - cx, dy = y - cy;
  return dx * dx + dy * dy <= r * r;
}

// One edge's notches: a is the position along the edge, d the distance from it.
bool inEdgeNotch(double a, double d, double length, double r) {
  // A notch is 2r wide, which leaves a gap of r before the next.
  double pitch = 3 * r;
  double n = std::floor(length / pitch);
  if (!(n >= 1)) return false;
  // Centres the row so both ends keep equal margins: length 10 and r 0.25 give pitch 0.75, n 13
  // and s 0.5.
  double s = (length - (n - 1) * pitch) / 2;
  // Notches never overlap, so testing the nearest is enough; the clamp keeps points near the ends
  // on the first or last one.
  double k = std::clamp(std::round((a - s) / pitch), 0.0, n - 1);
  double c = s + k * pitch;
  return within(a, d, c, 0, r);
}

// Whether (x, y) lies in the elliptic corner about (cx, cy) with radii rx, ry.
bool inCorner(double x, double y, double cx, double cy, double rx, double ry) {
  // Without a radius the corner is square, and dividing by it would fail.
  if (rx <= 0 || ry <= 0) return true;
  double ex = (x - cx) / rx, ey = (y - cy) / ry;
  return ex * ex + ey * ey <= 1;
}

}  // namespace

LocalPoint Local(const Block& block, double px, double py) {
  const Area& a = block.area;
  double cx = a.x + a.width / 2, cy = a.y + a.height / 2;
  double theta = radians(-block.rotate);
  double c = std::cos(theta), s = std::sin(theta);
  double dx = px - cx, dy = py - cy;
  // Adding half the size moves the origin from the centre to the corner: for a 4 by 2 block at (0,
  // 0) turned 90, (3, 1) becomes (2, 0).
  return {dx * c - dy * s + a.width / 2, dy * c + dx * s + a.height / 2};
}

Area Reach(const Block& block) {
  const Area& a = block.area;
  // Returning early keeps an unturned area exact, free of rounding.
  if (block.rotate == 0) return a;
  double theta = radians(block.rotate);
  double c = std::cos(theta), s = std::sin(theta);
  // Each side adds its projection on the axis, so a 4 by 2 block turned 90 reaches 2 by 4 about
  // the same centre.
  double bw = std::abs(a.width * c) + std::abs(a.height * s);
  double bh = std::abs(a.width * s) + std::abs(a.height * c);
  double cx = a.x + a.width / 2, cy = a.y + a.height / 2;
  return {cx - bw / 2, cy - bh / 2, bw, bh};
}

bool Inside(const Block& block, double x, double y) {
  double w = block.area.width, h = block.area.height;
  if (x < 0 || y < 0 || x > w || y > h) return false;
  if (block.ends && (x < TapeEndDepth(false, y) || x > w - TapeEndDepth(true, y))) return false;
  if (block.stamp && InStampNotch(x, y, w, h)) return false;
  // A round block returns here, so torn has no effect on it, whereas tape ends and stamp notches
  // have already been cut.
  if (block.round) {
    double ex = (x - w / 2) / (w / 2), ey = (y - h / 2) / (h / 2);
    return ex * ex + ey * ey <= 1;
  }
  if (block.torn) {
    // The offset uses the unturned area, so the torn profile turns along with the block.
    double p = x + block.area.x;
    return y >= TornDepth(false, p) && y <= h - TornDepth(true, p);
  }
  return true;
}

// The sine weights add up to 0.45 around 0.55, so the depth stays between 0.016 and 0.16 inches.
// The phase a keeps the far edge from repeating the near one.
double TornDepth(bool far, double p) {
  double a = far ? 4.1 : 0;
  return (0.55 + 0.22 * std::sin(1.9 * p + a) + 0.13 * std::sin(7.3 * p + 1.3 + a) +
          0.07 * std::sin(23.1 * p + 0.4 + a) + 0.03 * std::sin(61.7 * p + 0.7 + a)) *
         0.16;
}

// The weights add up to 0.5 around 0.5, which keeps the depth between 0 and 0.05 inches.
double TapeEndDepth(bool far, double p) {
  double a = far ? 2.3 : 0;
  return (0.5 + 0.3 * std::sin(41 * p + a) + 0.2 * std::sin(97 * p + 1.7 + a)) * 0.05;
}

bool InStampNotch(double x, double y, double w, double h) {
  double r = 0.025 * std::min(w, h);
  // A box without size has no edge to notch (and a zero pitch would divide by zero).
  if (!(r > 0)) return false;
  return inEdgeNotch(x, y, w, r) ||      // top
         inEdgeNotch(x, h - y, w, r) ||  // bottom
         inEdgeNotch(y, x, h, r) ||      // left
         inEdgeNotch(y, w - x, h, r);    // right
}

double Shade(const Block& block, double u, double v) {
  double t = 1;
  // With a second colour, fade steers gradientShare instead and the opacity stays even. Without
  // one, "up" is clear at the top and full at the bottom.
  if (block.to.empty()) {
    const std::string& f = block.fade;
    if (f == "up") {
      t = v;
    } else if (f == "down") {
      t = 1 - v;
    } else if (f == "left") {
      t = u;
    } else if (f == "right") {
      t = 1 - u;
    }
  }
  return clamp01(t) * strengthOf(block);
}

namespace geometry_detail {
double gradientShare(const Block& block, double u, double v) {
  const std::string& f = block.fade;
  if (f.empty()) return v;
  if (f == "up") return 1 - v;
  if (f == "down") return v;
  if (f == "left") return 1 - u;
  if (f == "right") return u;
  // An unknown word keeps the block at its first colour, while an empty one runs from top to
  // bottom.
  return 0;
}
}  // namespace geometry_detail

RGB FoilAt(std::string_view, double u, double v) {
  // The gold runs diagonally: u 0.5 and v 0.4 give t 0.45, midway between the stops at 0.35 and
  // 0.55, so red is 213.5.
  double t = clamp01((u + v) / 2);
  for (size_t i = 1; i < kFoil.size(); i++) {
    if (kFoil[i].at >= t) {
      const FoilStop& a = kFoil[i - 1];
      const FoilStop& b = kFoil[i];
      double f = (t - a.at) / (b.at - a.at);
      return {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f};
    }
  }
  const FoilStop& last = kFoil.back();
  return {last.r, last.g, last.b};
}

double Mixed(std::string_view mode, double source, double backdrop) {
  double s = source / 255, d = backdrop / 255, r = s;
  if (mode == "multiply") {
    r = s * d;
  } else if (mode == "difference") {
    r = std::abs(s - d);
  } else if (mode == "soft-light") {
    // A source of 0.5 leaves the backdrop as it is, darker ones darken it and lighter ones lighten
    // it. The two forms of D meet at d 0.25, where both give 0.5.
    if (s <= 0.5) {
      r = d - (1 - 2 * s) * d * (1 - d);
    } else {
      double D = d <= 0.25 ? ((16 * d - 12) * d + 4) * d : std::sqrt(d);
      r = d + (2 * s - 1) * (D - d);
    }
  }
  return r * 255;
}

double MeltAt(std::string_view melt, double u, double v) {
  double a = 1;
  if (melt == "up") {
    // Clear at the top edge and full from v 0.4 on; the final clamp cuts off the rest.
    a = v / 0.4;
  } else if (melt == "down") {
    a = (1 - v) / 0.4;
  } else if (melt == "left") {
    a = u / 0.4;
  } else if (melt == "right") {
    a = (1 - u) / 0.4;
  } else if (melt == "out") {
    double du = (u - 0.5) * 2, dv = (v - 0.5) * 2;
    // Distance is 0 at the centre and 1 at the middle of a side, so the photo is full out to 0.65
    // and the corners are clear.
    a = (1 - std::sqrt(du * du + dv * dv)) / 0.35;
  }
  return clamp01(a);
}

bool InShape(std::string_view mask, double x, double y, double w, double h) {
  if (w <= 0 || h <= 0) return false;
  double u = x / w, v = y / h;
  if (mask == "blob") return inRoundedCorners(x, y, w, h, kBlobX, kBlobY);
  if (mask == "bowl") {
    double du = (u - 0.5) * 2;
    // Half an ellipse hanging from the top edge: full width at v 0, narrowing to a point at v 1.
    return du * du + v * v <= 1;
  }
  if (mask == "cloud") {
    for (const Circle& c : kCloud) {
      if (within(x, y, c.cx * w, c.cy * h, c.r * w)) return true;
    }
    return u >= kCloudLeft && u <= kCloudLeft + kCloudWidth && v >= kCloudTop &&
           v <= kCloudTop + kCloudHeight;
  }
  // The roof opens from a peak at the top middle to full width at v 0.36; at v 0.18 it spans u
  // 0.25 to 0.75.
  if (mask == "house") return v >= 0.36 || 0.5 * v / 0.36 >= std::abs(u - 0.5);
  if (mask == "slant") return v <= 1 - 0.324 * u;
  if (mask == "scallop") {
    // Radii follow the width alone, so the scallop stays round in any box; bumps reach 0.495 of
    // the width from the centre.
    double cx = w / 2, cy = h / 2, ring = 0.42 * w;
    if (within(x, y, cx, cy, ring)) return true;
    for (const Bump& b : kBumpDirections) {
      if (within(x, y, cx + ring * b.cos, cy + ring * b.sin, 0.075 * w)) return true;
    }
    return false;
  }
  return true;
}

bool inRoundedCorners(double x, double y, double w, double h, std::array<double, 4> hx,
                      std::array<double, 4> hy) {
  std::array<double, 4> rx, ry;
  for (int i = 0; i < 4; i++) {
    rx[i] = hx[i] * w;
    ry[i] = hy[i] * h;
  }
  // Radii that together overrun an edge shrink, all by one factor, as CSS border radii do.
  double f = 1;
  auto limit = [&f](double length, double sum) {
    // Radii of 8 and 8 on an edge of 10 give f 0.625, so each becomes 5. The tightest edge decides
    // for all corners.
    if (sum > length) f = std::min(f, length / sum);
  };
  limit(w, rx[0] + rx[1]);
  limit(w, rx[2] + rx[3]);
  limit(h, ry[3] + ry[0]);
  limit(h, ry[2] + ry[1]);
  for (int i = 0; i < 4; i++) {
    rx[i] *= f;
    ry[i] *= f;
  }
  if (x < rx[0] && y < ry[0]) return inCorner(x, y, rx[0], ry[0], rx[0], ry[0]);
  if (x > w - rx[1] && y < ry[1]) return inCorner(x, y, w - rx[1], ry[1], rx[1], ry[1]);
  if (x > w - rx[2] && y > h - ry[2]) return inCorner(x, y, w - rx[2], h - ry[2], rx[2], ry[2]);
  if (x < rx[3] && y > h - ry[3]) return inCorner(x, y, rx[3], h - ry[3], rx[3], ry[3]);
  return x >= 0 && x <= w && y >= 0 && y <= h;
}

std::pair<double, double> TiltOutline(double aspect, double tilt) {
  if (tilt == 0 || aspect <= 0) return {1, 1};
  double theta = radians(std::abs(tilt));
  double s = std::sin(theta), c = std::cos(theta);
  // These are the projections of Reach divided by the piece's own sides, with aspect as width over
  // height; a square tilted 45 gives about 1.414 twice.
  return {s / aspect + c, aspect * s + c};
}

Area BackdropArea(const Spec& spec, std::string_view page, double b) {
  double pw = spec.pageWidth, ph = spec.pageHeight;
  // A single page gets no bleed at the fold: with 8-inch pages and b 0.125, the left one runs from
  // -0.125 to 8.
  if (page == "left") return {-b, -b, pw + b, ph + 2 * b};
  if (page == "right") return {pw, -b, pw + b, ph + 2 * b};
  return {-b, -b, 2 * pw + 2 * b, ph + 2 * b};
}

double BlurRadius(double blur, const Spec& spec) {
  // At most 2% of the spread's width: full blur on 10-inch pages gives 0.4 inches.
  return 0.02 * clamp01(blur) * (2 * spec.pageWidth);
}

}  // namespace album

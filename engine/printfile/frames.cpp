/*
 * Turns framing measures given in inches into pixels, then draws a photo onto the canvas in
 * layers: shadow first, photo next, border ring last. Both coverage masks are built row by row
 * from the same outline, where a cheap span settles the runs known to be inside and a test at the
 * pixel's centre settles the rest. That span must never claim a pixel the exact test would reject,
 * because the masks fill it unchecked.
 */
#include "printfile/frames.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "album/geometry.h"
#include "picture/draw.h"
#include "printfile/canvas.h"

namespace printfile {

// Inches times dots per inch, rounded: a 0.05 inch border at 300 becomes 15 pixels. Mask, melt and
// edges keep their empty defaults for the caller to set.
framing frameIn(std::string_view borderColour, int dpi, double border, double corner, double shadow) {
  framing f;
  f.border = static_cast<int>(std::round(border * dpi));
  f.corner = static_cast<int>(std::round(corner * dpi));
  f.colour = colourOf(borderColour, kWhite);
  f.shadow = shadow;
  f.dotsPerInch = dpi;
  return f;
}

namespace {

bool namedShape(std::string_view s) {
  return s == "blob" || s == "bowl" || s == "cloud" || s == "house" || s == "slant" || s == "scallop";
}

}  // namespace

roundedShape::Span roundedShape::solidSpan(int y) const {
  // The empty span has from equal to to, so the callers' loops skip the row.
  if (y < top || y >= height - bottom || width - right - left <= 0) return {};
  Span s{left, width - right, 0, 0};
  // With any shape name, even an unknown one, the solid run stays empty and each pixel goes
  // through inside().
  if (!shape.empty()) return s;
  int r = radius < 1 ? 0 : radius;
  // Rows clear of the corner arcs are solid throughout. With height 20, radius 6 and no insets
  // these are rows 6 to 13; other rows are solid only between the arcs.
  if (top + r <= y && y + 1 <= height - bottom - r) {
    s.solidFrom = s.from, s.solidTo = s.to;
  } else if (left + r < width - right - r) {
    s.solidFrom = left + r, s.solidTo = width - right - r;
  }
  return s;
}

bool roundedShape::inside(int x, int y) const {
  if (x < left || y < top || x >= width - right || y >= height - bottom) return false;
  double u = x + 0.5 - left, v = y + 0.5 - top;
  double W = width - left - right, H = height - top - bottom;
  // A half disc of radius W / 2 on top of a rectangle. In a 20 × 20 box, pixel (0, 5) gives 9.5² +
  // 4.5² = 110.5, over 100, so it is outside.
  if (shape == "arch") {
    double du = u - W / 2, dv = v - W / 2;
    return v >= W / 2 || du * du + dv * dv <= (W / 2) * (W / 2);
  }
  if (shape == "circle") {
    double eu = (u - W / 2) / (W / 2), ev = (v - H / 2) / (H / 2);
    return eu * eu + ev * ev <= 1;
  }
  if (namedShape(shape)) return album::InShape(shape, u, v, W, H);
  if (shape == "stamp") return !album::InStampNotch(u, v, W, H);
  double cx = x + 0.5, cy = y + 0.5;
  bool leftHalf = cx <= (left + width - right) / 2.0, topHalf = cy <= (top + height - bottom) / 2.0;
  // A square corner claims its whole quarter of the box, so the arc test below is skipped there.
  bool squareHere = topHalf ? (leftHalf ? square[0] : square[1]) : (leftHalf ? square[3] : square[2]);
  if (squareHere) return true;
  double r = radius;
  // The nearest point of the box shrunk by the radius; only in a corner do both distances count.
  // With radius 6, pixel (1, 1) is 6.36 away and falls outside.
  double px = std::max(left + r, std::min(cx, width - right - r));
  double py = std::max(top + r, std::min(cy, height - bottom - r));
  double dx = cx - px, dy = cy - py;
  return dx * dx + dy * dy <= r * r;
}

picture::Alpha scaledMask::alpha() const {
  picture::Alpha a(picture::rect(shape.width, shape.height));
  const uint8_t full = static_cast<uint8_t>(opacity * 255);
  for (int y = 0; y < a.height(); ++y) {
    roundedShape::Span s = shape.solidSpan(y);
    uint8_t* row = a.row(y);
    auto value = [&](int x) -> uint8_t {
      if (melt.empty()) return full;
      return static_cast<uint8_t>(opacity * 255 *
                                  album::MeltAt(melt, (x + 0.5) / shape.width, (y + 0.5) / shape.height));
    };
    for (int x = s.from; x < s.to; ++x) {
      if (x >= s.solidFrom && x < s.solidTo) {
        if (melt.empty()) {
          std::memset(row + x, full, static_cast<size_t>(s.solidTo - x));
          // The loop's own increment then lands on solidTo.
          x = s.solidTo - 1;
          continue;
        }
        row[x] = value(x);
      } else if (shape.inside(x, y)) {
        row[x] = value(x);
      }
    }
  }
  return a;
}

picture::Alpha ringShape::alpha() const {
  picture::Alpha a(picture::rect(outer.width, outer.height));
  for (int y = 0; y < a.height(); ++y) {
    roundedShape::Span o = outer.solidSpan(y), i = inner.solidSpan(y);
    uint8_t* row = a.row(y);
    for (int x = o.from; x < o.to; ++x) {
      // Nothing inside the inner outline belongs to the ring, so its solid run is jumped over.
      if (x >= i.solidFrom && x < i.solidTo) {
        x = i.solidTo - 1;
        continue;
      }
      bool inOuter = (x >= o.solidFrom && x < o.solidTo) || outer.inside(x, y);
      bool inInner = x >= i.from && x < i.to && inner.inside(x, y);
      if (inOuter && !inInner) row[x] = 255;
    }
  }
  return a;
}

void drawShadow(const picture::RGBA& canvas, picture::Rect r, const framing& f) {
  const int d = f.dotsPerInch;
  const double b = 0.12 * d;
  // Multiplying before dividing keeps the drop at low resolutions: 72 * 5 / 100 is 3, while 72 /
  // 100 would already be 0.
  const int c = static_cast<int>(b), drop = d * 5 / 100;
  picture::Rect area = picture::Rect{r.x0 - c, r.y0 + drop - c, r.x1 + c, r.y1 + drop + c}.intersect(canvas.bounds);
  if (area.empty()) return;
  const double strength = 0.45 * f.shadow;
  // The ramp of a side at distance dy inside it: half strength on the side itself.
  auto ramp = [b](double dy) { return b <= 0 ? 1.0 : std::clamp((dy + b) / (2 * b), 0.0, 1.0); };
  std::vector<double> across(static_cast<size_t>(area.dx()));
  for (int x = area.x0; x < area.x1; ++x) {
    double cx = x + 0.5;
    // The distance to the nearer side, negative outside the box. Across and down are multiplied
    // later, so a corner of the shadow gets about a quarter of full strength.
    across[static_cast<size_t>(x - area.x0)] = ramp(std::min(cx - r.x0, r.x1 - cx));
  }
  for (int y = area.y0; y < area.y1; ++y) {
    double cy = y + 0.5;
    double down = ramp(std::min(cy - (r.y0 + drop), (r.y1 + drop) - cy)) * strength;
    if (!(down > 0)) continue;
    uint8_t* p = canvas.at(area.x0, y);
    for (size_t i = 0; i < across.size(); ++i, p += 4) {
      double l = across[i] * down;
      if (!(l > 0)) continue;
      double keep = 1 - l;
      p[0] = static_cast<uint8_t>(p[0] * keep);
      p[1] = static_cast<uint8_t>(p[1] * keep);
      p[2] = static_cast<uint8_t>(p[2] * keep);
    }
  }
}

void placeFramed(const picture::RGBA& canvas, const picture::RGBA& piece, picture::Rect r, double fade,
                 const framing& f) {
  if (f.shadow > 0) drawShadow(canvas, r, f);
  const auto& e = f.edges;
  // A corner is square when either edge meeting there is flagged, in the order roundedShape
  // expects.
  std::array<bool, 4> square{e.left || e.top, e.right || e.top, e.right || e.bottom, e.left || e.bottom};
  // Fade is held to 0 to 0.9, so a fade of 2 still leaves the photo a tenth of its opacity.
  double opacity = 1 - std::min(std::max(fade, 0.0), 0.9);
  if (!(f.corner > 0 || f.border > 0 || opacity != 1 || !f.mask.empty() || !f.melt.empty())) {
    picture::draw(canvas, r, piece, piece.bounds.min(), picture::Op::replace);
    return;
  }
  const int w = r.dx(), h = r.dy();
  roundedShape outer{0, 0, 0, 0, w, h, f.corner, f.mask, square};
  picture::Alpha mask = scaledMask{outer, opacity, f.melt}.alpha();
  picture::drawMask(canvas, r, piece, piece.bounds.min(), &mask, {0, 0}, picture::Op::over);
  if (f.border > 0) {
    int b = f.border;
    // A flagged edge gets no inset, hence no border. Taking the border from the radius keeps both
    // arcs on one centre: corner 30 and border 15 leave an inner radius of 15.
    roundedShape inner{e.left ? 0 : b, e.top ? 0 : b,     e.right ? 0 : b,
                       e.bottom ? 0 : b, w, h, std::max(f.corner - b, 0), f.mask, square};
    picture::Alpha ring = ringShape{outer, inner}.alpha();
    picture::drawMask(canvas, r, picture::Uniform{f.colour}, {0, 0}, &ring, {0, 0}, picture::Op::over);
  }
}

}  // namespace printfile

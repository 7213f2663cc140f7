/*
 * Paints a spread's paper: a repeated grain, a repeated shape pattern and single turned ornaments,
 * each blended over a premultiplied canvas. Grain and pattern share one grid, with a tile corner
 * on the trim edge, and one page clip that stops at the fold. A pattern is worked out as alpha and
 * laid in a single colour, while grain brings its own colours in a tile already scaled to its
 * strength. Missing settings, unknown names and empty clips leave the canvas as it was.
 */
#include "printfile/paper_art.h"

#include <algorithm>
#include <cmath>

#include "ornament/ornament.h"
#include "picture/resample.h"
#include "printfile/canvas.h"
#include "printfile/turns.h"
#include "texture/texture.h"

namespace printfile {

namespace {

// Halves go away from zero, so a bleed of 0.125 inch at 300 dpi, 37.5 pixels, becomes 38.
int roundi(double v) { return static_cast<int>(std::round(v)); }

// The first tile's corner: a tile corner falls on the trim edge, less than one tile before the
// canvas's edge.
int firstTile(double bleed, int dpi, int side) { return positiveMod(roundi(bleed * dpi), side) - side; }

// Lays a premultiplied tile, repeated every side pixels from `first`, over the clip.
void layTiles(const picture::RGBA& canvas, picture::Rect clip, const picture::RGBA& tile, int first) {
  // The width also wraps the rows, so the tile must be square.
  int side = tile.width();
  for (int j = clip.y0; j < clip.y1; ++j) {
    const uint8_t* row = tile.row(positiveMod(j - first, side));
    uint8_t* d = canvas.at(clip.x0, j);
    int tx = positiveMod(clip.x0 - first, side);
    for (int k = clip.x0; k < clip.x1; ++k, d += 4) {
      const uint8_t* s = row + 4 * tx;
      if (++tx == side) tx = 0;
      // A clear tile pixel gives 255 here and is skipped, since it would leave the canvas
      // unchanged.
      int keep = 255 - s[3];
      if (keep == 255) continue;
      // A resampled tile can overshoot its alpha; held to it, a light pixel stays light instead
      // of wrapping round to black.
      d[0] = static_cast<uint8_t>(std::min(s[0], s[3]) + div255(d[0] * keep));
      d[1] = static_cast<uint8_t>(std::min(s[1], s[3]) + div255(d[1] * keep));
      d[2] = static_cast<uint8_t>(std::min(s[2], s[3]) + div255(d[2] * keep));
      d[3] = static_cast<uint8_t>(s[3] + div255(d[3] * keep));
    }
  }
}

// Draws an opaque colour through an alpha for each clip pixel, the alpha given by `at`.
template <class AlphaAt>
void layColour(const picture::RGBA& canvas, picture::Rect clip, picture::Colour16 colour, AlphaAt&& at) {
  int c[3] = {static_cast<int>(colour.r >> 8), static_cast<int>(colour.g >> 8), static_cast<int>(colour.b >> 8)};
  for (int j = clip.y0; j < clip.y1; ++j) {
    uint8_t* d = canvas.at(clip.x0, j);
    // Entry 0 is the alpha at clip.x0, not at canvas column 0. Callers hand back the same buffer
    // for each row, so a row must be used up before the next call.
    const uint8_t* a = at(j);
    for (int k = 0; k < clip.dx(); ++k, d += 4) {
      int m = a[k];
      if (m == 0) continue;
      int keep = 255 - m;
      for (int ch = 0; ch < 3; ++ch) d[ch] = static_cast<uint8_t>(div255(c[ch] * m) + div255(d[ch] * keep));
      d[3] = static_cast<uint8_t>(m + div255(d[3] * keep));
    }
  }
}

}  // namespace

bool insidePolygon(const album::Points& points, double u, double v) {
  bool in = false;
  // j trails i by one and starts at the last point, which closes the polygon. With no points the
  // loop doesn't run, so the wrapped size() - 1 is never used as an index.
  for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
    auto [px, py] = points[j];
    auto [qx, qy] = points[i];
    // The first test passes only edges whose ends lie on different sides of v, so qy - py can't be
    // zero. Counting an end at exactly v as not above it makes a shared corner count once where
    // the outline passes through.
    if ((py > v) != (qy > v) && u < (qx - px) * (v - py) / (qy - py) + px) in = !in;
  }
  return in;
}

bool insideAny(const std::vector<album::Shape>& shapes, double u, double v) {
  for (const album::Shape& s : shapes) {
    // A point exactly on the circle is inside. A shape with both a radius and points covers the
    // union of the two.
    if (s.r > 0 && std::hypot(u - s.x, v - s.y) <= s.r) return true;
    if (s.points.size() > 2 && insidePolygon(s.points, u, v)) return true;
  }
  return false;
}

// Samples sit at 0.125, 0.375, 0.625 and 0.875 of the pixel each way. For x = 2 and side = 5 the
// columns fall at 0.425, 0.475, 0.525 and 0.575 of the tile, so a shape ending at 0.5 takes two of
// the four.
double coverage(const std::vector<album::Shape>& shapes, int x, int y, int side) {
  int n = 0;
  for (int k = 0; k < 4; ++k)
    for (int i = 0; i < 4; ++i)
      n += insideAny(shapes, (x + (i + 0.5) * 0.25) / side, (y + (k + 0.5) * 0.25) / side);
  return n / 16.0;
}

picture::Alpha patternTile(const album::PatternDesign& design, int side, double opacity) {
  picture::Alpha tile = picture::Alpha::Uninitialised(picture::rect(side, side));
  for (int y = 0; y < side; ++y) {
    uint8_t* a = tile.row(y);
    // The product is cut to a whole number: half coverage at full opacity gives 127.
    for (int x = 0; x < side; ++x) a[x] = static_cast<uint8_t>(255 * coverage(design.shapes, x, y, side) * opacity);
  }
  return tile;
}

// If the fold lies outside r the result can have x0 beyond x1, so callers test for an empty clip
// before sizing a row from it.
picture::Rect pageClip(picture::Rect r, std::string_view page, int dpi, double bleed, double pageWidth) {
  int fold = roundi((bleed + pageWidth) * dpi);
  if (page == "left") return {r.x0, r.y0, std::min(fold, r.x1), r.y1};
  if (page == "right") return {std::max(fold, r.x0), r.y0, r.x1, r.y1};
  return r;
}

void drawPattern(const picture::RGBA& canvas, const std::optional<album::Pattern>& p, int dpi, double bleed,
                 double pageWidth) {
  // Written as !(size > 0) so that a NaN size is turned away along with zero and negative ones.
  if (!p || !(p->size > 0)) return;
  auto design = album::PatternDesignNamed(p->name);
  if (!design) return;
  double o = std::clamp(p->opacity, 0.05, 1.0);
  picture::Colour16 colour = colourOf(p->colour, kBlack);
  picture::Rect clip = pageClip(canvas.bounds, p->page, dpi, bleed, pageWidth);
  if (clip.empty()) return;
  // Held as a double because size × dpi may not fit an int. It is cast only after the cap of 1e9
  // or once known to be no larger than the canvas.
  double wanted = std::round(p->size * dpi);
  if (wanted > std::max(canvas.width(), canvas.height())) {
    // A tile larger than the canvas: only the part that lands on the canvas is worked out,
    // so that an outsized pattern never asks for a tile bigger than the spread.
    int side = static_cast<int>(std::min(wanted, 1e9));
    int first = firstTile(bleed, dpi, side);
    std::vector<uint8_t> row(static_cast<size_t>(clip.dx()));
    layColour(canvas, clip, colour, [&](int j) {
      for (int k = clip.x0; k < clip.x1; ++k)
        row[static_cast<size_t>(k - clip.x0)] = static_cast<uint8_t>(
            255 * coverage(design->shapes, positiveMod(k - first, side), positiveMod(j - first, side), side) * o);
      return row.data();
    });
    return;
  }
  // A tiny size can round to 0, which positiveMod would divide by; two pixels is the least tile.
  int side = std::max(2, static_cast<int>(wanted));
  picture::Alpha tile = patternTile(*design, side, o);
  int first = firstTile(bleed, dpi, side);
  // One canvas row's worth of tile alpha, repeated from the tile row.
  std::vector<uint8_t> row(static_cast<size_t>(clip.dx()));
  layColour(canvas, clip, colour, [&](int j) {
    const uint8_t* t = tile.row(positiveMod(j - first, side));
    int tx = positiveMod(clip.x0 - first, side);
    for (size_t k = 0; k < row.size(); ++k) {
      row[k] = t[tx];
      if (++tx == side) tx = 0;
    }
    return row.data();
  });
}

picture::RGBA grainTile(std::string_view name, int dpi, picture::Kernel kernel) {
  const picture::NRGBA* tile = texture::Tile(name);
  if (!tile) return {};
  int side = std::max(2, roundi(texture::Inches(name) * dpi));
  picture::RGBA out(picture::rect(side, side));
  if (kernel == picture::Kernel::catmullRom) {
    picture::catmullRom(out, *tile, tile->bounds);
  } else {
    // One factor, taken from the width, scales both axes, so the stored tile is treated as square.
    double k = static_cast<double>(side) / tile->width();
    picture::transform(out, {k, 0, 0, 0, k, 0}, *tile, tile->bounds, picture::Op::replace, kernel);
  }
  return out;
}

void scaleAlpha(const picture::RGBA& p, int alpha) {
  if (alpha >= 255) return;
  for (int y = p.bounds.y0; y < p.bounds.y1; ++y) {
    uint8_t* q = p.row(y);
    // Colour is scaled along with alpha because the picture is premultiplied. At alpha 153 a
    // channel of 200 becomes 120.
    for (int i = 0; i < p.width() * 4; ++i) q[i] = static_cast<uint8_t>(q[i] * alpha / 255);
  }
}

void drawTexture(const picture::RGBA& canvas, const std::optional<album::Texture>& t, int dpi, double bleed,
                 double pageWidth) {
  if (!t) return;
  picture::RGBA tile = grainTile(t->name, dpi, picture::Kernel::catmullRom);
  if (tile.empty()) return;
  // Strength is held to 0.05 to 1, giving an alpha of 12 to 255. The tile was made for this call,
  // so scaling it in place leaves the stored grain alone.
  scaleAlpha(tile, static_cast<int>(std::clamp(t->strength, 0.05, 1.0) * 255));
  picture::Rect clip = pageClip(canvas.bounds, t->page, dpi, bleed, pageWidth);
  if (clip.empty()) return;
  layTiles(canvas, clip, tile, firstTile(bleed, dpi, tile.width()));
}

void drawOrnaments(const picture::RGBA& canvas, const std::vector<album::Ornament>& ornaments, int dpi, bool under,
                   double bleed) {
  for (const album::Ornament& o : ornaments) {
    if (o.under != under) continue;
    const picture::NRGBA* art = ornament::Image(o.name);
    if (!art) continue;
    picture::Rect r = boxInPixels(dpi, o.area, bleed);
    if (r.empty()) continue;
    // However it is turned, the picture stays within the circle round its area.
    double reach = std::hypot(r.dx(), r.dy()) / 2 + 2;
    double cx = (r.x0 + r.x1) / 2.0, cy = (r.y0 + r.y1) / 2.0;
    picture::Rect around{static_cast<int>(std::floor(cx - reach)), static_cast<int>(std::floor(cy - reach)),
                         static_cast<int>(std::ceil(cx + reach)), static_cast<int>(std::ceil(cy + reach))};
    // Tested before the resampling below, which is the costly part, so an ornament wholly off the
    // canvas costs little.
    if (around.intersect(canvas.bounds).empty()) continue;
    picture::RGBA scaled = picture::RGBA::Uninitialised(picture::rect(r.dx(), r.dy()));
    picture::catmullRom(scaled, *art, art->bounds);
    // With straight alpha the loop below can replace the colour and scale the alpha separately,
    // without keeping the two in step.
    picture::NRGBA pic = picture::unpremultiplied(std::move(scaled));
    bool tinted = ornament::Line(o.name);
    picture::Colour16 c = colourOf(o.colour, kWhite);
    double strength = o.Strength();
    for (int y = 0; y < pic.height(); ++y) {
      uint8_t* p = pic.row(y);
      for (int x = 0; x < pic.width(); ++x, p += 4) {
        // A tinted drawing keeps only its alpha as the outline; other art keeps its own colours.
        if (tinted) {
          p[0] = static_cast<uint8_t>(c.r >> 8);
          p[1] = static_cast<uint8_t>(c.g >> 8);
          p[2] = static_cast<uint8_t>(c.b >> 8);
        }
        p[3] = static_cast<uint8_t>(p[3] * strength);
      }
    }
    // The picture already has the size of r, so this step only turns it about the centre and sets
    // it in place.
    picture::transform(canvas, turnAbout(pic.bounds, r, o.rotate), pic, pic.bounds, picture::Op::over,
                       picture::Kernel::catmullRom);
  }
}

}  // namespace printfile

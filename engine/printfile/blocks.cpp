/*
 * Draws paper blocks, their shadows and grain, and a blurred photo backdrop onto a premultiplied
 * canvas. For each block drawBlocks lays the shadow, builds a coverage mask, puts the colour
 * through it and adds the grain through the same mask. Pixel centres are turned into inches on the
 * spread and then into the block's own coordinates, which is how rotation is handled. Loops run
 * over the part of a box inside the canvas, while gradients and grain are measured from the uncut
 * box, so clipping does not move them.
 */
#include "printfile/blocks.h"

#include <algorithm>
#include <cmath>

#include "picture/draw.h"
#include "printfile/canvas.h"
#include "printfile/paper_art.h"
#include "texture/texture.h"

namespace printfile {

namespace {

// The spread point, in inches, that a canvas pixel's centre stands for.
double spreadAt(int pixel, int dpi, double bleed) { return (pixel + 0.5) / dpi - bleed; }

// The grain of a block: the tile's colour at 55 % of its alpha, following the block's mask.
void blockGrain(const picture::RGBA& canvas, const picture::Alpha& mask, picture::Rect clip, picture::Rect box,
                const picture::RGBA& grain) {
  int side = grain.width();
  for (int j = clip.y0; j < clip.y1; ++j) {
    const uint8_t* m = mask.row(j);
    // The tile repeats from the box's corner even when that lies off the canvas: with box.y0 =
    // -30, canvas row 0 reads tile row 30 (for a side above 30).
    const uint8_t* g = grain.row(positiveMod(j - box.y0, side));
    uint8_t* d = canvas.at(clip.x0, j);
    int gx = positiveMod(clip.x0 - box.x0, side);
    for (int k = 0; k < clip.dx(); ++k, d += 4, gx = gx + 1 == side ? 0 : gx + 1) {
      const uint8_t* p = g + 4 * gx;
      // Skipping a zero alpha also protects the division by p[3] below.
      if (m[k] == 0 || p[3] == 0) continue;
      // An opaque grain pixel under a half mask of 128 gets 0.55 × 255 × 128 / 255, cut to 70.
      int a = static_cast<int>(0.55 * p[3] * m[k] / 255);
      if (a == 0) continue;
      // The tile is premultiplied: its colour at the new alpha is colour × a / its own alpha.
      for (int c = 0; c < 3; ++c) {
        int s = p[c] * a / p[3];
        d[c] = static_cast<uint8_t>(s + div255(d[c] * (255 - a)));
      }
      d[3] = static_cast<uint8_t>(a + div255(d[3] * (255 - a)));
    }
  }
}

}  // namespace

album::RGB hexRGB(std::string_view colour) {
  picture::Colour16 c = colourOf(colour, kWhite);
  // The high byte of each 16-bit channel is its 8-bit value; the alpha is dropped.
  return {static_cast<double>(c.r >> 8), static_cast<double>(c.g >> 8), static_cast<double>(c.b >> 8)};
}

void drawBlockShadow(const picture::RGBA& canvas, int dpi, double bleed, const album::Block& block) {
  album::Area reach = album::Reach(block);
  // The shadow falls 0.05 inch down and fades out 0.12 inch beyond the block, so the area grows by
  // that much on each side.
  album::Area area{reach.x - 0.12, reach.y + 0.05 - 0.12, reach.width + 0.24, reach.height + 0.24};
  picture::Rect r = boxInPixels(dpi, area, bleed).intersect(canvas.bounds);
  if (r.empty()) return;
  // A shadow stronger than 1 blackens; it never wraps a channel round.
  double s = std::min(1.0, 0.45 * block.shadow);
  double w = block.area.width, h = block.area.height;
  for (int j = r.y0; j < r.y1; ++j) {
    // Looking up the point 0.05 inch higher moves the shadow down the page, whichever way the
    // block is turned.
    double py = spreadAt(j, dpi, bleed) - 0.05;
    uint8_t* d = canvas.at(r.x0, j);
    for (int k = r.x0; k < r.x1; ++k, d += 4) {
      album::LocalPoint l = album::Local(block, spreadAt(k, dpi, bleed), py);
      double c;
      if (block.round) {
        double e = (l.x - w / 2) / (w / 2), g = (l.y - h / 2) / (h / 2);
        double n = std::min(w / 2, h / 2);
        // The distance to the ellipse's edge is approximated with the shorter half axis. Strength
        // climbs from 0 at 0.12 inch outside to full at 0.12 inch inside, and is half on the edge.
        c = std::clamp((0.12 + (1 - std::sqrt(e * e + g * g)) * n) / 0.24, 0.0, 1.0) * s;
      } else {
        double dx = std::min(l.x, w - l.x), dy = std::min(l.y, h - l.y);
        // The two ramps multiply, so a corner gets 0.5 × 0.5, a quarter of the full strength.
        c = std::clamp((dx + 0.12) / 0.24, 0.0, 1.0) * std::clamp((dy + 0.12) / 0.24, 0.0, 1.0) * s;
      }
      // This form also skips NaN, which a round block of zero width produces.
      if (!(c > 0)) continue;
      // Alpha stays as it is: the shadow only darkens colour already there.
      for (int ch = 0; ch < 3; ++ch) d[ch] = static_cast<uint8_t>(d[ch] * (1 - c));
    }
  }
}

void paintBlock(const picture::RGBA& canvas, const picture::Alpha& mask, picture::Rect clip, const album::Block& block,
                picture::Rect box) {
  double W = box.dx() < 2 ? 1 : box.dx(), H = box.dy() < 2 ? 1 : box.dy();
  for (int j = clip.y0; j < clip.y1; ++j) {
    const uint8_t* m = mask.row(j);
    uint8_t* d = canvas.at(clip.x0, j);
    // Measured at the pixel's centre: row 50 of a 100-row box gives 0.505.
    double v = (j - box.y0 + 0.5) / H;
    for (int k = clip.x0; k < clip.x1; ++k, d += 4) {
      uint8_t mv = m[k - clip.x0];
      if (mv == 0) continue;
      double a = mv / 255.0;
      album::RGB c = album::ColourAt(block, (k - box.x0 + 0.5) / W, v, hexRGB);
      double src[3] = {c.r, c.g, c.b};
      if (block.blend.empty()) {
        // Source-over in premultiplied form: the same mix on opaque paper, and the block's own
        // colour with its coverage as alpha on a transparent layer.
        for (int ch = 0; ch < 3; ++ch)
          d[ch] = static_cast<uint8_t>(std::clamp(std::round(src[ch] * a + d[ch] * (1 - a)), 0.0, 255.0));
        d[3] = static_cast<uint8_t>(std::clamp(std::round(255 * a + d[3] * (1 - a)), 0.0, 255.0));
        continue;
      }
      for (int ch = 0; ch < 3; ++ch) {
        double back = d[ch];
        double mixed = album::Mixed(block.blend, src[ch], back);
        // Coverage moves the pixel from the old value towards the mixed one: mask 128 between 128
        // and 255 gives 192.
        d[ch] = static_cast<uint8_t>(std::clamp(std::round(back + (mixed - back) * a), 0.0, 255.0));
      }
      d[3] = 255;
    }
  }
}

void drawBlocks(const picture::RGBA& canvas, const std::vector<album::Block>& blocks, int dpi, bool over, double bleed) {
  for (const album::Block& block : blocks) {
    if (block.over != over) continue;
    // The shadow comes before its own block, which covers it, but falls on blocks earlier in the
    // list.
    if (block.shadow > 0) drawBlockShadow(canvas, dpi, bleed, block);
    picture::Rect box = boxInPixels(dpi, album::Reach(block), bleed);
    picture::Rect clip = box.intersect(canvas.bounds);
    if (clip.empty()) continue;
    picture::Alpha mask(clip);
    double w = block.area.width, h = block.area.height;
    for (int j = clip.y0; j < clip.y1; ++j) {
      uint8_t* m = mask.row(j);
      double py = spreadAt(j, dpi, bleed);
      for (int k = clip.x0; k < clip.x1; ++k, ++m) {
        album::LocalPoint l = album::Local(block, spreadAt(k, dpi, bleed), py);
        // Pixels outside the shape keep the new mask's zero.
        if (!album::Inside(block, l.x, l.y)) continue;
        // The fade uses the block's own turned coordinates, unlike paintBlock's gradient, which
        // runs along the upright box.
        double shade = album::Shade(block, w > 0 ? l.x / w : 0, h > 0 ? l.y / h : 0);
        *m = static_cast<uint8_t>(std::clamp(shade, 0.0, 1.0) * 255);
      }
    }
    // These three need a colour worked out per pixel; a plain block can use one uniform colour.
    if (!block.to.empty() || !block.foil.empty() || !block.blend.empty()) {
      paintBlock(canvas, mask, clip, block, box);
    } else {
      picture::drawMask(canvas, clip, picture::Uniform{colourOf(block.colour, kWhite)}, {}, &mask, clip.min(),
                        picture::Op::over);
    }
    picture::RGBA grain = grainTile(block.texture, dpi, picture::Kernel::approxBilinear);
    if (!grain.empty()) blockGrain(canvas, mask, clip, box, grain);
  }
}

core::Status drawBackdrop(const picture::RGBA& canvas, int dpi, const Loader& load, bool keepColours, double bleed,
                          const album::Album& a, const album::Spread& s) {
  if (!s.backdrop) return {};
  const album::Backdrop& bd = *s.backdrop;
  // A photo number outside the album counts as no backdrop, not as an error.
  if (bd.photoId < 0 || static_cast<size_t>(bd.photoId) >= a.photos.size()) return {};
  picture::Rect r = boxInPixels(dpi, album::BackdropArea(a.spec, bd.page, bleed), bleed).intersect(canvas.bounds);
  if (r.empty()) return {};
  // The blur is the enlargement of a photo read at a fraction of the size: no blur filter runs.
  double q = std::max(1.0, album::BlurRadius(bd.blur, a.spec) * dpi / 2);
  int w = std::max(1, static_cast<int>(r.dx() / q)), h = std::max(1, static_cast<int>(r.dy() / q));
  album::PhotoBox pb;
  pb.photoId = bd.photoId;
  pb.focusX = bd.focusX;
  pb.focusY = bd.focusY;
  auto piece = photoPiece(picture::rect(w, h), load, keepColours, a.photos[static_cast<size_t>(bd.photoId)], pb);
  if (!piece) return core::fail(piece.error());
  // The fade weakens the piece once, the same as drawing it through a uniform mask.
  int alpha = static_cast<int>((1 - std::clamp(bd.fade, 0.0, 0.95)) * 255);
  scaleAlpha(*piece, alpha);
  // The scale comes from the rounded sizes, not from q, so the piece fills the area exactly: 401
  // pixels from 100 need 4.01, not 4.
  picture::Affine s2d{static_cast<double>(r.dx()) / w, 0, static_cast<double>(r.x0), 0,
                      static_cast<double>(r.dy()) / h, static_cast<double>(r.y0)};
  picture::transform(canvas, s2d, *piece, piece->bounds, picture::Op::over, picture::Kernel::approxBilinear);
  return {};
}

}  // namespace printfile

// Styled words: the letters become one coverage mask over a working rectangle; shadow, echoes
// and outline are drawn from copies of it, then the words' fill is laid through it.
#include <algorithm>
#include <cmath>

#include "album/geometry.h"
#include "picture/draw.h"
#include "printfile/canvas.h"
#include "printfile/texts.h"
#include "printfile/turns.h"

namespace printfile {
namespace {

using picture::Alpha;
using picture::Rect;
using picture::RGBA;

// A plain copy of an Alpha still writes to the same pixels, as flatLetters relies on, so an effect
// that changes its mask must start from this row-by-row duplicate.
Alpha copyOf(const Alpha& a) {
  Alpha out = Alpha::Uninitialised(a.bounds);
  for (int y = a.bounds.y0; y < a.bounds.y1; ++y) std::copy_n(a.row(y), a.width(), out.row(y));
  return out;
}

// Writes through the const reference into the caller's pixels. Products are cut down to whole
// numbers and held at 255, so a factor above 1 saturates instead of wrapping.
void scale(const Alpha& a, double factor) {
  for (int y = a.bounds.y0; y < a.bounds.y1; ++y) {
    uint8_t* row = a.row(y);
    for (int x = 0; x < a.width(); ++x) row[x] = static_cast<uint8_t>(std::clamp(row[x] * factor, 0.0, 255.0));
  }
}

// Three box passes in a row come close to a Gaussian falloff at the cost of simple averaging; the
// mask is changed in place.
void blurred(const Alpha& a, int radius) {
  for (int i = 0; i < 3; ++i) boxBlur(a, radius);
}

void through(const RGBA& canvas, const Alpha& mask, picture::Point by, picture::Colour16 colour) {
  picture::drawMask(canvas, mask.bounds.moved(by), picture::Uniform{colour}, {}, &mask, mask.bounds.min(),
                    picture::Op::over);
}

// Collapses every run of white space into one space and drops it at both ends.
std::string collapsed(std::string_view s) {
  std::string out;
  bool gap = false;
  for (char c : s) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
      // The space is held back until another letter arrives, so white space at the end is never
      // written, and white space before the first letter leaves the flag false.
      gap = !out.empty();
      continue;
    }
    if (gap) out += ' ';
    gap = false;
    out += c;
  }
  return out;
}

// The code points of UTF-8 text; a broken byte stands for itself.
std::vector<char32_t> codePoints(std::string_view s) {
  std::vector<char32_t> out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The top bits of the lead byte give the length. For E2 82 AC, n is 3 and v goes 2, 130, 8364,
    // which is U+20AC. A stray continuation byte matches no pattern and counts as one.
    int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    // A sequence cut off by the end of the text is read as single bytes, which keeps the loop
    // below inside the string.
    if (i + static_cast<size_t>(n) > s.size()) n = 1;
    char32_t v = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k < n; ++k) v = v << 6 | (static_cast<unsigned char>(s[i + static_cast<size_t>(k)]) & 0x3F);
    out.push_back(v);
    i += static_cast<size_t>(n);
  }
  return out;
}

bool blended(std::string_view mode) { return mode == "multiply" || mode == "difference" || mode == "soft-light"; }

}  // namespace

void flatLetters(const picture::Alpha& mask, picture::Rect text, const fonts::FontFace& face, int64_t tracking, bool bold,
                 double m, double stretch, const album::TextBox& t) {
  auto lines = wrapLines(face, t.text, text.dx(), tracking);
  double L = 1.2 * m;
  double c = (text.y0 + text.y1) / 2.0;
  bool stretched = stretch != 1;
  // Without stretching, target shares the mask's pixels, so the letters land there directly and
  // the early return below loses nothing.
  Alpha target = stretched ? Alpha(mask.bounds) : mask;
  double first = stretched ? c - static_cast<double>(lines.size()) * L * 0.5 + firstBaseline(face, L)
                           : text.y0 + firstBaseline(face, L);
  glyphSink sink = coverInto(target);
  // Pen positions are in 64ths of a pixel. Bold is a second strike moved right by m / 28 pixels:
  // at m = 56 the shift is 128, or two pixels.
  int64_t boldShift = bold ? static_cast<int64_t>(64 * m / 28) : 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    int y = static_cast<int>(first + static_cast<double>(i) * L + 0.5);
    int x = alignedX(t.align, text.x0, text.x1, lineWidth(face, lines[i], tracking));
    writeLine(face, sink, lines[i], int64_t{x} * 64, int64_t{y} * 64, tracking);
    if (boldShift) writeLine(face, sink, lines[i], int64_t{x} * 64 + boldShift, int64_t{y} * 64, tracking);
  }
  if (!stretched) return;
  const Rect b = mask.bounds;
  for (int j = b.y0; j < b.y1; ++j) {
    // Works backwards from each output row to its source row, measuring from pixel centres. With c
    // = 100 and stretch 2, row 109 reads from 104.25: three quarters of row 104 and one quarter of
    // row 105. Rows outside the mask count as empty.
    double r = (j + 0.5 - c) / stretch + c - 0.5;
    int k = static_cast<int>(std::floor(r));
    double f = r - k;
    const uint8_t* above = k >= b.y0 && k < b.y1 ? target.row(k) : nullptr;
    const uint8_t* below = k + 1 >= b.y0 && k + 1 < b.y1 ? target.row(k + 1) : nullptr;
    uint8_t* out = mask.row(j);
    for (int x = 0; x < b.dx(); ++x) {
      double v = (1 - f) * (above ? above[x] : 0) + f * (below ? below[x] : 0);
      out[x] = static_cast<uint8_t>(std::lround(v));
    }
  }
}

// Sets the words clockwise around a circle inside the box, starting at its leftmost point. White
// space is collapsed first, so line breaks become spaces; tracking, bold and stretch have no
// effect on these letters. Nothing is drawn when the text is blank or the box is too small for a
// positive radius.
void curvedLetters(const picture::Alpha& mask, std::string_view text, picture::Rect box, const fonts::FontFace& face,
                   double m) {
  std::vector<char32_t> chars = codePoints(collapsed(text));
  if (chars.empty()) return;
  double rho = std::min(box.dx(), box.dy()) / 2.0 - 0.78 * m;
  if (rho <= 0) return;
  double cx = (box.x0 + box.x1) / 2.0, cy = (box.y0 + box.y1) / 2.0;
  std::vector<double> adv;
  double sum = 0;
  for (char32_t ch : chars) {
    adv.push_back(face.advanceOf(face.glyphOf(ch)) / 64.0);
    sum += adv.back();
  }
  // The circumference left over is shared equally among the characters, closing the ring. With rho
  // = 100, advances of 400 and 20 characters, each gap is about 11.4 pixels. Text longer than the
  // circle gets no gap and runs on past its start.
  double gap = std::max((2 * M_PI * rho - sum) / static_cast<double>(chars.size()), 0.0);
  int B = static_cast<int>(2 * m);
  int side = 2 * B + 4;
  double centre = B + 2;
  // The turned letters are gathered as alpha on a picture of the mask's size, then joined in.
  RGBA letters(mask.bounds);
  RGBA scratch(picture::rect(side, side));
  glyphSink sink = paintOnto(scratch, kBlack);
  double s = 0;
  for (size_t i = 0; i < chars.size(); ++i) {
    double theta = (s + adv[i] / 2) / rho + M_PI;
    s += adv[i] + gap;
    if (chars[i] == U' ') continue;
    // The scratch square is reused, so the previous letter must be wiped or it would be stamped
    // again with this one.
    for (int y = 0; y < side; ++y) std::fill_n(scratch.row(y), side * 4, 0);
    // Puts the middle of the letter's advance on the square's centre, with the baseline through
    // it, so the turn below pivots there.
    int penX = B - static_cast<int>(adv[i] * 0.5 + 0.5) + 2;
    face.draw(face.glyphOf(chars[i]), int64_t{penX} * 64, int64_t{B + 2} * 64, sink);
    double phi = theta + M_PI / 2, co = std::cos(phi), si = std::sin(phi);
    double px = cx + rho * std::cos(theta), py = cy + rho * std::sin(theta);
    // Rotates by phi and carries the scratch centre exactly to (px, py). At the top of the circle
    // theta is 3π/2 and phi is a full turn, so the letter stands upright.
    picture::Affine turn{co, -si, px - co * centre + si * centre, si, co, py - si * centre - co * centre};
    picture::transform(letters, turn, scratch, scratch.bounds, picture::Op::over, picture::Kernel::approxBilinear);
  }
  Alpha drawn = alphaOf(letters, 1);
  for (int y = mask.bounds.y0; y < mask.bounds.y1; ++y) {
    uint8_t* dst = mask.row(y);
    const uint8_t* src = drawn.row(y);
    // Joins coverage as "over" does, so it cannot pass 255: 128 on 128 gives 192.
    for (int x = 0; x < mask.width(); ++x)
      dst[x] = static_cast<uint8_t>(src[x] + (dst[x] * (255 - src[x]) + 127) / 255);
  }
}

// Grows or shrinks the letters by taking the largest or smallest coverage among the mask and 16
// copies shifted around a circle. It reads from the untouched mask, so the steps don't build on
// each other; pixels beyond the bounds count as empty.
picture::Alpha spread(const picture::Alpha& mask, bool grow, double radius) {
  Alpha out = copyOf(mask);
  const Rect b = mask.bounds;
  for (int k = 0; k < 16; ++k) {
    double angle = k * 2 * M_PI / 16;
    int dx = static_cast<int>(std::round(std::cos(angle) * radius));
    int dy = static_cast<int>(std::round(std::sin(angle) * radius));
    for (int y = b.y0; y < b.y1; ++y) {
      uint8_t* row = out.row(y);
      int sy = y - dy;
      const uint8_t* src = sy >= b.y0 && sy < b.y1 ? mask.row(sy) : nullptr;
      for (int x = b.x0; x < b.x1; ++x) {
        int sx = x - dx;
        uint8_t v = src && sx >= b.x0 && sx < b.x1 ? src[sx - b.x0] : 0;
        uint8_t& d = row[x - b.x0];
        d = grow ? std::max(d, v) : std::min(d, v);
      }
    }
  }
  return out;
}

// Chooses what shows through the letters: a photo first, then foil, then the plain colour. An
// empty photo falls back to the colour even if a foil is set, and a failed one is passed on as an
// error.
core::Result<picture::Picture> wordsFill(picture::Rect box, picture::Rect work, const wordsSource& words,
                                         const album::TextBox& t) {
  picture::Colour16 colour = colourOf(t.colour, kBlack);
  if (t.photo && words) {
    auto photo = words(box, t);
    if (!photo) return core::fail(photo.error());
    if (!photo->empty()) {
      RGBA fill(work);
      // The photo starts at the box's corner and may not reach all of the working rectangle, so
      // letters outside it show the colour.
      printfile::fill(fill, work, colour);
      picture::draw(fill, Rect{box.x0, box.y0, box.x0 + photo->width(), box.y0 + photo->height()}, *photo,
                    photo->bounds.min(), picture::Op::replace);
      return picture::Picture(fill);
    }
    return picture::Picture(picture::Uniform{colour});
  }
  if (!t.foil.empty()) {
    RGBA fill = RGBA::Uninitialised(work);
    double W = box.dx() < 2 ? 1 : box.dx(), H = box.dy() < 2 ? 1 : box.dy();
    for (int y = work.y0; y < work.y1; ++y) {
      uint8_t* p = fill.row(y);
      for (int x = work.x0; x < work.x1; ++x, p += 4) {
        // Positions are fractions of the box, taken at pixel centres. The working rectangle is
        // larger, so they also fall below 0 and above 1: with W = 200, ten pixels left of the box
        // gives -0.0475.
        album::RGB c = album::FoilAt(t.foil, (x - box.x0 + 0.5) / W, (y - box.y0 + 0.5) / H);
        p[0] = static_cast<uint8_t>(std::clamp(std::lround(c.r), 0L, 255L));
        p[1] = static_cast<uint8_t>(std::clamp(std::lround(c.g), 0L, 255L));
        p[2] = static_cast<uint8_t>(std::clamp(std::lround(c.b), 0L, 255L));
        p[3] = 255;
      }
    }
    return picture::Picture(fill);
  }
  return picture::Picture(picture::Uniform{colour});
}

// Order matters here: shadow, echoes and outline go under the fill and need the solid letters, so
// they are drawn before hollowing rewrites the mask. If the fill then fails, those effects are
// already on the canvas.
core::Status drawStyledText(const picture::RGBA& canvas, picture::Rect box, picture::Rect text, double m,
                            const album::TextBox& t, const fonts::FontFace& face, int64_t tracking, bool bold,
                            const wordsSource& words) {
  // The margin must hold the farthest echo with its blur, or it would be cut at the mask's edge.
  // With m = 40 and one echo of blur 0.5 at (0, 1), the base is 60 and the echo raises it to 120.
  int g = static_cast<int>(m) + static_cast<int>(0.5 * m * static_cast<double>(t.echoes.size()));
  for (const auto& e : t.echoes)
    g = std::max(g, static_cast<int>((2 * e.blur + std::sqrt(e.x * e.x + e.y * e.y) + 1) * m));
  double S = t.stretch > 0 ? t.stretch : 1;
  double h = !t.curve.empty()
                 ? text.dy()
                 : static_cast<double>(wrapLines(face, t.text, text.dx(), tracking).size()) * m * 1.2;
  // Text taller than the box spills above and below, so half the excess is added to the margin on
  // each side.
  double overflow = std::max(h * S - box.dy(), 0.0);
  int grow = g + static_cast<int>(0.5 * overflow) + 1;
  Rect work{box.x0 - grow, box.y0 - grow, box.x1 + grow, box.y1 + grow};
  Alpha mask(work);
  if (!t.curve.empty())
    curvedLetters(mask, t.text, box, face, m);
  else
    flatLetters(mask, text, face, tracking, bold, m, S, t);

  if (t.shadow > 0) {
    Alpha shadow = copyOf(mask);
    scale(shadow, t.shadow);
    blurred(shadow, static_cast<int>(0.16 * m * 0.5 + 0.5));
    through(canvas, shadow, {0, static_cast<int>(0.06 * m + 0.5)}, kBlack);
  }
  for (const auto& e : t.echoes) {
    Alpha echo = copyOf(mask);
    blurred(echo, static_cast<int>(e.blur * m * 0.5 + 0.5));
    through(canvas, echo, {static_cast<int>(std::round(e.x * m)), static_cast<int>(std::round(e.y * m))},
            colourOf(e.colour, kWhite));
  }
  // The grown letters are laid down whole; the fill drawn later covers their middle and leaves the
  // rim. Hollow letters use the outline width for their stroke instead.
  if (t.outline > 0 && !t.hollow) through(canvas, spread(mask, true, t.outline * m), {}, colourOf(t.outlineColour, kWhite));
  if (t.hollow) {
    // At 0.5 the four axis shifts in spread still round to one pixel. A smaller radius would round
    // to none, making outer and inner equal and the letters vanish.
    double r = std::max(t.outline * m * 0.5, 0.5);
    Alpha outer = spread(mask, true, r), inner = spread(mask, false, r);
    for (int y = work.y0; y < work.y1; ++y) {
      uint8_t* dst = mask.row(y);
      const uint8_t* a = outer.row(y);
      const uint8_t* b = inner.row(y);
      for (int x = 0; x < work.dx(); ++x) dst[x] = a[x] > b[x] ? static_cast<uint8_t>(a[x] - b[x]) : 0;
    }
  }

  auto fill = wordsFill(box, work, words, t);
  if (!fill) return core::fail(fill.error());
  if (!blended(t.blend)) {
    picture::drawMask(canvas, work, *fill, work.min(), &mask, work.min(), picture::Op::over);
    return {};
  }
  // This path writes pixels directly, so it must clip to the canvas itself.
  Rect on = work.intersect(canvas.bounds);
  for (int y = on.y0; y < on.y1; ++y) {
    const uint8_t* cover = mask.at(on.x0, y);
    uint8_t* d = canvas.at(on.x0, y);
    for (int x = on.x0; x < on.x1; ++x, ++cover, d += 4) {
      if (*cover == 0) continue;
      double a = *cover / 255.0;
      picture::Colour16 s = picture::at16(*fill, x, y);
      uint32_t src[3] = {s.r, s.g, s.b};
      for (int k = 0; k < 3; ++k) {
        // Dividing by 257 brings 16-bit channels to 0–255. The blend is then weighted by coverage:
        // a canvas value of 200 mixed to 100 at coverage 128 ends at 150.
        double sv = src[k] / 257.0, dv = d[k];
        d[k] = static_cast<uint8_t>(std::clamp(std::lround(dv + (album::Mixed(t.blend, sv, dv) - dv) * a), 0L, 255L));
      }
      d[3] = 255;
    }
  }
  return {};
}

}  // namespace printfile

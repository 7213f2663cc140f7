/*
 * Turns text boxes into pixels. drawTexts takes the boxes in order and hands them to drawText,
 * which asks FitSize for a point size, paints the fill block, wraps the words and sends their
 * glyphs through a sink that decides where the coverage lands: a colour picture or a mask. Boxes
 * with special styling leave for drawStyledText once the block is down. Measuring and drawing
 * shape the words the same way, so the wrapping found while fitting is the one that gets drawn.
 * Fitted sizes are kept in one map for the whole process, guarded by a mutex.
 */
#include "printfile/texts.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "picture/draw.h"
#include "printfile/canvas.h"
#include "printfile/photo_cuts.h"
#include "printfile/turns.h"

namespace printfile {
namespace {

using picture::Alpha;
using picture::Rect;
using picture::RGBA;

// Only ASCII blanks separate words. A UTF-8 no-break space matches none of these bytes, so the
// words around it stay together.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f' || c == '\n'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

// Whole pixels, rounded to nearest, of a width in 1/64 pixel.
int pixelsOf(int64_t w) { return static_cast<int>(std::floor((static_cast<double>(w) + 32) / 64)); }

// One paragraph's words joined by single spaces, shaped once; each word's glyphs.
struct paragraph {
  std::string joined;
  std::vector<std::pair<size_t, size_t>> bytes;   // each word in `joined`
  std::vector<std::pair<size_t, size_t>> glyphs;  // each word's glyphs in `run`
  std::vector<fonts::Glyph> run;

  // Words a..b-1 as one line: its width with tracking, 1/64 pixel.
  int64_t width(size_t a, size_t b, int64_t t) const {
    // The range runs from the first glyph of word a to the last of word b-1, so the spaces between
    // count too; it needs a < b. Tracking follows each glyph, the last one included: two words of
    // three glyphs make seven with their space, hence 7 × t.
    size_t g0 = glyphs[a].first, g1 = glyphs[b - 1].second;
    return fonts::FontFace::width(run, g0, g1) + t * static_cast<int64_t>(g1 - g0);
  }
  std::string line(size_t a, size_t b) const { return joined.substr(bytes[a].first, bytes[b - 1].second - bytes[a].first); }
};

// Splits at '\n' first, then at blanks. Empty text still gives one paragraph without words, and a
// trailing newline gives one more, which wrapShaped turns into empty lines.
std::vector<paragraph> shapeText(const fonts::FontFace& face, std::string_view text) {
  std::vector<paragraph> out;
  size_t start = 0;
  while (true) {
    size_t end = text.find('\n', start);
    std::string_view para = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    paragraph p;
    size_t i = 0;
    while (i < para.size()) {
      while (i < para.size() && isSpace(para[i])) ++i;
      size_t w = i;
      while (i < para.size() && !isSpace(para[i])) ++i;
      // Nothing was read when the paragraph ended in blanks; without this test a trailing space
      // would add an empty word.
      if (i > w) {
        if (!p.joined.empty()) p.joined += ' ';
        // Taken before the word is appended, so the size of `joined` is the word's start: "a  bc"
        // is joined as "a bc" with the ranges (0,1) and (2,4).
        p.bytes.emplace_back(p.joined.size(), p.joined.size() + (i - w));
        p.joined += para.substr(w, i - w);
      }
    }
    p.run = face.shape(p.joined);
    // Clusters are compared with byte offsets in `joined`. One forward pass serves all words,
    // which needs clusters that do not fall along the run; the first inner loop steps over the
    // glyph of the joining space.
    size_t g = 0;
    for (const auto& [b, e] : p.bytes) {
      while (g < p.run.size() && p.run[g].cluster < b) ++g;
      size_t first = g;
      while (g < p.run.size() && p.run[g].cluster < e) ++g;
      p.glyphs.emplace_back(first, g);
    }
    out.push_back(std::move(p));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return out;
}

// Greedy wrapping: a line takes words until the next one would make it too wide. The first word of
// a line is not tested, so a word wider than maxWidth stands alone and whole.
std::vector<std::string> wrapShaped(const std::vector<paragraph>& paras, int maxWidth, int64_t t) {
  std::vector<std::string> lines;
  for (const auto& p : paras) {
    if (p.bytes.empty()) {
      lines.emplace_back();
      continue;
    }
    size_t first = 0;
    for (size_t k = 1; k < p.bytes.size(); ++k) {
      // The rounded width is compared, as lineWidth reports it: with maxWidth 100 a line of 100.4
      // pixels stays, one of 100.5 breaks.
      if (pixelsOf(p.width(first, k + 1, t)) > maxWidth) {
        lines.push_back(p.line(first, k));
        first = k;
      }
    }
    lines.push_back(p.line(first, p.bytes.size()));
  }
  return lines;
}

// Each word is measured with the tracking after its last letter. Text without words gives 0.
double widestShaped(const std::vector<paragraph>& paras, int64_t t) {
  double widest = 0;
  for (const auto& p : paras)
    for (size_t k = 0; k < p.bytes.size(); ++k) widest = std::max(widest, static_cast<double>(p.width(k, k + 1, t)) / 64);
  return widest;
}

// Spacing is a share of the size m. Spacing 0.05 at 50 pixels is 2.5 pixels, or 160 units;
// fractions of a unit are cut towards zero.
int64_t trackingOf(double spacing, double m) { return static_cast<int64_t>(spacing * m * 64); }

bool hugsWords(const album::TextBox& t) { return !t.fill.empty() && t.fillFit == "words"; }

// ---- fitted sizes, kept by what they depend on ----

struct fitKey {
  std::string text, font;
  bool bold, italic, hug;
  double size, spacing, width, height;
  uint64_t generation;
  // The member-wise order is what std::map sorts by. Whatever measureFit reads must be a member
  // here, or boxes that differ only in that would share a size.
  auto operator<=>(const fitKey&) const = default;
};
std::mutex fitMu;
// Hold fitMu for as long as the returned map is in use.
std::map<fitKey, double>& fits() {
  static std::map<fitKey, double> m;
  return m;
}
constexpr size_t kFitsKept = 20000;

// Tries the set size, then 0.95 of it and so on, and takes the first that fits. As 0.95 to the
// 21st power is about 0.341 and to the 22nd about 0.324, at most 22 sizes are measured before the
// third is returned unmeasured.
double measureFit(const album::TextBox& t) {
  fonts::FacePtr face;
  for (double s = t.size; s > t.size / 3; s *= 0.95) {
    double px = s / 72 * 300;
    if (!face) {
      auto styled = fonts::StyledFace(t.font, t.bold, t.italic, px);
      // Without a face nothing can be measured; drawText does its own look-up and reports the
      // error.
      if (!styled) return t.size;
      face = std::move(styled->face);
    } else {
      // The same font as the first trial, only smaller: no second look-up.
      face = face->at(px);
    }
    double a = t.area.width * 300;
    // Matches the padding of 0.4 × m that drawText leaves on both sides of words in a hugging
    // block. Change the two together.
    if (hugsWords(t)) a -= 0.8 * px;
    int64_t tr = trackingOf(t.spacing, px);
    auto paras = shapeText(*face, t.text);
    size_t lines = wrapShaped(paras, static_cast<int>(a), tr).size();
    double widest = widestShaped(paras, tr);
    // Wrapping does not split words, so the widest one is tested by itself. A single line passes
    // whatever its height; more lines may overrun the box by 15 percent. For a box one inch high
    // that is 345 pixels: at 24 points (100 pixels) two lines need 240 and fit, three need 360 and
    // do not.
    if (widest <= a && (lines == 1 || 1.15 * t.area.height * 300 >= static_cast<double>(lines) * px * 1.2)) return s;
  }
  return t.size / 3;
}

// ---- drawing glyphs ----

struct colour8 {
  uint32_t r, g, b, a;
};
colour8 eightBit(picture::Colour16 c) { return {c.r >> 8, c.g >> 8, c.b >> 8, c.a >> 8}; }

inline uint8_t div255(uint32_t v) { return static_cast<uint8_t>((v + 127) / 255); }

// `pens` must hold one entry for each line. A boldShift other than 0 writes the line a second time
// further right, which thickens the stems.
void outlineTo(const fonts::FontFace& face, const glyphSink& sink, const std::vector<std::string>& lines,
               const std::vector<std::pair<int64_t, int64_t>>& pens, int64_t dx, int64_t dy, int64_t tracking,
               int64_t boldShift) {
  for (size_t i = 0; i < lines.size(); ++i) {
    writeLine(face, sink, lines[i], pens[i].first + dx, pens[i].second + dy, tracking);
    if (boldShift != 0) writeLine(face, sink, lines[i], pens[i].first + dx + boldShift, pens[i].second + dy, tracking);
  }
}

}  // namespace

int alignedX(std::string_view align, int left, int right, int lw) {
  if (align == "right") return right - lw;
  if (align == "center") {
    // A line of 107 pixels in a box of 100 has -7 to spare and starts 4 pixels left of the box;
    // plain division would give 3.
    int spare = right - left - lw;
    // Whole division that rounds down, also for a line wider than the box.
    return left + (spare >= 0 ? spare / 2 : -((-spare + 1) / 2));
  }
  return left;
}

std::vector<std::string> wrapLines(const fonts::FontFace& face, std::string_view text, int maxWidth, int64_t tracking) {
  return wrapShaped(shapeText(face, text), maxWidth, tracking);
}

double widestWord(const fonts::FontFace& face, std::string_view text, int64_t tracking) {
  return widestShaped(shapeText(face, text), tracking);
}

int lineWidth(const fonts::FontFace& face, std::string_view line, int64_t tracking) {
  auto run = face.shape(line);
  return pixelsOf(fonts::FontFace::width(run, 0, run.size()) + tracking * static_cast<int64_t>(run.size()));
}

// Half of what the line height leaves over goes above the letters: ascent 80 and descent 30 in a
// line of 120 leave 10, so the baseline is at 85. A face taller than the line moves it up instead.
double firstBaseline(const fonts::FontFace& face, double lineHeight) {
  double a = face.ascent(), d = face.descent();
  return a + (lineHeight - (a + d)) * 0.5;
}

double FitSize(const album::TextBox& t) {
  // Blank text, a size or area that is not positive, and curved text keep the set size unmeasured.
  if (trim(t.text).empty() || t.size <= 0 || t.area.width <= 0 || t.area.height <= 0 || !t.curve.empty()) return t.size;
  // The font generation is read before measuring, so if the fonts change meanwhile the result is
  // filed under the old generation and later calls do not find it.
  fitKey key{t.text,  t.font,    t.bold,         t.italic,        hugsWords(t),
             t.size,  t.spacing, t.area.width,   t.area.height,   fonts::generation()};
  {
    std::lock_guard lock(fitMu);
    auto& m = fits();
    if (auto it = m.find(key); it != m.end()) return it->second;
  }
  // Measured without the lock, so that other threads can look up sizes meanwhile. Two threads may
  // measure the same key; emplace keeps the first result.
  double s = measureFit(t);
  std::lock_guard lock(fitMu);
  auto& m = fits();
  // A full map is emptied whole, which costs new measurements but needs no record of use.
  if (m.size() >= kFitsKept) m.clear();
  m.emplace(std::move(key), s);
  return s;
}

void forgetFittedSizes() {
  std::lock_guard lock(fitMu);
  fits().clear();
}

glyphSink paintOnto(const picture::RGBA& target, picture::Colour16 colour) {
  colour8 c = eightBit(colour);
  return [target, c](const fonts::Coverage& cov) {
    // Clipping here lets glyphs reach past the picture. The source index is still counted from
    // cov.left and cov.top, as r may start further in.
    Rect r = Rect{cov.left, cov.top, cov.left + cov.width, cov.top + cov.height}.intersect(target.bounds);
    for (int y = r.y0; y < r.y1; ++y) {
      const uint8_t* src = cov.pixels + static_cast<ptrdiff_t>(y - cov.top) * cov.pitch;
      uint8_t* dst = target.at(r.x0, y);
      for (int x = r.x0; x < r.x1; ++x, dst += 4) {
        uint32_t k = src[x - cov.left];
        if (k == 0) continue;
        // The colour channels below are not multiplied by c.a, so they must already be
        // premultiplied. Opaque black at coverage 128 over white keeps 32385 of 65025 and leaves
        // 127. The added 32512 rounds to nearest, and the largest sum, about 16.6 million, fits 32
        // bits.
        uint32_t sa = c.a * k;  // on the 255 × 255 scale
        uint32_t keep = 255 * 255 - sa;
        dst[0] = static_cast<uint8_t>((c.r * k * 255 + dst[0] * keep + 32512) / 65025);
        dst[1] = static_cast<uint8_t>((c.g * k * 255 + dst[1] * keep + 32512) / 65025);
        dst[2] = static_cast<uint8_t>((c.b * k * 255 + dst[2] * keep + 32512) / 65025);
        dst[3] = static_cast<uint8_t>((sa * 255 + dst[3] * keep + 32512) / 65025);
      }
    }
  };
}

glyphSink coverInto(const picture::Alpha& mask) {
  return [mask](const fonts::Coverage& cov) {
    Rect r = Rect{cov.left, cov.top, cov.left + cov.width, cov.top + cov.height}.intersect(mask.bounds);
    for (int y = r.y0; y < r.y1; ++y) {
      const uint8_t* src = cov.pixels + static_cast<ptrdiff_t>(y - cov.top) * cov.pitch;
      uint8_t* dst = mask.at(r.x0, y);
      for (int x = r.x0; x < r.x1; ++x, ++dst) {
        // New coverage takes its share of what is still open, so overlapping letters join without
        // passing 255: 128 over 128 gives 128 + 64 = 192.
        uint32_t k = src[x - cov.left];
        *dst = static_cast<uint8_t>(k + div255(*dst * (255 - k)));
      }
    }
  };
}

void writeLine(const fonts::FontFace& face, const glyphSink& sink, std::string_view line, int64_t x, int64_t y,
               int64_t tracking) {
  // The shaped advances carry the kerning towards the next letter, so the pen moves as it would
  // by kerning before each letter and its advance after it; tracking follows every letter.
  int64_t pen = x;
  for (const auto& g : face.shape(line)) {
    // dx and dy move only this glyph, not the pen. dy counts upwards while rows count downwards,
    // hence the minus.
    face.draw(g.id, pen + g.dx, y - g.dy, sink);
    pen += g.advance + tracking;
  }
}

void drawWordsShadow(const picture::RGBA& canvas, picture::Rect box, const std::function<void(const glyphSink&)>& draw,
                     double m, double strength) {
  int r = static_cast<int>(0.16 * m * 0.5 + 0.5);
  // The margin keeps letters that reach out of the box and gives the blur room; paintOnto would
  // cut them at the edge of the scratch picture. At m = 100 the blur radius is 8, the margin 100
  // and the drop further down 6 pixels.
  int g = std::max(static_cast<int>(m), 3 * r + 1);
  RGBA scratch(Rect{box.x0 - g, box.y0 - g, box.x1 + g, box.y1 + g});
  if (scratch.empty()) return;
  draw(paintOnto(scratch, kBlack));
  // Strengths below 1 make a lighter shadow: the product's whole part is kept, not the strength's.
  Alpha mask = alphaOf(scratch, strength);
  // Three box blurs in a row come close to a Gaussian one.
  for (int i = 0; i < 3; ++i) boxBlur(mask, r);
  int down = static_cast<int>(0.06 * m + 0.5);
  picture::drawMask(canvas, mask.bounds.moved({0, down}), picture::Uniform{kBlack}, {}, &mask, mask.bounds.min(),
                    picture::Op::over);
}

void drawBlockBehind(const picture::RGBA& canvas, picture::Rect r, double m, const album::TextBox& t) {
  if (r.empty()) return;
  double w = r.dx(), h = r.dy();
  double radius = t.fillShape == "pill" ? std::min(w, h) / 2 : t.fillShape == "rounded" ? 0.3 * m : 0;
  // More than half the shorter side would make opposite corner arcs overlap.
  radius = std::min(radius, std::min(w, h) / 2);
  double opacity = 255 * (1 - t.fillClear);
  // May start uninitialised because the loops write each pixel of r.
  Alpha mask = Alpha::Uninitialised(r);
  for (int y = r.y0; y < r.y1; ++y) {
    uint8_t* row = mask.row(y);
    double cy = y + 0.5;
    // How far the pixel's centre lies outside the rows between the corner arcs, 0 within them.
    // Only where both dy and dx are above 0 is the pixel in a corner.
    double dy = std::max({r.y0 + radius - cy, cy - (r.y1 - radius), 0.0});
    for (int x = r.x0; x < r.x1; ++x) {
      double cx = x + 0.5;
      double dx = std::max({r.x0 + radius - cx, cx - (r.x1 - radius), 0.0});
      double c = 1;
      // The edge fades over one pixel: with radius 10 a centre 9.5 away is full, 10 is half and
      // 10.5 is clear.
      if (dx > 0 && dy > 0) c = std::clamp(radius - std::sqrt(dx * dx + dy * dy) + 0.5, 0.0, 1.0);
      row[x - r.x0] = static_cast<uint8_t>(std::clamp(c * opacity, 0.0, 255.0));
    }
  }
  picture::drawMask(canvas, r, picture::Uniform{colourOf(t.fill, kWhite)}, {}, &mask, r.min(), picture::Op::over);
}

core::Status drawText(const picture::RGBA& canvas, int x0, int y0, int x1, int y1, int dpi, const wordsSource& words,
                      const album::TextBox& t) {
  // FitSize does not know dpi, so a box gets the same point size at any resolution.
  double m = FitSize(t) / 72 * dpi;
  const Rect box{x0, y0, x1, y1};
  // This block covers the whole box and shows even without words; a block that hugs its words
  // needs some and is drawn further down.
  if (!t.fill.empty() && t.fillFit != "words") drawBlockBehind(canvas, box, m, t);
  if (trim(t.text).empty()) return {};
  auto styledFace = fonts::StyledFace(t.font, t.bold, t.italic, m);
  if (!styledFace) return core::fail(styledFace.error());
  const fonts::FontFace& face = *styledFace->face;
  // Bold is imitated only when the font has no face of its own for the style.
  bool bold = t.bold && !styledFace->styled;
  double L = 1.2 * m;
  int64_t tr = trackingOf(t.spacing, m);

  Rect text = box;
  if (hugsWords(t)) {
    int w = box.dx();
    int p = static_cast<int>(0.4 * m + 0.5), q = static_cast<int>(0.12 * m + 0.5);
    auto lines = wrapLines(face, t.text, w - 2 * p, tr);
    // Only a single line narrows the block; several lines keep the box's full width.
    int v = lines.size() == 1 ? std::min(2 * p + lineWidth(face, lines[0], tr), w) : w;
    int left = t.align == "right" ? x1 - v : t.align == "center" ? x0 + (w - v) / 2 : x0;
    // At m = 50 the padding is 20 at the sides and 6 above and below, so two lines of 60 make a
    // block 132 high.
    Rect block{left, y0, left + v, y0 + static_cast<int>(static_cast<double>(lines.size()) * L + 0.5) + 2 * q};
    drawBlockBehind(canvas, block, m, t);
    text = Rect{block.x0 + p, block.y0 + q, block.x1 - p, block.y1 - q};
    // In a box narrower than its padding the edges cross; swapping them keeps the rectangle
    // ordered.
    if (text.x0 > text.x1) std::swap(text.x0, text.x1);
    if (text.y0 > text.y1) std::swap(text.y0, text.y1);
  }

  // A stretch of 0 or less counts as 1. The shadow, outline and letters below are for plain text
  // only.
  if (t.photo || !t.foil.empty() || !t.curve.empty() || !t.blend.empty() || t.hollow || !t.echoes.empty() ||
      (t.stretch > 0 ? t.stretch : 1) != 1)
    return drawStyledText(canvas, box, text, m, t, face, tr, bold, words);

  auto lines = wrapLines(face, t.text, text.dx(), tr);
  std::vector<std::pair<int64_t, int64_t>> pens;
  double base = firstBaseline(face, L);
  for (size_t i = 0; i < lines.size(); ++i) {
    // Each baseline is rounded from the exact position, so rounding errors do not add up down the
    // lines.
    int y = static_cast<int>(text.y0 + base + static_cast<double>(i) * L + 0.5);
    int x = alignedX(t.align, text.x0, text.x1, lineWidth(face, lines[i], tr));
    pens.emplace_back(int64_t{x} * 64, int64_t{y} * 64);
  }
  int64_t boldShift = bold ? static_cast<int64_t>(64 * m / 28) : 0;
  auto drawAt = [&](const glyphSink& sink, int64_t dx, int64_t dy) {
    outlineTo(face, sink, lines, pens, dx, dy, tr, boldShift);
  };
  // Shadow, outline and letters go down in this order, each over the one before.
  if (t.shadow > 0) drawWordsShadow(canvas, box, [&](const glyphSink& sink) { drawAt(sink, 0, 0); }, m, t.shadow);
  if (t.outline > 0) {
    glyphSink ring = paintOnto(canvas, colourOf(t.outlineColour, kWhite));
    // Sixteen copies, 22.5 degrees apart, on a circle of radius outline × m form the ring; the
    // letters then cover its inside.
    for (int k = 0; k < 16; ++k) {
      double angle = k * 2 * M_PI / 16;
      drawAt(ring, static_cast<int64_t>(std::cos(angle) * t.outline * m * 64),
             static_cast<int64_t>(std::sin(angle) * t.outline * m * 64));
    }
  }
  drawAt(paintOnto(canvas, colourOf(t.colour, kBlack)), 0, 0);
  return {};
}

// Stops at the first box that fails; the boxes before it stay drawn.
core::Status drawTexts(const picture::RGBA& canvas, const std::vector<album::TextBox>& boxes, int dpi,
                       const wordsSource& words, double bleed) {
  for (const auto& t : boxes) {
    Rect r = boxInPixels(dpi, t.area, bleed);
    if (t.rotate == 0) {
      if (auto st = drawText(canvas, r.x0, r.y0, r.x1, r.y1, dpi, words, t); !st) return st;
      continue;
    }
    int w = r.dx(), h = r.dy();
    if (w <= 0 || h <= 0) continue;
    // A margin of the box's height on every side leaves room for letters, shadows and outlines
    // that reach out of the box.
    RGBA scratch(picture::rect(w + 2 * h, 3 * h));
    // A box of 200 × 100 gets a scratch picture of 400 × 300 and lies at (100, 100) in it. Equal
    // margins give both the same centre to turn about.
    if (auto st = drawText(scratch, h, h, h + w, 2 * h, dpi, words, t); !st) return st;
    picture::transform(canvas, turnAbout(scratch.bounds, r, t.rotate), scratch, scratch.bounds, picture::Op::over,
                       picture::Kernel::catmullRom);
  }
  return {};
}

void labelPhoto(const picture::RGBA& canvas, const std::string& name, picture::Rect r, int dpi) {
  double s = dpi * 0.125;
  auto face = fonts::Face("Segoe UI Light", s);
  // Without the font the photo simply gets no label.
  if (!face) return;
  int e = static_cast<int>(s / 3);
  int width = lineWidth(**face, name, 0);
  Rect label = Rect{r.x0, r.y1 - static_cast<int>(1.4 * s) - e, r.x0 + width + 2 * e, r.y1}.intersect(r);
  if (label.empty()) return;
  fill(canvas, label, kWhite);
  // Painting onto the label's part of the canvas cuts a name too long for the photo at the label's
  // edge. Coordinates stay those of the canvas.
  writeLine(**face, paintOnto(canvas.sub(label), kBlack), name, int64_t{label.x0 + e} * 64,
            int64_t{label.y1 - e - static_cast<int>(0.2 * s)} * 64, 0);
}

// The album is held by reference and must outlive the returned function; the two options are
// copied.
wordsSource wordsPhotos(const album::Album& a, const Options& o) {
  return [&a, load = o.Load, keep = o.KeepColours](picture::Rect box,
                                                  const album::TextBox& t) -> core::Result<picture::RGBA> {
    // photoId is an index into the album's photos. One out of range counts as no photo rather than
    // an error.
    if (!t.photo || t.photo->photoId < 0 || t.photo->photoId >= static_cast<int64_t>(a.photos.size()))
      return picture::RGBA();
    album::PhotoBox pb;
    pb.photoId = t.photo->photoId;
    pb.area = t.area;
    pb.focusX = t.photo->focusX;
    pb.focusY = t.photo->focusY;
    return photoPiece(box, load, keep, a.photos[static_cast<size_t>(pb.photoId)], pb);
  };
}

}  // namespace printfile

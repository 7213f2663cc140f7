/*
 * Numbers the photos of an album and paints the marks of a proof. photoNumbers counts through the
 * boxes in the sequence readingOrder gives; numberBadge and spreadMark each choose a place and
 * leave the drawing to writeTag, while overlayTitle fits its word to the canvas itself. The canvas
 * comes as a const reference, yet its pixels are painted on. When a font cannot be had, the mark
 * is left out without an error.
 */
#include "printfile/marks.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "fonts/fonts.h"
#include "picture/draw.h"
#include "printfile/canvas.h"
#include "printfile/texts.h"

namespace printfile {

std::vector<album::PhotoBox> readingOrder(const std::vector<album::PhotoBox>& boxes, double pageWidth) {
  std::vector<album::PhotoBox> out = boxes;
  std::stable_sort(out.begin(), out.end(), [pageWidth](const album::PhotoBox& a, const album::PhotoBox& b) {
    // The left edge decides the page: with pages 12 wide, a box starting at 11 is on the left page
    // even if it crosses the fold.
    bool ar = a.area.x >= pageWidth, br = b.area.x >= pageWidth;
    if (ar != br) return !ar;
    if (std::abs(a.area.y - b.area.y) > 0.25) return a.area.y < b.area.y;
    return a.area.x < b.area.x;
  });
  return out;
}

std::map<int64_t, int> photoNumbers(const album::Album& a) {
  std::map<int64_t, int> numbers;
  // A known id is left alone and does not grow the map, so the numbers have no gaps: ids 4, 7, 4,
  // 9 get 1, 2, 1 and 3.
  for (const album::Spread& s : a.spreads)
    for (const album::PhotoBox& box : readingOrder(s.boxes, a.spec.pageWidth))
      numbers.try_emplace(box.photoId, static_cast<int>(numbers.size()) + 1);
  return numbers;
}

namespace {

// Tags are sized by the canvas, bleed included, so that they read alike at every resolution.
double tagSize(const picture::RGBA& canvas) { return canvas.height() / 26.0; }

size_t characters(std::string_view s) {
  // Counts the bytes that do not continue a UTF-8 character, so a two-byte "é" counts once.
  return static_cast<size_t>(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

}  // namespace

void writeTag(const picture::RGBA& canvas, const std::string& text, picture::Point at, double s) {
  auto face = fonts::Face("Bahnschrift", s);
  if (!face) return;
  // The inset around the text: for s = 20 it is 8, and the plate is 8 + 26 = 34 tall.
  const int d = static_cast<int>(s / 2.5);
  const int width = lineWidth(**face, text, 0);
  picture::Rect plate =
      picture::Rect{at.x, at.y, at.x + width + 2 * d, at.y + d + static_cast<int>(1.3 * s)}.intersect(canvas.bounds);
  if (plate.empty()) return;
  // Premultiplied, with × 257 widening 8 bits to 16. Over white, alpha 220 lets 35 of 255 through,
  // so 13 becomes 48.
  picture::draw(canvas, plate, picture::Uniform{{13 * 257, 14 * 257, 18 * 257, 220 * 257}}, {}, picture::Op::over);
  // Text positions are in 64ths of a pixel and start from the plate as clipped.
  writeLine(**face, paintOnto(canvas, kWhite), text, int64_t{plate.x0 + d} * 64,
            int64_t{plate.y1 - d - static_cast<int>(0.15 * s)} * 64, 0);
}

void numberBadge(const picture::RGBA& canvas, int number, picture::Rect r, int) {
  writeTag(canvas, std::to_string(number), r.min(), tagSize(canvas));
}

void spreadMark(const picture::RGBA& canvas, const std::string& name, int) {
  if (name.empty()) return;
  const double s = tagSize(canvas);
  // The width is guessed from the letters, not measured: a long name runs off the edge, clipped.
  int x = canvas.bounds.x1 - static_cast<int>(0.62 * static_cast<double>(characters(name)) * s) - static_cast<int>(s);
  // The plate is about 1.7 × s tall, so 1.9 × s leaves a small gap: 38 − 34 = 4 pixels for s = 20.
  int y = canvas.bounds.y1 - static_cast<int>(1.9 * s);
  writeTag(canvas, name, {x, y}, s);
}

void overlayTitle(const picture::RGBA& canvas, bool overlay, int) {
  if (!overlay || canvas.empty()) return;
  constexpr std::string_view word = "tessavine";
  auto at100 = fonts::Own("Outfit-SemiBold.ttf", 100);
  if (!at100) return;
  const int w100 = lineWidth(**at100, word, 0);
  if (w100 <= 0) return;
  const int W = canvas.width(), H = canvas.height();
  // Width grows in step with size, so this size makes the word 88 % of the canvas wide, unless 45
  // % of the height is less. With W = 1000, H = 400 and w100 = 400 the width allows 220 and the
  // height caps it at 180.
  const double S = std::min(88.0 * W / w100, 0.45 * H);
  auto face = fonts::Own("Outfit-SemiBold.ttf", S);
  if (!face) return;
  const int w = lineWidth(**face, word, 0);
  const int y = canvas.bounds.y0 + H / 2 + static_cast<int>(0.33 * S);
  const int x = canvas.bounds.x0 + (W - w) / 2;
  const int o = std::max(1, static_cast<int>(S / 235));
  auto rim = paintOnto(canvas, picture::fromNRGBA(0, 0, 0, 9));
  // Four faint dark copies, each shifted by o, go down before the white word; drawn after it, they
  // would darken the letters.
  for (picture::Point step : {picture::Point{-o, 0}, picture::Point{o, 0}, picture::Point{0, -o}, picture::Point{0, o}})
    writeLine(**face, rim, word, int64_t{x + step.x} * 64, int64_t{y + step.y} * 64, 0);
  writeLine(**face, paintOnto(canvas, picture::fromNRGBA(255, 255, 255, 42)), word, int64_t{x} * 64, int64_t{y} * 64, 0);
}

}  // namespace printfile

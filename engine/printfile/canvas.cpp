/*
 * Turns page inches into canvas pixels, paints solid rectangles and recycles spread canvases
 * through one mutex-guarded pool. blankSpread takes a canvas out and repaints all of it;
 * returnCanvas puts it back. The pool keeps canvases only while a CanvasSpares lives, so a caller
 * who wants reuse must hold one across both calls.
 */
#include "printfile/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <mutex>
#include <vector>

#include "memory/memory.h"

namespace printfile {

namespace {

int roundi(double v) { return static_cast<int>(std::round(v)); }

// Gives -1 for a character that is no digit, which colourOf takes as a reason to fall back.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

struct pool {
  std::mutex mu;
  std::vector<picture::RGBA> free;  // guarded by mu
  int keepers = 0;                  // guarded by mu
};
// Never destroyed: a canvas given back while the process ends must find the pool still there.
pool& canvases() {
  static pool* p = new pool;
  return *p;
}

// Takes every pooled canvas out, to be freed by the caller outside the lock.
std::vector<picture::RGBA> emptied(pool& p) {
  std::vector<picture::RGBA> out;
  std::lock_guard lock(p.mu);
  out.swap(p.free);
  return out;
}

}  // namespace

picture::Colour16 colourOf(std::string_view text, picture::Colour16 fallback) {
  if (text.size() != 7 || text[0] != '#') return fallback;
  uint32_t v[3];
  for (int i = 0; i < 3; ++i) {
    int hi = hexDigit(text[1 + 2 * i]), lo = hexDigit(text[2 + 2 * i]);
    if (hi < 0 || lo < 0) return fallback;
    v[i] = static_cast<uint32_t>(hi * 16 + lo);
  }
  return picture::fromNRGBA(static_cast<uint8_t>(v[0]), static_cast<uint8_t>(v[1]), static_cast<uint8_t>(v[2]), 255);
}

// The edges are rounded, not the width: at 300 dpi with b = 0.125, x = 1 and width = 2 give
// columns 338 and 938. Areas that meet at an edge therefore meet in pixels too.
picture::Rect boxInPixels(int dpi, const album::Area& a, double b) {
  int x0 = roundi((a.x + b) * dpi), y0 = roundi((a.y + b) * dpi);
  int x1 = roundi((a.x + a.width + b) * dpi), y1 = roundi((a.y + a.height + b) * dpi);
  return {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
}

int foldColumn(const album::Spec& spec, double b, int dpi) { return roundi((spec.pageWidth + b) * dpi); }

// Clipping comes first because at() and the copies below need a rectangle inside the canvas. The
// 16-bit colour keeps its high byte, so 65535 becomes 255.
void fill(const picture::RGBA& canvas, picture::Rect r, picture::Colour16 c) {
  r = r.intersect(canvas.bounds);
  if (r.empty()) return;
  const uint8_t px[4] = {static_cast<uint8_t>(c.r >> 8), static_cast<uint8_t>(c.g >> 8), static_cast<uint8_t>(c.b >> 8),
                         static_cast<uint8_t>(c.a >> 8)};
  size_t n = static_cast<size_t>(r.dx()) * 4;
  uint8_t* first = canvas.at(r.x0, r.y0);
  for (int i = 0; i < r.dx(); ++i) std::memcpy(first + 4 * i, px, 4);
  // The finished first row is the pattern for the rows below it.
  for (int y = r.y0 + 1; y < r.y1; ++y) std::memcpy(canvas.at(r.x0, y), first, n);
}

picture::Rect spreadPixels(const album::Spec& spec, double b, int dpi) {
  return picture::rect(roundi((2 * spec.pageWidth + 2 * b) * dpi), roundi((spec.pageHeight + 2 * b) * dpi));
}

picture::RGBA blankSpread(const album::Spec& spec, double b, int dpi, picture::Colour16 paper) {
  picture::Rect want = spreadPixels(spec, b, dpi);
  picture::RGBA canvas;
  {
    auto& p = canvases();
    std::lock_guard lock(p.mu);
    auto it = std::find_if(p.free.begin(), p.free.end(), [&](const picture::RGBA& c) { return c.bounds == want; });
    if (it != p.free.end()) {
      canvas = std::move(*it);
      // The moved-from entry must go, or it would still count towards kPooledCanvases.
      p.free.erase(it);
    }
  }
  if (canvas.bounds != want || canvas.empty()) canvas = picture::RGBA::Uninitialised(want);
  // A reused canvas still shows its last spread and a new one is uninitialised, so the paper must
  // cover every pixel.
  fill(canvas, want, paper);
  return canvas;
}

CanvasSpares::CanvasSpares() {
  static std::once_flag handing;
  // Registered once per process, however many CanvasSpares are made.
  std::call_once(handing, [] { memory::OnHandBack([] { emptied(canvases()); }); });
  auto& p = canvases();
  std::lock_guard lock(p.mu);
  ++p.keepers;
}

CanvasSpares::~CanvasSpares() {
  auto& p = canvases();
  std::vector<picture::RGBA> going;
  {
    std::lock_guard lock(p.mu);
    // The last keeper swaps the canvases out under the lock; they are freed when going dies, after
    // the inner block has unlocked.
    if (--p.keepers == 0) going.swap(p.free);
  }
}

void returnCanvas(picture::RGBA canvas) {
  // blankSpread matches on whole bounds that start at (0, 0), so a canvas placed elsewhere could
  // not be found again.
  if (canvas.empty() || !canvas.compact() || canvas.bounds.min() != picture::Point{}) return;
  auto& p = canvases();
  std::vector<picture::RGBA> going;  // freed after the lock is let go
  // Locals die in reverse order, so the lock must be declared after going.
  std::lock_guard lock(p.mu);
  if (p.keepers == 0) {
    going.push_back(std::move(canvas));
    return;
  }
  // Only one size is kept: an export renders all its spreads at one size, and canvases of a size
  // no longer asked for would hold memory for nothing.
  auto others = std::stable_partition(p.free.begin(), p.free.end(),
                                      [&](const picture::RGBA& c) { return c.bounds == canvas.bounds; });
  std::move(others, p.free.end(), std::back_inserter(going));
  p.free.erase(others, p.free.end());
  if (static_cast<int>(p.free.size()) < kPooledCanvases)
    p.free.push_back(std::move(canvas));
  else
    going.push_back(std::move(canvas));
}

int pooledCanvases() {
  auto& p = canvases();
  std::lock_guard lock(p.mu);
  return static_cast<int>(p.free.size());
}

// b and dpi must be those the canvas was made with, or the fold falls in the wrong column.
void paintRightPage(const picture::RGBA& canvas, const album::Spec& spec, double b, int dpi, picture::Colour16 colour) {
  picture::Rect r = canvas.bounds;
  r.x0 = foldColumn(spec, b, dpi);
  fill(canvas, r, colour);
}

}  // namespace printfile

/*
 * Measures how far faces and words run into the trimming band or the fold, and moves them out
 * where it can. SafeArea gives the bounds that the rest works against. KeepFacesSafe tries crop
 * positions and scores each with faceTrouble, FacesPastSafeZone counts the faces still outside,
 * and KeepWordsSafe shifts a text's area. Without a safe zone, or for a turned box or text, these
 * last three do nothing.
 */
#include "album/safezone.h"

#include <algorithm>
#include <cmath>

#include "album/focus.h"

namespace album {

namespace {
// Faces smaller than this share of the page height are too small for trimming to matter.
constexpr double smallFace = 0.035;

// Length shared by two intervals, 0 when they are apart; two of these multiplied give a shared
// area.
double overlap(double a0, double a1, double b0, double b1) {
  return std::max(0.0, std::min(a1, b1) - std::max(a0, b0));
}
}  // namespace

SafeBounds SafeArea(const Spec& spec, std::string_view page) {
  const double s = spec.safeZone, W = spec.pageWidth, H = spec.pageHeight;
  SafeBounds b{s, s, 2 * W - s, H - s};
  // A single page has no limit towards the fold, so that bound is moved far out of reach.
  if (page == "left") b.right = 1000000;
  if (page == "right") b.left = -1000000;
  return b;
}

// A score in units of area, 0 when nothing is wrong: three times the part of each face cut off by
// the frame, plus the visible part outside the safe bounds, plus the part in the fold.
double faceTrouble(const Spec& spec, std::string_view page, const PhotoBox& box, const photo::Photo& photo) {
  const Area& b = box.area;
  if (!(b.width > 0) || !(b.height > 0) || !(photo.Aspect > 0)) return 0;
  const auto [v, u] = cropWindow(b.width / b.height, photo.Aspect, box.ZoomLevel());
  // The crop window's corner in photo fractions. With v 0.5 and focusX 0.5 the window starts at
  // 0.25, so a face at X 0.5 lands halfway across the box.
  const double ox = (1 - v) * box.focusX, oy = (1 - u) * box.focusY;
  const SafeBounds safe = SafeArea(spec, page);
  const bool fold = page == "both";
  const double foldLeft = spec.pageWidth - spec.gutter, foldRight = spec.pageWidth + spec.gutter;
  const double minHeight = smallFace * spec.pageHeight;

  double trouble = 0;
  for (const auto& f : photo.Faces) {
    if (f.NotFace) continue;
    const double fl = (f.X - ox) / v * b.width + b.x;
    const double ft = (f.Y - oy) / u * b.height + b.y;
    const double fw = f.W / v * b.width;
    const double fh = f.H / u * b.height;
    if (fh < minHeight) continue;
    // The visible part: the face clipped to the frame.
    const double vl = std::max(fl, b.x), vr = std::min(fl + fw, b.x + b.width);
    const double vt = std::max(ft, b.y), vb = std::min(ft + fh, b.y + b.height);
    // Both sides must be tested: two negative lengths would multiply into a positive area.
    const bool shows = vr > vl && vb > vt;
    const double visible = shows ? (vr - vl) * (vb - vt) : 0;
    // A face cut by the frame is worse than one in the trimming band.
    trouble += 3 * (fw * fh - visible);
    if (!shows) continue;
    trouble += visible - overlap(vl, vr, safe.left, safe.right) * overlap(vt, vb, safe.top, safe.bottom);
    if (fold) trouble += overlap(vl, vr, foldLeft, foldRight) * overlap(vt, vb, 0, spec.pageHeight);
  }
  return trouble;
}

void KeepFacesSafe(const Spec& spec, PhotoBox& box, std::string_view page, const photo::Photo& photo) {
  const Area& b = box.area;
  if (box.rotate != 0 || photo.Faces.empty() || !(spec.safeZone > 0) || !(photo.Aspect > 0) ||
      !(b.width > 0) || !(b.height > 0)) {
    return;
  }
  const auto [v, u] = cropWindow(b.width / b.height, photo.Aspect, box.ZoomLevel());
  // The window already shows the whole photo, so moving the focus would change nothing.
  if (v >= 0.999999999 && u >= 0.999999999) return;
  const double fx0 = box.focusX, fy0 = box.focusY;
  const double t0 = faceTrouble(spec, page, box, photo);
  if (t0 == 0) return;

  double xs[21], ys[21];
  int nx = 1, ny = 1;
  xs[0] = fx0;
  ys[0] = fy0;
  // Only an axis with something cropped is searched, in steps of 0.05; the other keeps its current
  // focus as the sole candidate.
  if (v < 1) {
    nx = 21;
    for (int i = 0; i <= 20; ++i) xs[i] = i / 20.0;
  }
  if (u < 1) {
    ny = 21;
    for (int i = 0; i <= 20; ++i) ys[i] = i / 20.0;
  }
  double bx = fx0, by = fy0, best = t0, bestDistance = 0;
  for (int i = 0; i < nx; ++i) {
    for (int j = 0; j < ny; ++j) {
      // The box itself carries the trial focus, because faceTrouble reads it from there; the best
      // pair is written back after the loops.
      box.focusX = xs[i];
      box.focusY = ys[j];
      const double t = faceTrouble(spec, page, box, photo);
      const double d = std::sqrt((xs[i] - fx0) * (xs[i] - fx0) + (ys[j] - fy0) * (ys[j] - fy0));
      // Scores within 1e-9 count as equal, and the candidate nearest the original focus wins. The
      // original starts at distance 0, so a mere tie never moves the crop.
      if (t < best - 1e-9 || (t < best + 1e-9 && d < bestDistance)) {
        bx = xs[i];
        by = ys[j];
        best = t;
        bestDistance = d;
      }
    }
  }
  box.focusX = bx;
  box.focusY = by;
}

int FacesPastSafeZone(const Spec& spec, std::string_view page, const PhotoBox& box, const photo::Photo& photo) {
  if (!(spec.safeZone > 0) || box.rotate != 0) return 0;
  const SafeBounds safe = SafeArea(spec, page);
  const double minHeight = smallFace * spec.pageHeight;
  int count = 0;
  for (const Area& a : FaceAreas(box, photo)) {
    if (a.height < minHeight) continue;
    const double inside = overlap(a.x, a.x + a.width, safe.left, safe.right) *
                          overlap(a.y, a.y + a.height, safe.top, safe.bottom);
    // The small allowance keeps rounding from counting a face that lies exactly on the bound.
    if (a.width * a.height - 1e-9 > inside) ++count;
  }
  return count;
}

void KeepWordsSafe(const Spec& spec, TextBox& text, std::string_view page) {
  if (text.rotate != 0 || !(spec.safeZone > 0)) return;
  const SafeBounds safe = SafeArea(spec, page);
  const double s = spec.safeZone, H = spec.pageHeight;
  Area& a = text.area;
  // A text wider than the safe width stays put, since no position would fit. With bounds 0.5 to
  // 19.5, a text 4 wide at x 18 moves to 15.5.
  if (a.width <= safe.right - safe.left) a.x = std::min(std::max(a.x, safe.left), safe.right - a.width);
  if (a.height <= H - 2 * s) a.y = std::min(std::max(a.y, s), H - s - a.height);
}

}  // namespace album

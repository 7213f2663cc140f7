/*
 * Cuts the part of a photo that a box shows and scales it to the box's pixel size. The crop is
 * chosen on the upright picture, mapped into stored coordinates, resampled there, and only the
 * small result is turned upright. photoPiece leads the way: tilted boxes go to straightenedPiece,
 * libvips is tried when no loader is given, and otherwise a loader's pixels are reduced and
 * resampled here. Both routes take their crop from cropIn, which keeps them in agreement.
 */
#include "printfile/photo_cuts.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <variant>

#include "picture/resample.h"
#include "printfile/colour.h"
#include "printfile/turns.h"
#include "thumbs/thumbs.h"
#include "vips/vips.h"

namespace printfile {

using picture::Rect;
using picture::RGBA;

namespace {

bool sideways(int turn) { return turn == 90 || turn == 270; }

int roundi(double v) { return static_cast<int>(std::round(v)); }

Rect ordered(int x0, int y0, int x1, int y1) {
  return {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
}

double aspectOf(Rect box) { return box.dy() == 0 ? 0 : static_cast<double>(box.dx()) / box.dy(); }

// The stored crop for a stored picture of these bounds.
Rect cropIn(Rect stored, int turn, Rect box, const album::PhotoBox& pb) {
  int w = stored.dx(), h = stored.dy();
  // cropForBox works on the upright picture, whose sides are swapped when it is stored on its
  // side.
  if (sideways(turn)) std::swap(w, h);
  Rect crop = cropForBox(w, h, aspectOf(box), pb.focusX, pb.focusY, std::max(pb.zoom, 1.0));
  return storedArea(crop, turn, stored);
}

picture::Picture narrowed(const picture::Picture& p, Rect r) {
  return std::visit(
      [&](const auto& v) -> picture::Picture {
        // Picture types without a sub method come back whole, so the caller keeps passing the crop
        // rectangle to the resampler.
        if constexpr (requires { v.sub(r); })
          return v.sub(r);
        else
          return v;
      },
      p);
}

}  // namespace

Rect cropForBox(int width, int height, double aspect, double focusX, double focusY, double zoom) {
  double W = width, H = height, z = std::max(zoom, 1.0);
  double cw, ch;
  // The crop takes the full width when the box is wider in shape than the picture, the full height
  // otherwise. For 6000 × 4000 (1.5), aspect 3 gives 6000 × 2000 and aspect 1 gives 4000 × 4000.
  if (H > 0 && aspect >= W / H) {
    cw = W / z;
    ch = (W / aspect) / z;
  } else {
    cw = (aspect * H) / z;
    ch = H / z;
  }
  // The focus divides the space left over: with 6000 − 4000 = 2000 spare columns, 0.5 starts the
  // crop at 1000.
  double left = focusX * (W - cw), top = focusY * (H - ch);
  return ordered(roundi(left), roundi(top), roundi(left + cw), roundi(top + ch));
}

// For a stored 40 × 60 picture and the upright crop (10, 5)–(30, 15), turn 90 gives (5, 60 −
// 30)–(15, 60 − 10), that is (5, 30)–(15, 50).
Rect storedArea(Rect c, int turn, Rect stored) {
  int ws = stored.dx(), hs = stored.dy();
  Rect r = c;
  switch (turn) {
    case 90:
      r = {c.y0, hs - c.x1, c.y1, hs - c.x0};
      break;
    case 180:
      r = {ws - c.x1, hs - c.y1, ws - c.x0, hs - c.y0};
      break;
    case 270:
      r = {ws - c.y1, c.x0, ws - c.y0, c.x1};
      break;
    default:
      break;
  }
  return r.moved(stored.min()).intersect(stored);
}

Rect storedSize(Rect box, int turn) {
  return sideways(turn) ? picture::rect(box.dy(), box.dx()) : picture::rect(box.dx(), box.dy());
}

void inStandard(const RGBA& pixels, bool keepColours, const photo::Photo& photo) {
  if (keepColours || pixels.empty()) return;
  auto profile = profileOf(photo.Path);
  if (!profile) return;
  size_t rowBytes = static_cast<size_t>(pixels.width()) * 4;
  for (int y = pixels.bounds.y0; y < pixels.bounds.y1; ++y) profile->toStandard(pixels.row(y), rowBytes);
}

core::Result<Loaded> fromOriginal(const photo::Photo& photo) {
  auto p = thumbs::Decode(photo.Path);
  if (!p) return core::fail(p.error());
  return Loaded{std::move(*p), static_cast<int>(photo.TurnClockwise)};
}

int shrinkForBox(int width, int height, int turn, Rect box, const album::PhotoBox& pb) {
  Rect crop = cropIn(picture::rect(width, height), turn, box, pb);
  Rect need = storedSize(box, turn);
  // One pixel to spare each way: the crop of the scaled picture is rounded anew.
  for (int k = 8; k > 1; k /= 2) {
    // With a 6000 × 4000 crop and a 750 × 500 box, 8 needs 8 × 751 = 6008 columns and fails; 4
    // needs 3004 × 2004 and is returned.
    if (crop.dx() >= k * (need.dx() + 1) && crop.dy() >= k * (need.dy() + 1)) return k;
  }
  return 1;
}

core::Result<Loaded> fromOriginalFor(const photo::Photo& photo, Rect box, const album::PhotoBox& pb) {
  const int turn = static_cast<int>(photo.TurnClockwise);
  auto p = thumbs::Decode(photo.Path, [&](int w, int h) { return shrinkForBox(w, h, turn, box, pb); });
  if (!p) return core::fail(p.error());
  return Loaded{std::move(*p), turn};
}

core::Result<RGBA> vipsPiece(Rect box, const photo::Photo& photo, const album::PhotoBox& pb) {
  int turn = static_cast<int>(photo.TurnClockwise);
  return vips::Cut(photo.Path, turn, [&](int w, int h) {
    Rect size = storedSize(box, turn);
    return vips::Cutting{cropIn(picture::rect(w, h), turn, box, pb), size.dx(), size.dy()};
  });
}

core::Result<RGBA> photoPiece(Rect box, const Loader& load, bool keepColours, const photo::Photo& photo,
                              const album::PhotoBox& pb) {
  if (pb.tilt != 0) return straightenedPiece(box, load, keepColours, photo, pb);
  // An empty box may have negative sides, which count as zero here.
  if (box.empty()) return RGBA(picture::rect(std::max(box.dx(), 0), std::max(box.dy(), 0)));
  Loader loader = load;
  if (!loader) {
    // A piece of another size is dropped like a failure, and the work falls through to the
    // program's own decoder.
    if (auto piece = vipsPiece(box, photo, pb);
        piece && piece->width() == box.dx() && piece->height() == box.dy()) {
      inStandard(*piece, keepColours, photo);
      return piece;
    }
    loader = [&](const photo::Photo& ph) { return fromOriginalFor(ph, box, pb); };
  }
  auto loaded = loader(photo);
  if (!loaded) return core::fail(loaded.error());
  int turn = loaded->turn;
  // The bounds are those of the pixels actually loaded, which may be a scaled-down decode; focus
  // and zoom are relative, so the crop covers the same part.
  Rect stored = picture::boundsOf(loaded->pixels);
  Rect sr = cropIn(stored, turn, box, pb);
  picture::Picture src = narrowed(loaded->pixels, sr);
  RGBA target = RGBA::Uninitialised(storedSize(box, turn));
  if (auto [reduced, done] = thumbs::ReduceForTarget(src, target.width(), target.height()); done) {
    // The reduced picture holds just the crop, so the source rectangle has to become its whole
    // bounds.
    src = std::move(reduced);
    sr = picture::boundsOf(src);
  }
  loaded->pixels = {};  // the whole decoded photo is no longer needed once the crop is reduced
  picture::catmullRom(target, src, sr);
  src = {};
  inStandard(target, keepColours, photo);
  return std::get<RGBA>(thumbs::TurnUpright(std::move(target), turn));
}

Edges touching(const album::Spec& spec, const album::Area& a) {
  return {a.x <= 0.01, a.y <= 0.01, a.x + a.width >= 2 * spec.pageWidth - 0.01,
          a.y + a.height >= spec.pageHeight - 0.01};
}

// The opposite side stays put unless it touches too: x 0.004, width 3 and bleed 0.125 give x
// −0.125 and width 3 + 0.004 + 0.125 = 3.129. Rotated boxes are left alone.
album::Area intoBleed(const album::Spec& spec, double b, const album::PhotoBox& pb) {
  album::Area a = pb.area;
  if (b <= 0 || pb.rotate != 0) return a;
  Edges e = touching(spec, a);
  album::Area out = a;
  out.x = e.left ? -b : a.x;
  out.width = e.right ? 2 * spec.pageWidth + b - out.x : e.left ? a.width + a.x + b : a.width;
  out.y = e.top ? -b : a.y;
  out.height = e.bottom ? spec.pageHeight + b - out.y : e.top ? a.height + a.y + b : a.height;
  return out;
}

}  // namespace printfile

#pragma once
// The spread canvas and its pixel geometry: a point (x, y) in spread inches is pixel
// (round((x + b) × dpi), round((y + b) × dpi)), b being the bleed in use. Canvases come from one
// process-wide pool so that a render does not allocate one per spread; the pool holds a couple at
// most, and only while a render runs.
#include <string_view>

#include "album/album.h"
#include "picture/picture.h"

namespace printfile {

inline constexpr picture::Colour16 kWhite{65535, 65535, 65535, 65535};
inline constexpr picture::Colour16 kBlack{0, 0, 0, 65535};

// "#" and six hexadecimal digits as an opaque colour; anything else gives the fallback.
picture::Colour16 colourOf(std::string_view text, picture::Colour16 fallback);

// The area's corners in canvas pixels, the smaller first.
picture::Rect boxInPixels(int dpi, const album::Area& area, double bleed);

// The pixel rectangle of a spread's canvas, from (0, 0).
picture::Rect spreadPixels(const album::Spec& spec, double bleed, int dpi);

// At most this many canvases wait in the pool: a print-size canvas is a hundred megabytes, and
// workers that finish together need no more than one or two between them.
inline constexpr int kPooledCanvases = 2;

// While one of these lives, canvases given back wait in the pool for the next spread. When the
// last goes, and whenever memory is handed back (memory::HandBack), the pool is emptied.
class CanvasSpares {
 public:
  CanvasSpares();
  ~CanvasSpares();
  CanvasSpares(const CanvasSpares&) = delete;
  CanvasSpares& operator=(const CanvasSpares&) = delete;
};

// The canvas of a spread (pooled when one of exactly this size is free), filled with the paper.
picture::RGBA blankSpread(const album::Spec& spec, double bleed, int dpi, picture::Colour16 paper);
// Gives a canvas back to the pool; it is freed when no work keeps spares or the pool is full.
void returnCanvas(picture::RGBA canvas);
// How many canvases wait in the pool (for tests).
int pooledCanvases();

// The column of the fold.
int foldColumn(const album::Spec& spec, double bleed, int dpi);

// Fills every pixel from the fold to the right edge with the colour, replacing what is there.
void paintRightPage(const picture::RGBA& canvas, const album::Spec& spec, double bleed, int dpi,
                    picture::Colour16 colour);

// Replaces every pixel of r (clipped to the canvas) with the colour.
void fill(const picture::RGBA& canvas, picture::Rect r, picture::Colour16 colour);

}  // namespace printfile

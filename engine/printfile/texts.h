#pragma once
// Text boxes on a spread, photo names on photos, and letters filled with a photo.
//
// Sizes follow the fonts: a text's point size at dpi dots per inch is m = points / 72 × dpi
// pixels; pen positions and tracking are in 1/64 pixel. Lines are 1.2 × m apart. Every
// measurement and every drawn line goes through the same shaping of the face (fonts::FontFace).
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "album/album.h"
#include "core/error.h"
#include "fonts/fonts.h"
#include "picture/picture.h"
#include "printfile/render.h"

namespace printfile {

// Cuts the photo a text box's letters are filled with: no picture and no error when it has none.
using wordsSource = std::function<core::Result<picture::RGBA>(picture::Rect, const album::TextBox&)>;

wordsSource wordsPhotos(const album::Album& a, const Options& o);

// Draws the boxes in list order; a turned box goes through a scratch picture with a margin of
// its height on every side.
core::Status drawTexts(const picture::RGBA& canvas, const std::vector<album::TextBox>& boxes, int dpi,
                       const wordsSource& words, double bleed);
// Draws one unturned box into the pixel rectangle (x0, y0)-(x1, y1).
core::Status drawText(const picture::RGBA& canvas, int x0, int y0, int x1, int y1, int dpi, const wordsSource& words,
                      const album::TextBox& t);

// The point size at which the box's words fit its area (measured at 300 pixels an inch), down
// in 0.95 steps to a third of the set size. Results are kept by everything they depend on until
// the user's fonts change.
double FitSize(const album::TextBox& t);
// Forgets the kept fitted sizes (for measuring the first fitting).
void forgetFittedSizes();

// The lines of the text at that width (pixels), tracking in 1/64 pixel.
std::vector<std::string> wrapLines(const fonts::FontFace& face, std::string_view text, int maxWidth, int64_t tracking);
// The width in pixels of the widest word, not rounded.
double widestWord(const fonts::FontFace& face, std::string_view text, int64_t tracking);
// The width of one line in whole pixels.
int lineWidth(const fonts::FontFace& face, std::string_view line, int64_t tracking);
// The left edge of a line lw pixels wide between left and right: "right", "center" (the spare
// halved and rounded down) or left.
int alignedX(std::string_view align, int left, int right, int lw);
// From the top of a line to its baseline, pixels.
double firstBaseline(const fonts::FontFace& face, double lineHeight);

// Where drawn glyphs go.
using glyphSink = std::function<void(const fonts::Coverage&)>;
// Source-over in one colour onto a picture.
glyphSink paintOnto(const picture::RGBA& target, picture::Colour16 colour);
// Into a coverage mask (coverage over coverage).
glyphSink coverInto(const picture::Alpha& mask);
// Draws one line with its pen at (x, y), 1/64 pixel.
void writeLine(const fonts::FontFace& face, const glyphSink& sink, std::string_view line, int64_t x, int64_t y,
               int64_t tracking);

// The soft shadow of words: `draw` writes them, with the given sink, at offset 0.
void drawWordsShadow(const picture::RGBA& canvas, picture::Rect box, const std::function<void(const glyphSink&)>& draw,
                     double m, double strength);
// The fill block behind words, over r.
void drawBlockBehind(const picture::RGBA& canvas, picture::Rect r, double m, const album::TextBox& t);

// Writes a photo's file name on it.
void labelPhoto(const picture::RGBA& canvas, const std::string& name, picture::Rect r, int dpi);

// ---- styled text: curves, echoes, hollow letters, foil, photo fill, blend modes, stretch ----

core::Status drawStyledText(const picture::RGBA& canvas, picture::Rect box, picture::Rect text, double m,
                            const album::TextBox& t, const fonts::FontFace& face, int64_t tracking, bool bold,
                            const wordsSource& words);
void flatLetters(const picture::Alpha& mask, picture::Rect text, const fonts::FontFace& face, int64_t tracking, bool bold,
                 double m, double stretch, const album::TextBox& t);
void curvedLetters(const picture::Alpha& mask, std::string_view text, picture::Rect box, const fonts::FontFace& face,
                   double m);
// The mask grown (or shrunk) by moving it to 16 points of a ring of the radius.
picture::Alpha spread(const picture::Alpha& mask, bool grow, double radius);
// What the letters are filled with over the working rectangle.
core::Result<picture::Picture> wordsFill(picture::Rect box, picture::Rect work, const wordsSource& words,
                                         const album::TextBox& t);

}  // namespace printfile

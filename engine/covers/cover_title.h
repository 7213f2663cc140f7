#pragma once
// Setting cover words as large as their room allows: measuring a line in a font, the size at which
// words fill a width, the best break of a title into lines, and writing the fitted lines as a
// design text box. Widths are in inches, sizes of type in points (72 to the inch, a line 1.2 times
// its size high); the sizes the cover designs ask for are in page widths.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "album/album.h"
#include "fonts/fonts.h"

namespace covers {

// ---- measuring ----

// The width of one line of text set at 100 points, in inches; 0 when no font can be had.
class measurer {
 public:
  virtual ~measurer() = default;
  virtual double inchesAt100(std::string_view family, std::string_view text) const = 0;
};

// Measures with the real fonts (`fonts::Face`, which stands a missing family in for the default
// one). Faces stay open per family and widths are kept per family and text, so a title that is
// tried in many breaks opens its font once and measures each line once. Safe from several tasks.
class faceMeasurer : public measurer {
 public:
  double inchesAt100(std::string_view family, std::string_view text) const override;

 private:
  // Looked up by the text without copying it.
  struct textHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  using widthsOf = std::unordered_map<std::string, double, textHash, std::equal_to<>>;

  mutable std::mutex mu_;
  mutable std::map<std::string, fonts::FacePtr, std::less<>> faces_;
  mutable std::map<std::string, widthsOf, std::less<>> widths_;
  mutable size_t kept_ = 0;
};

// 0.6 em for every character: what words measure when no font can be read, and a measure that
// tests can reckon with by hand.
class emMeasurer : public measurer {
 public:
  double inchesAt100(std::string_view family, std::string_view text) const override;
};

// The process's measurer of real fonts.
const measurer& fontMeasurer();

// ---- sizes in page widths ----

// Letter-count estimates for plain and capital faces, and for the script face.
double fitted(std::string_view text, double room, double max);
double fittedScript(std::string_view text, double room, double max);
// The width of one line at 100 points; 0 when no font could be had.
double textInches(const measurer& m, std::string_view font, std::string_view text);
// The size at which the widest line is `room` page widths wide, at most max; 0 when nothing
// could be measured.
double measuredSize(const measurer& m, std::string_view font, std::string_view text, double room, double max);
// Capitals in "Cormorant Garamond"; the estimate (5 % larger) when it cannot be measured.
double capitalSize(const measurer& m, std::string_view text, double room, double max);
// The script face "Great Vibes"; the script estimate when it cannot be measured.
double scriptSize(const measurer& m, std::string_view text, double room, double max);
struct sizedText {
  std::string text;
  double size = 0;
};
// A couple's names for the script face, broken before the "&" when one line would be too small.
sizedText namesOnCloth(const measurer& m, std::string_view names, double room, double max);

// ---- fitting a title ----

struct titleFit {
  std::string lines;  // joined by newlines
  double points = 0;
  double tall = 0;  // inches
};

// The words joined by single spaces; empty for a blank text.
std::string flatWords(std::string_view text);
// The lines the photographer typed (two or more), each flattened; empty otherwise.
std::string typedSplit(std::string_view text);
// The width of one line in inches at that size, with `spacing` ems between characters.
double lineInches(const measurer& m, std::string_view font, std::string_view line, double points, double spacing);
// The largest size, at most 1000 points, at which every line is no wider than `width`.
double linesPoints(const measurer& m, std::string_view font, std::string_view text, double width, double spacing);
// The break of the text into exactly n lines whose widest line is narrowest (couple names break
// before their "&"); none when there is no such break.
std::optional<std::string> splitTitle(const measurer& m, std::string_view font, std::string_view text, int n,
                                      double spacing);
// The text broken into at most n lines and sized to the box, at most `points`; fewer lines win
// unless more lines are clearly larger (by more than 1 / prefer). Lines typed by hand are kept.
titleFit fitTitle(const measurer& m, std::string_view font, std::string_view text, int n, double width,
                  double height, double points, double spacing, double prefer);

// The breaks fitTitle weighs for one text in one width, each measured once: a stack that shrinks
// its lines round after round sizes them again without breaking or measuring anything.
struct titleBreaks {
  struct choice {
    const std::string* lines = nullptr;
    double points = 0;
    double tall = 0;  // inches
  };
  struct tried {
    std::string lines;
    double widest = 0;  // the largest size at which the break fits the width
  };
  std::string flat;              // the words on one line, kept when no break can be had
  std::vector<tried> breaks;     // the text in 1, 2, … lines, or the lines typed by hand
  bool typed = false;

  // As fitTitle answers at that height and size; the lines stay the breaks' own.
  choice fit(double height, double points, double prefer) const;
};
titleBreaks breakTitle(const measurer& m, std::string_view font, std::string_view text, int n, double width,
                       double spacing);
// The height of the text's lines at that size; 0 for a blank text.
double wordsTall(std::string_view text, double points);
// The text broken into as many lines as the model has.
std::string splitLike(const measurer& m, std::string_view model, std::string_view text);
// One more than the largest text id on the spread, and at least 1.
int64_t nextTextID(const std::vector<album::TextBox>& texts);
// Writes the lines as one design text box of the spread and answers its height; 0 and nothing
// written for blank lines.
double writeWords(album::Spread& sheet, std::string_view lines, std::string_view font, std::string_view colour,
                  std::string_view align, double x, double y, double width, double points, double spacing,
                  double turn);

}  // namespace covers

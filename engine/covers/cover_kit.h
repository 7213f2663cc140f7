#pragma once
// The cover kit: the small drawing vocabulary every cover design draws its two pages with.
// Places are page fractions (x and w of the page width, y and h of its height, from the page's
// top-left corner); sizes of type, spaces and strokes are fiftieths of the page's shorter side,
// so a design scales with the album. Every drawing operation appends to the cover spread's lists
// and hands back what it appended, for the design to adjust straight away.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "album/album.h"
#include "core/error.h"
#include "covers/cover_colour.h"
#include "covers/cover_title.h"
#include "photo/record.h"

namespace covers {

// One page of the cover spread: the back is the left page (left 0), the front the right page
// (left W).
struct coverPage {
  album::Spread* sheet = nullptr;
  double left = 0;  // the page's left edge in spread inches
  double W = 0;
  double H = 0;
  double safe = 0;                      // the safe margin in inches
  const measurer* m = &fontMeasurer();  // measures the words written on it

  // Writes the text at most `size` points, narrowed to the width and kept inside the safe
  // margin; `tall` is the height in inches the text is expected to take. Answers the written
  // height as a share of H.
  double write(std::string_view text, double size, double tall, double x, double y, double w, std::string_view font,
               std::string_view colour, std::string_view align, double spacing) const;
  // One small line of capitals; the written height as a share of H.
  double small(std::string_view text, std::string_view colour, std::string_view align, double x, double y,
               double w) const;
  // The points of a small line: 1.05 × the shorter page side, 8.5 to 14.
  double smallPoints() const;
  // The height of one small line in inches.
  double smallTall() const;
  // The share of H left for a title whose top is at y when a small line follows it at `gap`.
  double room(double y, double gap) const;
};

// A change made to a text box just written.
using textLook = std::function<void(album::TextBox&)>;

// One line of a word stack.
struct words {
  std::string text;
  std::string font;
  std::string colour;
  double size = 0;     // fiftieths of the short side; the stack may set it smaller
  double spacing = 0;  // ems added after every character
  int lines = 0;       // the most lines the text may break into; 0 counts as 1
  double before = 0;   // fiftieths of the short side above the line
  double turn = 0;     // degrees
  textLook look;
};

// Word modifiers: each answers a changed copy.
words upper(words w);
words in(words w, std::string_view colour);
words spaced(words w, double spacing);
words gap(words w, double before);
words oneLine(words w);
words lines(words w, int n);
words turned(words w, double degrees);
// The entry's own look first, when it has one, then this one.
words styled(words w, textLook look);

// Looks.
textLook foiled();
textLook outlined(std::string colour, double width);
textLook echoed(std::vector<album::Echo> echoes);
// Words drawn beneath the cover's photos, on the paper (cover_portrait.cpp).
textLook onPaper();

// Where a written stack begins and ends, as shares of the page height.
struct stackSpan {
  double top = 0;
  double bottom = 0;
  bool operator==(const stackSpan&) const = default;
};

// The scatter of confetti and stars: s -> (9301 s + 49297) mod 233280 from a fixed seed, each
// step answering s / 233280, so a design scatters the same way on every drawing.
struct seeded {
  int64_t state;
  explicit seeded(int64_t seed);
  double next();
};

// What a cover design draws with: the cover spread, its geometry, the photos and picks, the
// inks and the words. It holds no session: a design touches nothing but the sheet.
struct cover {
  int64_t index = 0;
  album::Spread* sheet = nullptr;
  double W = 0;
  double H = 0;
  double bleed = 0;
  double shortSide = 0;  // min(W, H)
  double wide = 0;       // W / H
  const std::vector<photo::Photo>* photos = nullptr;
  coverPage front;
  coverPage back;
  coverInks k;
  std::vector<int64_t> picks;  // best first; never empty while a design draws
  std::string named;
  std::string both;
  std::string date;
  std::string first;
  std::string second;
  const measurer* m = &fontMeasurer();

  // ---- photos ----
  // The pick at n, or the last pick beyond the end.
  int64_t pick(int64_t n) const;
  // More than n picks.
  bool has(int64_t n) const;
  // A box for pick n filling the area in spread inches.
  album::PhotoBox& put(int64_t n, double x, double y, double w, double h);
  album::PhotoBox& photo(const coverPage& page, int64_t n, double x, double y, double w, double h);
  // A square of `size` short sides, centred on x, its top at y.
  album::PhotoBox& square(const coverPage& page, int64_t n, double x, double y, double size);
  album::PhotoBox& circle(const coverPage& page, int64_t n, double x, double y, double size);
  album::PhotoBox& spreadPhoto();

  // ---- paper ----
  void paper(std::string_view colour);
  void texture(std::string_view name, double strength);
  // Pick n shown blurred behind a page ("left", "right") or the whole spread, by the rules of
  // every backdrop; false when the pick is no photo of the album.
  bool backdrop(int64_t n, std::string_view page, double blur);

  // ---- blocks and shapes ----
  // A panel; an edge of the spread it touches runs on into the bleed (never the fold).
  album::Block& block(const coverPage& page, std::string_view colour, double x, double y, double w, double h);
  album::Block& shade(const coverPage& page, std::string_view colour, std::string_view fade, double x, double y,
                      double w, double h, double opacity);
  album::Block& across(const coverPage& page, std::string_view colour, double x, double y, double w, double thickness,
                       double opacity);
  album::Block& down(const coverPage& page, std::string_view colour, double x, double y, double h, double thickness,
                     double opacity);
  // Four rules of one part; a rule that would run off the page's left or top edge stays on it.
  void box(const coverPage& page, std::string_view colour, double x, double y, double w, double h, double thickness,
           double opacity);
  album::Block& disc(const coverPage& page, std::string_view colour, double x, double y, double size);
  void ringLine(const coverPage& page, std::string_view ringColour, std::string_view insideColour, double x, double y,
                double size, double width, double opacity);
  // Scattered dots from a fixed seed; `avoid` is empty or the corners x0, y0, x1, y1.
  void confetti(const coverPage& page, int count, int64_t seed, const std::vector<double>& avoid = {});

  // ---- ornaments ----
  album::Ornament& drawing(const coverPage& page, std::string_view name, std::string_view colour, double x, double y,
                           double w, double h);

  // ---- words ----
  words caps(std::string_view text, double size) const;
  words serif(std::string_view text, double size) const;
  words script(std::string_view text, double size) const;
  words bold(std::string_view text, double size) const;
  // Letters filled with pick n.
  textLook photoLetters(int64_t n) const;
  // Fits the lines into the box, shrinking them together until they fit, and writes them.
  stackSpan stack(const coverPage& page, std::string_view align, std::span<const words> lines, double x, double y,
                  double w, double h, double valign);
  stackSpan centred(const coverPage& page, double x, double y, double w, double h, std::span<const words> lines);
  // Lines written out in the call are fitted where they stand, not copied into a list first.
  stackSpan stack(const coverPage& page, std::string_view align, std::initializer_list<words> lines, double x,
                  double y, double w, double h, double valign) {
    return stack(page, align, std::span<const words>(lines.begin(), lines.size()), x, y, w, h, valign);
  }
  stackSpan centred(const coverPage& page, double x, double y, double w, double h, std::initializer_list<words> lines) {
    return centred(page, x, y, w, h, std::span<const words>(lines.begin(), lines.size()));
  }
  // The title and the date in small capitals, centred on the back page; the date in the kit's ink
  // unless a colour is given for it.
  stackSpan backTitle(const words& title, std::string_view dateColour = {});
  // Words round a circle of `diameter` short sides centred on (x, y); none for blank words.
  album::TextBox* ringOf(const coverPage& page, std::string_view text, std::string_view colour, double x, double y,
                         double diameter, double size, double spacing);

  // ---- operations of the group files, which designs of other groups use ----
  // One line fitted along `length` of the page height and `depth` of its width, never split,
  // centred on (x, y) and turned; the line's lines, before and look are not used
  // (cover_wedding.cpp).
  void upright(const coverPage& page, double x, double y, double length, double depth, double turn,
               const words& line);
  // Cell (column, row) of pick n cut into a grid of G × G, at (x, y, w, h) (cover_family.cpp).
  album::PhotoBox& tile(const coverPage& page, int64_t n, int column, int row, int grid, double x, double y, double w,
                        double h);
  // The names as a column of capitals, one a line: both names without spaces when they hold at
  // most 10 characters, else the first word alone (cover_portrait.cpp).
  std::string stackWord() const;
  // The year of the date, else the names' number (cover_graduation.cpp).
  std::string yearOr() const;
  // The year's last two digits after a right single quotation mark, else the names' number
  // unshortened (cover_graduation.cpp).
  std::string shortYearOr() const;
  // A round block of diameter d centred on (x, y), all in spread inches (cover_travel.cpp).
  album::Block& dot(std::string_view colour, double x, double y, double d);
  // A block across the whole spread and both bleeds, from `top` for `height` shares of H; an
  // edge at the spread's top or bottom runs on into the bleed (cover_travel.cpp).
  album::Block& band(std::string_view colour, double top, double height);
  // A passport stamp of `size` short sides centred on (x, y): a ring, the names round it and
  // the year in its middle (cover_travel.cpp).
  void inkStamp(const coverPage& page, std::string_view colour, double x, double y, double size, double turn,
                double opacity);
  // Pick n framed white as a postage stamp, its top-left corner at (x, y) (cover_travel.cpp).
  void postStamp(const coverPage& page, int64_t n, double x, double y, double turn);
  // The names (script z) and the date centred in (0.06, y, 0.88, h) of the front (cover_newborn.cpp).
  void scriptUnder(double y, double h, double z);
  // A wave in the paper colour across the page at y, h high, run on into the bleed on the
  // page's outer side, never at the fold (cover_newborn.cpp).
  album::Ornament& waveOver(const coverPage& page, double y, double h);
  // A photo frame with rounded corners of `corner` fiftieths and no border (cover_newborn.cpp).
  album::BoxFrame rounded(double corner) const;
  // A photo frame with a white border of `border` fiftieths (cover_newborn.cpp).
  album::BoxFrame bordered(double border) const;
  // The quiet words' colour: the ink mixed 0.35 toward main (cover_newborn.cpp).
  std::string softer() const;

  // ---- values ----
  double cq(double x) const { return x * shortSide / 50; }
  std::string onWhite() const;
  // The first run of digits in the names, else the first name's first letter.
  std::string number() const;
  std::string letter(int n) const;
  std::string initialsOr() const;
  std::string year() const;
  std::string shortYear() const;
  // The names and the date in capitals, each followed by " • ", max(n, 1) times.
  std::string ringWords(int n) const;
};

// Where cell i of n shows its photo: 0 at the photo's left or top edge, 1 at its right or bottom,
// the middle for fewer than two cells (cover_family.cpp).
double slide(int i, int n);
// The widest of the lines at that size, in inches; 0 for no lines.
double linesWide(const measurer& m, std::string_view font, std::string_view lines, double points, double spacing);
// A colour that reads on the ground.
std::string readOn(std::string_view ground);
// The first digit or cased letter, in capitals; "" when there is none.
std::string firstLetter(std::string_view text);
// The year a date names: a whole 19xx or 20xx, else "20" and the two-digit year of a day, month
// and year; "" when there is none.
std::string dateYear(std::string_view date);
// The text without spaces, in capitals, one character per line.
std::string letters(std::string_view text);

// ---- the frame ----

// Redraws the cover spread at `index` of the album with the catalogue design `id`, in the spread's
// own spec, lays the holders of its prints and names the spread after the design. `picks` are photo ids of the album, best first, at
// least one; `title` is the cover title as typed. Fails with "unknown cover %q" for an id the
// program cannot draw; the spread has lost its old design by then.
core::Status designNeutralCover(album::Album& a, int64_t index, std::string_view id, const std::vector<int64_t>& picks,
                                std::string_view title, std::string_view date, const measurer& m = fontMeasurer());
// The colour a design takes from a photo: its palette's deep colour for a deep design, else the
// soft one. An id outside the photo list gives the soft colour of no photo.
std::string photoColour(const std::vector<photo::Photo>& photos, int64_t photoID, std::string_view design);
// Moves the page's design contents down to sit centred, when that moves them down by more than
// 2 % of H; photos that fill the page and other words stay.
void centreDown(album::Spread& spread, double left, double W, double H);

}  // namespace covers

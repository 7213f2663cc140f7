// The portrait covers: one face, cut, echoed or set inside the name. Most show pick 0 alone,
// often several times over; words laid "on the paper" sit beneath the photos.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

#include "covers/cover_designs.h"
#include "covers/cover_groups.h"
#include "covers/cover_kit.h"

namespace covers {

// Marks a text box to lie beneath the photos, for the designs whose photo covers part of the
// words.
textLook onPaper() {
  return [](album::TextBox& t) { t.under = true; };
}

// The word that the column design sets one letter to a line. "Anna & Ben" without its spaces has 8
// characters and is used in full; "Catherine & Maximilian" has 20, so only "Catherine" is taken.
std::string cover::stackWord() const {
  std::string joined;
  for (char ch : both) {
    if (ch != ' ') joined += ch;
  }
  // Counted in characters, not bytes: names outside ASCII never turn long early.
  if (charCount(joined) <= 10) return letters(joined);
  // With no space in the name the search ends at the end and the whole name is used. The cast
  // matters because isspace is undefined for negative char values, which bytes outside ASCII can
  // have.
  const auto space = std::find_if(both.begin(), both.end(), [](char ch) { return std::isspace(static_cast<unsigned char>(ch)); });
  return letters(std::string_view(both).substr(0, static_cast<size_t>(space - both.begin())));
}

namespace {

words dateLine(const cover& c, double size, double before) { return gap(c.caps(c.date, size), before); }

// The aspect of the photo a pick shows; 0 when it has none or the pick is no photo of the album.
double aspectOf(const cover& c, int64_t n) {
  const int64_t id = c.pick(n);
  // The pick is used as an index into the album's photos, so it is checked against both ends
  // first.
  if (!c.photos || id < 0 || id >= static_cast<int64_t>(c.photos->size())) return 0;
  const double a = (*c.photos)[static_cast<size_t>(id)].Aspect;
  return std::isfinite(a) && a > 0 ? a : 0;
}

// At least 1 even for empty text, so column can divide by it.
size_t lineCount(std::string_view text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1; }

// Five upright strips of pick 0, set alternately higher and lower, each showing the next part of
// the photo.
void slices(cover& c) {
  // On a 12 × 10 cover a photo of aspect 1.5 fills the 6.6 height at 9.9 wide; the strips span
  // 0.89 × 12 = 10.68, so the zoom is 1.079. Aspect 6 would give 0.27 and is held at 1. An unknown
  // aspect of 0 fails the comparison and also gets 1.
  const double A = aspectOf(c, 0);
  // Wider than one slice: enlarged until the five slices together show the one photo.
  const double Z = A > 0.166 * c.W / (0.66 * c.H) ? std::max(1.0, 0.89 * c.W / (A * 0.66 * c.H)) : 1.0;
  c.paper(c.k.main);
  for (int i = 0; i < 5; ++i) {
    album::PhotoBox& b = c.photo(c.front, 0, 0.06 + 0.178 * i, i % 2 == 0 ? 0.05 : 0.09, 0.166, 0.66);
    b.zoom = Z;
    // The focus runs 0, 0.25, 0.5, 0.75, 1 from the first strip to the last, which is what makes
    // them read as one picture.
    b.focusX = slide(i, 5);
  }
  c.centred(c.front, 0.06, 0.77, 0.88, 0.19, {upper(c.bold(c.named, 11)), dateLine(c, 0.9, 1)});
  c.backTitle(oneLine(c.caps(c.both, 1)));
}

// Seven copies of the name fill the page beneath a small photo. The sixth is solid and the rest
// are outlines in a colour mixed from ink and main.
void echo(cover& c) {
  const std::string E = mixHex(c.k.ink, c.k.main, 0.45);
  const words line = oneLine(upper(c.bold(c.both, 12)));
  std::vector<words> rows;
  for (int i = 0; i < 7; ++i) {
    rows.push_back(i == 5 ? styled(line, onPaper()) : styled(styled(line, outlined(E, 0.008)), onPaper()));
  }
  c.paper(c.k.main);
  c.centred(c.front, 0.04, 0.04, 0.92, 0.84, rows);
  c.photo(c.front, 0, 0.31, 0.12, 0.38, 0.46);
  c.centred(c.front, 0.06, 0.9, 0.88, 0.05, {c.caps(c.date, 0.85)});
  c.backTitle(oneLine(c.caps(c.both, 0.9)));
}

// The photo takes the right 0.58 of the front and the letters run down the strip left of it. The
// back's photo sits at the far left, so the two pages mirror each other.
void column(cover& c) {
  const std::string L = c.stackWord();
  const int n = static_cast<int>(lineCount(L));
  c.paper(c.k.main);
  c.photo(c.front, 0, 0.42, 0, 0.58, 1);
  // Up to 8 letters keep size 8, as 70 / 8 = 8.75 is above it; 9 letters shrink to 7.78 so that
  // the column still fits the height.
  c.centred(c.front, 0.04, 0.06, 0.34, 0.88, {lines(c.serif(L, std::min(8.0, 70.0 / n)), n), dateLine(c, 0.8, 2)});
  c.photo(c.back, 1, 0, 0, 0.42, 1);
}

void coverstory(cover& c) {
  c.paper(c.k.main);
  // Both photos are strongly faded because the words run right across them.
  c.photo(c.front, 0, 0, 0, 1, 1).fade = 0.7;
  c.photo(c.back, 1, 0, 0, 1, 1).fade = 0.78;
  c.centred(c.front, 0.06, 0.15, 0.88, 0.62, {spaced(upper(c.bold(c.named, 17)), -0.03)});
  c.across(c.front, c.k.ink, 0.07, 0.9, 0.86, 0.1, 0.85).over = true;
  c.centred(c.front, 0.06, 0.915, 0.88, 0.04, {c.caps(c.date, 1)});
  c.centred(c.back, 0.06, 0.45, 0.88, 0.1, {oneLine(c.caps(c.both, 0.95))});
}

// The front has no photo box: pick 0 shows only through the letters of the name.
void photoname(cover& c) {
  c.paper(c.k.main);
  c.centred(c.front, 0.06, 0.12, 0.88, 0.66,
            {styled(spaced(upper(c.bold(c.named, 20)), -0.03), c.photoLetters(0)), dateLine(c, 0.95, 1.6)});
  c.backTitle(upper(c.bold(c.named, 4.6)));
}

// A round photo with the name repeated in a circle about it. P and R are diameters as shares of
// the short side, in the fixed ratio 52 to 72; r is the ring's radius as a share of the page
// height. On a 12 × 10 cover with a short side of 10, r is 0.36 and the centre y is 0.42, which
// puts the ring's top at 0.06.
void ring(cover& c) {
  const double P = std::min(0.52 * c.W, 0.52 * c.H) / c.shortSide;
  const double R = 72 * P / 52;
  const double r = R * c.shortSide / (2 * c.H);
  const double y = 0.06 + r;
  // About 44 characters go round, and each copy costs the name plus 3 for the separator. "A & B"
  // gives 44 / 8 = 5.5, rounded up to 6; a long name still gets 2 copies.
  long n = std::lround(44.0 / static_cast<double>(charCount(c.both) + 3));
  if (n < 3) n = 2;
  std::string text;
  for (long i = 0; i < n; ++i) text += capitals(c.both) + " • ";
  c.paper(c.k.main);
  // The photo is placed by its top edge, so half its height is taken off the shared centre.
  c.circle(c.front, 0, 0.5, y - P * c.shortSide / (2 * c.H), P);
  c.ringOf(c.front, text, c.k.ink, 0.5, y, R, 2.2, 0.2);
  c.centred(c.front, 0.06, y + r + 0.04, 0.88, 0.08, {c.caps(c.date, 1)});
  c.circle(c.back, 1, 0.5, 0.38, 0.24);
}

// The name's area ends at 0.33 and the photo starts at 0.2, so the photo can cover the foot of the
// letters.
void behind(cover& c) {
  c.paper(c.k.main);
  c.stack(c.front, "center", {styled(spaced(upper(c.bold(c.named, 17)), -0.04), onPaper())}, 0.04, 0.03, 0.92, 0.3,
          0);
  c.photo(c.front, 0, 0.14, 0.2, 0.72, 0.7);
  c.centred(c.front, 0.06, 0.92, 0.88, 0.04, {c.caps(c.date, 0.8)});
  c.backTitle(c.bold(c.named, 3));
}

void fourcrops(cover& c) {
  const double zooms[] = {1, 1.5, 2.1, 3};
  c.paper(c.k.main);
  for (int i = 0; i < 4; ++i) {
    c.photo(c.front, 0, 0.08 + 0.43 * (i % 2), 0.06 + 0.34 * (i / 2), 0.41, 0.32).zoom = zooms[i];
  }
  c.centred(c.front, 0.06, 0.77, 0.88, 0.18, {spaced(upper(c.serif(c.named, 4.2)), 0.18), dateLine(c, 0.8, 1)});
  c.backTitle(c.serif(c.named, 3));
}

// The circle straddles the edge at 0.56 where the main colour meets the pale paper.
void crossing(cover& c) {
  const double C = std::min(0.56 * c.W, 0.56 * c.H) / c.shortSide;
  const std::string reading = readOn(c.k.main);
  c.paper(c.k.pale);
  c.block(c.front, c.k.main, 0, 0, 0.56, 1);
  c.block(c.back, c.k.main, 0, 0, 1, 1);
  c.circle(c.front, 0, 0.52, 0.12, C);
  // C × shortSide / H is the circle's height as a share of the page, so the words start 0.04 below
  // it whatever the album's shape. They end at 0.52, still on the dark block, which is why they
  // take the colour that reads on main.
  c.stack(c.front, "left", {in(upper(c.bold(c.named, 7)), reading), in(dateLine(c, 0.8, 1), reading)}, 0.08,
          C * c.shortSide / c.H + 0.16, 0.44, 0.22, 0);
}

void cornerwords(cover& c) {
  // The safe zone is a length and is turned into a share of the height: 0.6 on a 10 high page
  // gives 0.063, while 0.25 gives 0.028 and is raised to 0.04. Words and rules at top and bottom
  // all hang on this one margin, so they move together.
  const double m = std::max(0.04, (c.front.safe + 0.03) / c.H);
  const std::string white = "#FFFFFF";
  c.paper(c.k.main);
  c.photo(c.front, 0, 0, 0, 1, 1);
  c.photo(c.back, 1, 0, 0, 1, 1).tone = "mono";
  c.stack(c.front, "left", {in(oneLine(c.caps(c.both, 1.3)), white)}, 0.06, m, 0.5, 0.045, 1);
  c.stack(c.front, "right", {in(oneLine(c.caps(c.date, 1)), white)}, 0.58, m, 0.36, 0.045, 1);
  c.across(c.front, white, 0.06, m + 0.05, 0.88, 0.1, 0.7).over = true;
  c.across(c.front, white, 0.06, 1 - m - 0.05, 0.88, 0.1, 0.7).over = true;
  c.stack(c.front, "left", {in(oneLine(spaced(upper(c.serif(c.both, 2)), 0.1)), white)}, 0.06, 1 - m - 0.045, 0.88,
          0.045, 0);
}

void quiet(cover& c) {
  c.paper(c.k.main);
  c.stack(c.front, "left", {c.serif(c.named, 14)}, 0.06, 0.04, 0.88, 0.38, 0);
  c.photo(c.front, 0, 0.55, 0.46, 0.38, 0.46);
  c.stack(c.front, "left", {c.caps(c.date, 0.85)}, 0.07, 0.86, 0.42, 0.06, 1);
  c.backTitle(c.serif(c.named, 3));
}

// A strong black and white photo lies under a dot drawing in the main colour. The block below
// takes up the remaining 0.22 of the height, and its words use the colour that reads on main.
void halftone(cover& c) {
  const std::string reading = readOn(c.k.main);
  c.paper(c.k.main);
  album::PhotoBox& b = c.photo(c.front, 0, 0, 0, 1, 0.78);
  b.tone = "mono-strong";
  b.contrast = 0.2;
  c.drawing(c.front, "halftone", c.k.main, 0, 0, 1, 0.78).opacity = 0.6;
  c.block(c.front, c.k.main, 0, 0.78, 1, 0.22);
  c.centred(c.front, 0.06, 0.8, 0.88, 0.16, {in(upper(c.bold(c.named, 9)), reading), in(dateLine(c, 0.8, 0.6), reading)});
  c.backTitle(c.bold(c.named, 3));
}

void offset(cover& c) {
  c.paper(c.k.main);
  c.photo(c.front, 0, 0.14, 0.07, 0.72, 0.56);
  // Two unblurred copies, one darker to the left and one lighter to the right by the same
  // distance.
  const textLook copies = echoed({album::Echo{.x = -0.045, .y = 0, .blur = 0, .colour = c.k.deeper},
                                  album::Echo{.x = 0.045, .y = 0, .blur = 0, .colour = c.k.lighter}});
  c.centred(c.front, 0.06, 0.66, 0.88, 0.28, {styled(upper(c.bold(c.named, 11)), copies), dateLine(c, 0.8, 1.4)});
  c.backTitle(c.bold(c.named, 3));
}

void windowcut(cover& c) {
  c.paper(c.k.main);
  c.photo(c.front, 0, 0.3, 0.1, 0.48, 0.8);
  c.upright(c.front, 0.17, 0.5, 0.8, 0.18, -90, spaced(upper(c.serif(c.both, 4.4)), 0.3));
  // An empty date is left out here, as this line is placed on its own and not in a stack with the
  // name.
  if (!c.date.empty()) c.upright(c.front, 0.89, 0.5, 0.8, 0.06, 90, c.caps(c.date, 0.8));
  c.backTitle(c.serif(c.named, 3));
}

void vintageprint(cover& c) {
  c.paper(c.k.main);
  c.block(c.front, "#F6F1E7", 0.16, 0.08, 0.68, 0.64).torn = true;
  // Inset by 0.03 on each side of the torn block, which leaves an even border; change the two
  // together.
  c.photo(c.front, 0, 0.19, 0.11, 0.62, 0.58).tone = "sepia";
  c.centred(c.front, 0.06, 0.76, 0.88, 0.18, {c.script(c.named, 7), dateLine(c, 0.8, 1)});
  c.backTitle(oneLine(c.script(c.named, 5)));
}

// One huge letter lies on the paper and the photo covers its middle. The back repeats the letter
// smaller in the same mixed colour.
void initial(cover& c) {
  const std::string G = mixHex(c.k.main, c.k.deeper, 0.35);
  c.paper(c.k.main);
  c.centred(c.front, 0.02, 0, 0.96, 0.73, {styled(in(oneLine(c.serif(c.letter(0), 46)), G), onPaper())});
  c.photo(c.front, 0, 0.31, 0.22, 0.38, 0.42);
  c.centred(c.front, 0.06, 0.75, 0.88, 0.18, {spaced(upper(c.serif(c.named, 4.4)), 0.2), dateLine(c, 0.8, 1)});
  c.centred(c.back, 0.06, 0.3, 0.88, 0.4, {in(oneLine(c.serif(c.letter(0), 20)), G)});
}

void tall(cover& c) {
  const textLook stretched = [](album::TextBox& t) { t.stretch = 3.2; };
  c.paper(c.k.main);
  c.stack(c.front, "left", {styled(spaced(upper(c.bold(c.named, 8)), -0.02), stretched)}, 0.05, 0.375, 0.56, 0.25,
          0.5);
  c.photo(c.front, 0, 0.64, 0.08, 0.3, 0.84);
  // The date starts at 0.92, level with the photo's lower edge at 0.08 + 0.84.
  c.stack(c.front, "left", {c.caps(c.date, 0.8)}, 0.05, 0.92, 0.56, 0.04, 0);
  c.backTitle(c.bold(c.named, 3));
}

void pixels(cover& c) {
  // The tiles' weights hang on nothing but the cell, so they are worked out once.
  static const std::array<double, 64> weights = [] {
    std::array<double, 64> out{};
    for (int i = 0; i < 64; ++i) {
      // Distance from the centre of the grid, which falls between cells 3 and 4. A corner is
      // 4.9497 away, so dividing by 4.95 brings its weight to almost 0.
      const double d = std::hypot(i % 8 - 3.5, i / 8 - 3.5);
      out[static_cast<size_t>(i)] = std::max(0.0, 1 - std::pow(d / 4.95, 2.2));
    }
    return out;
  }();
  c.paper(c.k.main);
  for (int i = 0; i < 64; ++i) {
    const int a = i % 8;
    const int r = i / 8;
    const double w = weights[static_cast<size_t>(i)];
    // Drops just the four corners: the next weakest cells, beside them, still weigh 0.266. That
    // leaves 60 tiles.
    if (w < 0.1) continue;
    // Each tile shows its own eighth of the photo, so the grid reads as one picture with thin
    // gaps, growing fainter towards the edge.
    c.tile(c.front, 0, a, r, 8, 0.1 + 0.1 * a, 0.04 + 0.08 * r, 0.092, 0.073).fade = std::min(0.9, 1 - w);
  }
  c.centred(c.front, 0.06, 0.72, 0.88, 0.22, {upper(c.bold(c.named, 8)), dateLine(c, 0.8, 1)});
  c.backTitle(c.serif(c.named, 3));
}

void glow(cover& c) {
  c.paper(c.k.main);
  int n = 0;
  for (const coverPage* page : {&c.front, &c.back}) {
    // The count moves on with the page: pick 0 goes to the front and pick 1 to the back.
    c.photo(*page, n++, 0, 0, 1, 1);
    album::Block& wash = c.shade(*page, c.k.lighter, "down", 0, 0, 1, 1, 0.9);
    wash.to = c.k.accent;
    wash.blend = "soft-light";
  }
  // Darkens the lower part of the front, where the white words stand.
  c.shade(c.front, c.k.deeper, "up", 0, 0.55, 1, 0.45, 0.6);
  c.centred(c.front, 0.06, 0.72, 0.88, 0.22,
            {in(c.script(c.named, 9), "#FFFFFF"), in(dateLine(c, 0.85, 1), "#FFFFFF")});
}

void eyeline(cover& c) {
  c.paper(c.k.main);
  c.photo(c.front, 0, 0, 0, 1, 1);
  // The band covers 0.64 to 0.75 of the height and the words below are kept just inside it.
  c.block(c.front, c.k.main, 0, 0.64, 1, 0.11).over = true;
  c.centred(c.front, 0.06, 0.65, 0.88, 0.09,
            {oneLine(spaced(upper(c.bold(c.both, 5)), 0.3)), dateLine(c, 0.7, 0.3)});
  c.backTitle(c.bold(c.named, 3));
}

}  // namespace

// Built on first use and kept for the whole run, so references to it stay good. The pictures test
// expects column before photoname, and an entry newly marked featured needs kept hashes there.
const std::vector<coverDesign>& portraitDesigns() {
  static const std::vector<coverDesign> rows = {
      {.id = "slices", .name = "Slices", .draw = slices},
      {.id = "echo", .name = "Echo", .draw = echo},
      {.id = "column", .name = "Column", .featured = true, .draw = column},
      {.id = "coverstory", .name = "Cover story", .draw = coverstory},
      {.id = "photoname", .name = "Photo in the name", .featured = true, .draw = photoname},
      {.id = "ring", .name = "Ring of words", .grouped = true, .draw = ring},
      {.id = "behind", .name = "Behind the name", .draw = behind},
      {.id = "fourcrops", .name = "Four crops", .draw = fourcrops},
      {.id = "crossing", .name = "Crossing circle", .deep = true, .draw = crossing},
      {.id = "cornerwords", .name = "Corners", .draw = cornerwords},
      {.id = "quiet", .name = "Quiet", .draw = quiet},
      {.id = "halftone", .name = "Halftone", .deep = true, .draw = halftone},
      {.id = "offset", .name = "Offset", .draw = offset},
      {.id = "windowcut", .name = "Window cut", .deep = true, .draw = windowcut},
      {.id = "vintageprint", .name = "Vintage print", .deep = true, .grouped = true, .draw = vintageprint},
      {.id = "initial", .name = "Big initial", .draw = initial},
      {.id = "tall", .name = "Tall letters", .draw = tall},
      {.id = "pixels", .name = "Pixels", .draw = pixels},
      {.id = "glow", .name = "Golden hour", .draw = glow},
      {.id = "eyeline", .name = "Eye line", .draw = eyeline},
  };
  return rows;
}

}  // namespace covers

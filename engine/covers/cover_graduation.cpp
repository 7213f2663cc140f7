// The graduation covers: certificates, pennants, boards and medals, and the year they show,
// taken from the date or, failing that, from the names.
#include <algorithm>

#include "covers/cover_groups.h"
#include "covers/cover_kit.h"

namespace covers {

// Draws the graduation designs and finds the year that some of them show. Each draw function gets
// a cover with its inks and words ready, lays paper, photos, blocks and drawings on the front and
// back, and is reached through the table that graduationDesigns returns. Places are shares of the
// page, while round and square parts are measured in short sides, so side and tall convert between
// the two before anything is set below such a part. Order counts in places: later parts lie on
// earlier ones of their kind, ringUnder changes the blocks drawn last, and honours needs its names
// set before it can place its rules.
std::string cover::yearOr() const {
  std::string y = year();
  return y.empty() ? number() : y;
}

// A year from the date gets an apostrophe, written as its UTF-8 bytes: 14 June 2024 gives ’24.
// With no year there, the fallback is returned without one, so the title Class 21 gives 21.
std::string cover::shortYearOr() const {
  const std::string y = shortYear();
  // Digits found in the names stand as written: they need not be a year.
  return y.empty() ? number() : "\xE2\x80\x99" + y;
}

namespace {

words dateLine(const cover& c, double size, double before) { return gap(c.caps(c.date, size), before); }

// A side of min(a W, b H) in short sides.
double side(const cover& c, double a, double b) { return std::min(a * c.W, b * c.H) / c.shortSide; }
// A side in short sides as a share of the page height.
double tall(const cover& c, double side) { return side * c.shortSide / c.H; }

// Replaces the whole frame of the box, so a border or corner set earlier is lost. The corner of 0
// keeps the border square on a plain photo.
void framed(const cover& c, album::PhotoBox& b, double fiftieths, std::string_view colour) {
  b.frame = album::BoxFrame{.border = c.cq(fiftieths), .borderColour = std::string(colour), .corner = 0};
}

// The last two blocks drawn (a ring) lie beneath the photos.
void ringUnder(cover& c) {
  // Call this straight after ringLine: a block drawn in between would be moved in place of part of
  // the ring. With fewer than two blocks on the sheet, end() - 2 would point before the first.
  for (auto it = c.sheet->blocks.end() - 2; it != c.sheet->blocks.end(); ++it) it->over = false;
}

// Words centred in the square of `side` short sides centred on (x, y).
void inSquare(cover& c, double x, double y, double side, const words& line) {
  // One length becomes two different shares, so that the area is square on paper: 0.35 short sides
  // on a 12 × 10 page is 0.292 of the width but 0.35 of the height.
  const double w = side * c.shortSide / c.W;
  const double h = tall(c, side);
  c.centred(c.front, x - w / 2, y - h / 2, w, h, {line});
}

// Counts bytes, so a single letter of four UTF-8 bytes passes the length test and is turned away
// by the digit test. Without that, tiles would cut such a letter in half.
bool fourDigits(std::string_view t) {
  return t.size() == 4 && std::all_of(t.begin(), t.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

void diploma(cover& c) {
  // The photo's height as a share of the page: 0.24 on 12 × 10, but 0.192 on 8 × 10. The date
  // starts at 0.57 + s, which keeps it 0.03 below the circle on either page.
  const double s = tall(c, 0.24);
  c.paper(c.k.main);
  for (const coverPage* page : {&c.front, &c.back}) {
    c.box(*page, c.k.deeper, 0.05, 0.05, 0.9, 0.9, 0.12, 1);
    c.box(*page, c.k.deeper, 0.062, 0.062, 0.876, 0.876, 0.12, 1);
  }
  framed(c, c.circle(c.front, 0, 0.5, 0.54, 0.24), 0.3, c.k.deeper);
  c.centred(c.front, 0.06, 0.14, 0.88, 0.36, {c.serif(c.named, 5.2)});
  c.centred(c.front, 0.06, 0.57 + s, 0.88, 0.08, {c.caps(c.date, 0.85)});
  c.centred(c.back, 0.06, 0.45, 0.88, 0.1, {oneLine(c.caps(c.both, 1))});
}

void tiles(cover& c) {
  // The paper here is the lighter ink, not main, so words set straight on it need their own
  // colour. The names stand on the main block and keep the usual one.
  const std::string reading = readOn(c.k.lighter);
  std::string year = c.yearOr();
  // Only a year of four digits stands in two lines; a letter of four bytes stays whole.
  if (fourDigits(year)) year = year.substr(0, 2) + "\n" + year.substr(2);
  c.paper(c.k.lighter);
  c.photo(c.front, 0, 0, 0, 0.5, 0.5);
  c.photo(c.front, 1, 0.5, 0.5, 0.5, 0.5);
  c.block(c.front, c.k.main, 0.5, 0, 0.5, 0.5);
  c.centred(c.front, 0.53, 0.06, 0.41, 0.41, {upper(c.bold(c.named, 6)), dateLine(c, 0.8, 0.6)});
  c.centred(c.front, 0.06, 0.53, 0.41, 0.41, {in(spaced(c.bold(year, 7.4), -0.04), reading)});
  c.centred(c.back, 0.06, 0.45, 0.88, 0.1, {in(oneLine(c.caps(c.both, 0.95)), reading)});
}

void spotlight(cover& c) {
  // The height limits a wide page and the width a narrow one: on 12 × 10 the side is min(8.16,
  // 6.6) / 10 = 0.66. The names then start at 0.71, just under the square that ends at 0.70.
  const double S = side(c, 0.68, 0.66);
  c.paper(c.k.main);
  c.square(c.front, 0, 0.5, 0.04, S).melt = "out";
  c.centred(c.front, 0.06, 0.05 + tall(c, S), 0.88, 0.22,
            {in(spaced(upper(c.serif(c.named, 4.4)), 0.14), c.k.accent), in(dateLine(c, 0.85, 1), c.k.accent)});
  c.backTitle(in(oneLine(c.caps(c.both, 0.95)), c.k.accent));
}

void timeline(cover& c) {
  const double E = side(c, 0.18, 0.2);
  // The circles hang from 0.46, so the rule always runs 0.04 of the height below them. On 12 × 10,
  // E is 0.2 and the rule lies at 0.7.
  const double r = 0.5 + tall(c, E);
  c.paper(c.k.main);
  c.centred(c.front, 0.06, 0.06, 0.88, 0.3, {upper(c.bold(c.named, 10))});
  c.across(c.front, c.k.ink, 0.08, r, 0.84, 0.12, 0.6);
  // Stops at the first missing pick, so two picks leave the right half of the rule empty instead
  // of spreading out. The centres are 0.14, 0.38, 0.62 and 0.86.
  for (int i = 0; i < 4 && c.has(i); ++i) {
    const double x = 0.14 + 0.24 * i;
    c.circle(c.front, i, x, 0.46, E);
    // The circle above takes its top edge as y, but a disc takes its centre, which is why r puts
    // the dot right on the rule.
    c.disc(c.front, c.k.deeper, x, r, 0.028);
  }
  c.centred(c.front, 0.06, r + 0.06, 0.88, 0.08, {c.caps(c.date, 0.85)});
  c.backTitle(oneLine(c.caps(c.both, 0.95)));
}

void bigtitle(cover& c) {
  c.paper(c.k.main);
  c.photo(c.front, 0, 0.3, 0.25, 0.4, 0.36).shadow = 0.35;
  // The area for the names, 0.06 to 0.80, has the same middle as the photo, 0.43, so the names are
  // set across the photo on purpose.
  c.centred(c.front, 0.06, 0.06, 0.88, 0.74, {styled(spaced(upper(c.bold(c.named, 14)), -0.03), onPaper())});
  c.centred(c.front, 0.06, 0.86, 0.88, 0.06, {c.caps(c.date, 1)});
  c.centred(c.back, 0.06, 0.45, 0.88, 0.1, {oneLine(c.caps(c.both, 0.95))});
}

void mortarboard(cover& c) {
  const double D = side(c, 0.44, 0.46);
  c.paper(c.k.main);
  c.circle(c.front, 0, 0.5, 0.18, D);
  c.drawing(c.front, "mortarboard", c.k.ink, 0.24, 0.07, 0.52, 0.2);
  c.drawing(c.front, "tassel", c.k.deeper, 0.715, 0.15, 0.05, 0.19);
  // The circle starts at 0.18, so this leaves 0.05 below it. The cap reaches down to 0.27 and
  // overlaps the top of the photo.
  c.centred(c.front, 0.06, 0.23 + tall(c, D), 0.88, 0.2, {c.serif(c.named, 5.4), dateLine(c, 0.85, 1)});
  c.backTitle(c.serif(c.named, 3));
}

void jersey(cover& c) {
  const std::string ink = c.k.ink;
  // Solid figures with an ink outline and an ink copy set off behind them.
  const textLook numbered = [ink](album::TextBox& t) {
    t.outline = 0.012;
    t.outlineColour = ink;
    // With no blur the copy keeps a hard edge, and equal x and y set it off along the diagonal.
    t.echoes.push_back(album::Echo{.x = 0.027, .y = 0.027, .blur = 0, .colour = ink});
  };
  c.paper(c.k.main);
  c.centred(c.front, 0.06, 0.1, 0.88, 0.12, {spaced(upper(c.bold(c.named, 7)), 0.08)});
  c.centred(c.front, 0.06, 0.24, 0.88, 0.56,
            {styled(in(oneLine(spaced(c.bold(c.shortYearOr(), 30), -0.02)), c.k.accent), numbered)});
  c.centred(c.front, 0.06, 0.84, 0.88, 0.06, {c.caps(c.date, 0.85)});
  // The photo takes the whole back page, so this design has no back title, and the front carries
  // words alone.
  c.photo(c.back, 0, 0, 0, 1, 1);
}

void pennant(cover& c) {
  c.paper(c.k.main);
  c.photo(c.front, 0, 0.1, 0.06, 0.8, 0.46);
  // The pole stands just left of the flag's edge at 0.1 and runs from 0.54 to 0.90, past the
  // flag's lower edge at 0.78.
  c.down(c.front, c.k.ink, 0.095, 0.54, 0.36, 0.6, 1);
  c.drawing(c.front, "pennant", c.k.deeper, 0.1, 0.56, 0.8, 0.22);
  c.stack(c.front, "left", {turned(in(upper(c.bold(c.named, 6)), readOn(c.k.deeper)), -2)}, 0.14, 0.6, 0.48, 0.14,
          0.5);
  c.centred(c.front, 0.06, 0.86, 0.88, 0.06, {c.caps(c.date, 0.85)});
  c.backTitle(c.bold(c.named, 3));
}

void notebook(cover& c) {
  const std::string reading = readOn(c.k.pale);
  c.paper(c.k.pale);
  c.sheet->pattern = album::Pattern{.name = "ruled", .colour = c.k.lighter, .opacity = 0.8, .size = c.cq(2.2), .page = ""};
  // The margin line has the full page height, 0 to 1, and so is carried on into the bleed at both
  // ends.
  c.down(c.front, c.k.deeper, 0.12, 0, 1, 0.15, 0.7);
  album::PhotoBox& b = c.photo(c.front, 0, 0.24, 0.1, 0.6, 0.44);
  b.rotate = -2;
  b.shadow = 0.3;
  // The two tapes hold opposite corners: one near the left end of the top edge, the other near the
  // right end of the bottom edge.
  b.holders = {album::Holder{.kind = "tape", .at = 0.1, .bottom = false, .turn = -30, .colour = ""},
               album::Holder{.kind = "tape", .at = 0.9, .bottom = true, .turn = -30, .colour = ""}};
  c.centred(c.front, 0.16, 0.62, 0.78, 0.3, {in(c.script(c.named, 8), reading), in(dateLine(c, 0.85, 1), reading)});
  c.backTitle(in(oneLine(c.script(c.named, 5)), reading), reading);
}

void honours(cover& c) {
  c.paper(c.k.main);
  // The span returned says where the names really begin and end, which depends on how many lines
  // they take. Everything below is placed from it, so the names must be set first.
  const stackSpan names = c.centred(c.front, 0.06, 0.38, 0.88, 0.2, {spaced(upper(c.serif(c.named, 5)), 0.12)});
  const double t = names.top, b = names.bottom;
  // Each pass draws a double rule, the upper pair first. For names from 0.43 to 0.53 the pairs
  // start at 0.38 and 0.56, the stars at 0.30 and 0.68, and the date area at 0.60.
  for (double y : {t - 0.05, b + 0.03}) {
    c.across(c.front, c.k.accent, 0.15, y, 0.7, 0.12, 1);
    c.across(c.front, c.k.accent, 0.15, y + 0.012, 0.7, 0.12, 1);
  }
  c.drawing(c.front, "stars", c.k.accent, 0.3, t - 0.13, 0.4, 0.05);
  c.centred(c.front, 0.06, b + 0.07, 0.88, 0.06, {c.caps(c.date, 0.85)});
  c.drawing(c.front, "stars", c.k.accent, 0.3, b + 0.15, 0.4, 0.05);
  c.drawing(c.back, "stars", c.k.accent, 0.3, 0.475, 0.4, 0.05);
}

void rosette(cover& c) {
  const double D = 0.32;
  // Half the diameter of 0.32 is added to 0.1, so the top of the rosette stays at 0.1 of the
  // height on any page shape. On 12 × 10 the centre is at 0.26.
  const double y = 0.1 + 0.16 * c.shortSide / c.H;
  const double w = D * c.shortSide / c.W, h = tall(c, D);
  c.paper(c.k.main);
  c.photo(c.front, 0, 0, 0, 1, 1);
  c.drawing(c.front, "tail", c.k.deeper, 0.66, y, 0.2, 0.26);
  c.drawing(c.front, "rosette", c.k.accent, 0.76 - w / 2, y - h / 2, w, h);
  // Blocks lie beneath the photos unless told otherwise, and here the photo fills the page, so
  // without this the disc would be hidden.
  c.disc(c.front, c.k.main, 0.76, y, 0.68 * D).over = true;
  inSquare(c, 0.76, y, 0.5 * D, oneLine(c.bold(c.yearOr(), 4)));
  // Darkens the lower part of the photo, from 0.6 down, because the white names and date are set
  // there.
  c.shade(c.front, "#000000", "up", 0, 0.6, 1, 0.4, 0.4);
  c.stack(c.front, "left", {in(c.serif(c.named, 4.6), "#FFFFFF"), in(dateLine(c, 0.85, 0.6), "#FFFFFF")}, 0.06, 0.74,
          0.6, 0.2, 1);
  c.backTitle(c.serif(c.named, 3));
}

void chalkboard(cover& c) {
  const std::string chalk = mixHex(c.k.ink, c.k.main, 0.08);
  c.paper(c.k.main);
  for (const coverPage* page : {&c.front, &c.back}) c.box(*page, c.k.deeper, 0.03, 0.03, 0.94, 0.94, 0.8, 1);
  album::PhotoBox& b = c.photo(c.front, 0, 0.56, 0.1, 0.34, 0.38);
  framed(c, b, 0.6, "#FFFFFF");
  b.rotate = 5;
  // A pin at the photo's top edge. It must lie over the photo, or its lower half would vanish
  // behind it.
  c.disc(c.front, c.k.accent, 0.72, 0.1, 0.02).over = true;
  c.centred(c.front, 0.08, 0.54, 0.84, 0.36, {in(c.script(c.named, 9), chalk), in(dateLine(c, 0.9, 1), chalk)});
  c.backTitle(in(oneLine(c.script(c.named, 5)), chalk));
}

void bookshelf(cover& c) {
  struct book {
    std::string colour;
    double w, h, x;
  };
  // Each x is the x before it plus that book's width plus a gap of 0.008, as in 0.08 + 0.05 +
  // 0.008 = 0.138. Changing a width means moving each book to its right.
  const book books[] = {
      {c.k.deeper, 0.05, 0.30, 0.08},
      {c.k.lighter, 0.05, 0.26, 0.138},
      {mixHex(c.k.main, c.k.deeper, 0.5), 0.04, 0.28, 0.196},
      {c.k.ink, 0.11, 0.40, 0.244},
      {mixHex(c.k.lighter, c.k.pale, 0.5), 0.06, 0.27, 0.362},
      {c.k.deeper, 0.04, 0.31, 0.43},
      {mixHex(c.k.deeper, "#000000", 0.3), 0.05, 0.25, 0.478},
      {c.k.lighter, 0.06, 0.29, 0.536},
      {mixHex(c.k.main, c.k.deeper, 0.7), 0.04, 0.24, 0.604},
  };
  c.paper(c.k.main);
  c.photo(c.front, 0, 0.1, 0.06, 0.8, 0.36);
  // The heights are measured up from the shelf, so the books all stand on 0.88 whatever their
  // size.
  for (const book& b : books) c.block(c.front, b.colour, b.x, 0.88 - b.h, b.w, b.h);
  c.block(c.front, c.k.ink, 0.04, 0.88, 0.92, 0.02);
  // The fourth book is the widest and carries the names, so this index has to follow it if the
  // table is reordered.
  const book& spine = books[3];
  // The words run along the spine, so their length comes from the book's height, 0.36, and their
  // depth from its width, 0.088. This leaves a margin at the ends and the sides.
  c.upright(c.front, spine.x + spine.w / 2, 0.88 - spine.h / 2, 0.9 * spine.h, 0.8 * spine.w, -90,
            in(spaced(upper(c.serif(c.both, 2.6)), 0.12), readOn(c.k.ink)));
  c.centred(c.front, 0.06, 0.92, 0.88, 0.04, {c.caps(c.date, 0.8)});
  c.backTitle(c.serif(c.named, 3));
}

void blueprint(cover& c) {
  const std::string white = "#FFFFFF";
  c.paper(c.k.main);
  c.sheet->pattern = album::Pattern{.name = "grid", .colour = white, .opacity = 0.15, .size = c.cq(2.5), .page = ""};
  album::PhotoBox& b = c.photo(c.front, 0, 0.2, 0.12, 0.6, 0.48);
  b.tone = "mono";
  b.contrast = 0.1;
  framed(c, b, 0.15, white);
  // A measuring line below the photo: it spans the photo's own width, 0.2 to 0.8, and the two
  // short ticks at its ends are centred on it. Move the photo sideways and these three must
  // follow.
  c.across(c.front, white, 0.2, 0.63, 0.6, 0.1, 1);
  c.down(c.front, white, 0.2, 0.62, 0.02, 0.1, 1);
  c.down(c.front, white, 0.8, 0.62, 0.02, 0.1, 1);
  c.centred(c.front, 0.06, 0.68, 0.88, 0.24,
            {in(spaced(upper(c.bold(c.named, 5.4)), 0.3), white), in(dateLine(c, 0.8, 1), white)});
  c.backTitle(in(c.bold(c.named, 3), white));
}

void tassel(cover& c) {
  const double D = side(c, 0.48, 0.46);
  c.paper(c.k.main);
  c.drawing(c.front, "tassel", c.k.accent, 0.44, 0, 0.12, 0.26);
  framed(c, c.circle(c.front, 0, 0.5, 0.28, D), 0.4, c.k.accent);
  c.centred(c.front, 0.06, 0.32 + tall(c, D), 0.88, 0.18, {c.serif(c.named, 5), dateLine(c, 0.85, 1)});
  c.backTitle(c.serif(c.named, 3));
}

void yearbook(cover& c) {
  const int cells[] = {1, 2, 3, 4, 0, 5, 6, 7, 8};  // the pick of each cell in reading order
  c.paper(c.k.main);
  for (int i = 0; i < 9; ++i) {
    const int n = cells[i];
    // Skips the cell instead of ending the loop, because the first pick sits in the fifth cell:
    // with a single photo, four empty cells come before it.
    if (!c.has(n)) continue;
    album::PhotoBox& b = c.photo(c.front, n, 0.12 + 0.26 * (i % 3), 0.06 + 0.22 * (i / 3), 0.24, 0.2);
    if (n == 0) {
      framed(c, b, 0.5, c.k.deeper);
    } else {
      b.tone = "mono";
      b.fade = 0.25;
    }
  }
  c.centred(c.front, 0.06, 0.73, 0.88, 0.2, {c.serif(c.named, 5.4), dateLine(c, 0.85, 1)});
  c.backTitle(c.serif(c.named, 3));
}

void goldbar(cover& c) {
  c.paper(c.k.main);
  c.photo(c.front, 0, 0.12, 0.08, 0.76, 0.52);
  c.block(c.front, c.k.accent, 0, 0.66, 1, 0.13).foil = "gold";
  // The names stay within the bar, which runs from 0.66 to 0.79, and take the paper's colour
  // because they stand on the accent ink.
  c.centred(c.front, 0.06, 0.67, 0.88, 0.11, {in(oneLine(spaced(upper(c.bold(c.both, 6)), 0.14)), c.k.main)});
  c.centred(c.front, 0.06, 0.83, 0.88, 0.06, {in(c.caps(c.date, 0.85), c.k.accent)});
  c.backTitle(in(c.serif(c.named, 3), c.k.accent));
}

void badges(cover& c) {
  const double D = side(c, 0.28, 0.3);
  const double s = tall(c, D);
  // The photo is placed by its top edge but the disc and the ring by their centre, so half the
  // height is added to line up the three. On 12 × 10 that is 0.3 + 0.15 = 0.45.
  const double y = 0.3 + s / 2;
  c.paper(c.k.main);
  c.circle(c.front, 0, 0.2, 0.3, D);
  c.disc(c.front, c.k.deeper, 0.5, y, D);
  c.ringLine(c.front, c.k.deeper, c.k.main, 0.8, y, D, 0.3, 1);
  ringUnder(c);
  // The largest square inside a circle has a side of about 0.707 of the diameter, so 0.7 keeps the
  // words within the round edge.
  inSquare(c, 0.5, y, 0.7 * D, in(oneLine(c.bold(c.shortYearOr(), 7)), readOn(c.k.deeper)));
  inSquare(c, 0.8, y, 0.7 * D, in(oneLine(c.serif(c.letter(0), 9)), c.k.deeper));
  c.centred(c.front, 0.06, 0.35 + s, 0.88, 0.2, {c.serif(c.named, 5.4), dateLine(c, 0.85, 1)});
  c.backTitle(c.serif(c.named, 3));
}

void recordcard(cover& c) {
  const std::string k = c.onWhite();
  const double step = 3.5 * c.shortSide / 50 / c.H;
  c.paper(c.k.main);
  c.block(c.front, "#FFFFFF", 0.08, 0.2, 0.84, 0.62).shadow = 0.3;
  // The first line is one step down because the heading rule takes 0.2 itself. On 12 × 10 the step
  // is 0.07 and the last line falls at 0.76; the next, 0.83, would lie off the card, which ends at
  // 0.82.
  for (int i = 1; 0.2 + i * step < 0.81; ++i) c.across(c.front, c.k.lighter, 0.08, 0.2 + i * step, 0.84, 0.1, 1);
  c.across(c.front, c.k.deeper, 0.08, 0.2, 0.84, 0.4, 1);
  album::PhotoBox& b = c.photo(c.front, 0, 0.62, 0.12, 0.26, 0.3);
  b.rotate = 6;
  b.shadow = 0.4;
  // The names end at 0.60, clear of the photo that starts at 0.62. The date lies below the photo
  // and may run wider.
  c.stack(c.front, "left", {in(c.script(c.named, 5), k)}, 0.12, 0.44, 0.48, 0.2, 1);
  c.stack(c.front, "left", {in(oneLine(c.script(c.date, 3.6)), k)}, 0.12, 0.66, 0.76, 0.1, 0.5);
  c.backTitle(c.serif(c.named, 3));
}

}  // namespace

// The table is built on the first call, and later calls return the same rows. The golden test
// stores each drawing under its id, so renaming an id or changing what a draw function lays down
// means writing the kept file again.
const std::vector<coverDesign>& graduationDesigns() {
  static const std::vector<coverDesign> rows = {
      {.id = "diploma", .name = "Diploma", .draw = diploma},
      {.id = "tiles", .name = "Tiles", .deep = true, .draw = tiles},
      {.id = "spotlight", .name = "Spotlight", .deep = true, .draw = spotlight},
      {.id = "timeline", .name = "Timeline", .draw = timeline},
      {.id = "bigtitle", .name = "Big title", .draw = bigtitle},
      {.id = "mortarboard", .name = "Mortarboard", .grouped = true, .draw = mortarboard},
      {.id = "jersey", .name = "Jersey", .deep = true, .draw = jersey},
      {.id = "pennant", .name = "Pennant", .draw = pennant},
      {.id = "notebook", .name = "Notebook", .grouped = true, .draw = notebook},
      {.id = "honours", .name = "Honours", .deep = true, .draw = honours},
      {.id = "rosette", .name = "Rosette", .draw = rosette},
      {.id = "chalkboard", .name = "Chalkboard", .deep = true, .draw = chalkboard},
      {.id = "bookshelf", .name = "Bookshelf", .draw = bookshelf},
      {.id = "blueprint", .name = "Blueprint", .deep = true, .draw = blueprint},
      {.id = "tassel", .name = "Tassel", .deep = true, .draw = tassel},
      {.id = "yearbook", .name = "Yearbook", .draw = yearbook},
      {.id = "goldbar", .name = "Gold bar", .deep = true, .draw = goldbar},
      {.id = "badges", .name = "Three badges", .grouped = true, .draw = badges},
      {.id = "recordcard", .name = "Record card", .draw = recordcard},
  };
  return rows;
}

}  // namespace covers

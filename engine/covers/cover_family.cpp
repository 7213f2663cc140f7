// The family covers: rows, walls and grids of several photos. Places drawn only "while a pick
// exists" never repeat a photo; the others take the kit's last pick again.
#include <algorithm>

#include "covers/cover_groups.h"
#include "covers/cover_kit.h"

namespace covers {

// Place i of n as a focus from 0 to 1: for n = 3 the places give 0, 0.5 and 1. A single place
// takes the middle, which also avoids dividing by zero.
double slide(int i, int n) { return n < 2 ? 0.5 : static_cast<double>(i) / (n - 1); }

album::PhotoBox& cover::tile(const coverPage& page, int64_t n, int column, int row, int grid, double x, double y,
                             double w, double h) {
  // The photo enlarged G times, its visible part moved to the cell's place in the grid.
  album::PhotoBox& b = photo(page, n, x, y, w, h);
  // Zoom and focus have to use the same grid. At 3, a cell shows a third of the photo each way,
  // and focuses of 0, 0.5 and 1 make neighbouring cells continue one another.
  b.zoom = grid;
  b.focusX = slide(column, grid);
  b.focusY = slide(row, grid);
  return b;
}

namespace {

// Replaces the box's whole frame, so call it once with both border and corner. cq turns both into
// page lengths, the unit of c.W.
void framed(const cover& c, album::PhotoBox& b, double fiftieths, std::string_view colour, double corner = 0) {
  b.frame = album::BoxFrame{.border = c.cq(fiftieths), .borderColour = std::string(colour), .corner = c.cq(corner)};
}

// The date in capitals as the second line of a title, with before as the space that parts it from
// the names.
words dateLine(const cover& c, double size, double before) { return gap(c.caps(c.date, size), before); }

// The four bars of the last box drawn, set over the photos.
void boxOver(cover& c) {
  // Call this directly after c.box, with no block drawn in between: it takes the last four entries
  // on the sheet, whatever they are, and needs at least four to be there.
  auto& blocks = c.sheet->blocks;
  for (size_t i = blocks.size() - 4; i < blocks.size(); ++i) blocks[i].over = true;
}

// The photo takes the top 60 percent at full width and the words start at 0.65, so the two do not
// meet.
void rollcall(cover& c) {
  c.paper(c.k.main);
  c.photo(c.front, 0, 0, 0, 1, 0.6);
  c.centred(c.front, 0.06, 0.65, 0.88, 0.28, {c.serif(c.named, 6), dateLine(c, 0.85, 1.6)});
  c.backTitle(c.caps(c.both, 1));
}

void home(cover& c) {
  c.paper(c.k.main);
  c.photo(c.front, 0, 0.22, 0.09, 0.56, 0.58).mask = "house";
  c.centred(c.front, 0.06, 0.71, 0.88, 0.22, {c.serif(c.named, 5.6), dateLine(c, 0.95, 1.4)});
  // The back takes the second photo in the same house mask, with the date alone beneath it.
  c.photo(c.back, 1, 0.4, 0.34, 0.2, 0.24).mask = "house";
  c.centred(c.back, 0.06, 0.62, 0.88, 0.06, {c.caps(c.date, 0.9)});
}

void circles(cover& c) {
  // The diameter is held to 0.42 of the height so that three circles and the words fit. On a page
  // twice as wide as tall the lowest circle ends at 0.1 + 1.55 × 0.42 = 0.751, and the words run
  // from 0.791 to 0.991.
  const double S = std::min(0.4 * c.W, 0.42 * c.H) / c.shortSide;  // in short sides
  const double s = S * c.shortSide / c.H;
  c.paper(c.k.main);
  framed(c, c.circle(c.front, 0, 0.32, 0.1, S), 0.7, c.k.main);
  framed(c, c.circle(c.front, 1, 0.68, 0.1, S), 0.7, c.k.main);
  // The third circle starts 0.55 of a diameter lower, between the first two, and overlaps them.
  // The border in the paper's colour keeps the edges apart.
  framed(c, c.circle(c.front, 2, 0.5, 0.1 + 0.55 * s, S), 0.7, c.k.main);
  c.centred(c.front, 0.06, 1.55 * s + 0.1 + 0.04, 0.88, 0.2, {c.serif(c.named, 5), dateLine(c, 0.9, 1.2)});
  framed(c, c.circle(c.back, 3, 0.5, 0.32, 0.24), 0.7, c.k.main);
}

void fourphotos(cover& c) {
  // Each photo is 0.494 wide, so the second starts at 0.506: a gap of 0.012 in the middle and no
  // margin outside.
  const double places[4][2] = {{0, 0}, {0.506, 0}, {0, 0.506}, {0.506, 0.506}};
  c.paper(c.k.main);
  for (int n = 0; n < 4; ++n) {
    // A place without a pick stays bare paper instead of repeating a photo.
    if (c.has(n)) c.photo(c.front, n, places[n][0], places[n][1], 0.494, 0.494);
  }
  // The panel covers the point where the four photos meet; without over it would lie beneath them
  // and the words would stand on the pictures.
  c.block(c.front, c.k.main, 0.22, 0.39, 0.56, 0.22).over = true;
  c.centred(c.front, 0.24, 0.4, 0.52, 0.2, {c.serif(c.named, 3.6), dateLine(c, 0.8, 1)});
  c.backTitle(c.serif(c.named, 3));
}

void triptych(cover& c) {
  // With a width of 0.253 these leave equal gaps of 0.0205, and the row runs from 0.1 to 0.9.
  const double xs[] = {0.1, 0.3735, 0.647};
  c.paper(c.k.main);
  for (int n = 0; n < 3; ++n) c.photo(c.front, n, xs[n], 0.14, 0.253, 0.5);
  c.centred(c.front, 0.06, 0.69, 0.88, 0.22, {c.serif(c.named, 4.8), dateLine(c, 0.95, 1.2)});
  c.photo(c.back, 3, 0.4, 0.3, 0.2, 0.3);
  c.centred(c.back, 0.06, 0.64, 0.88, 0.06, {c.caps(c.date, 0.9)});
}

void wrap(cover& c) {
  c.paper(c.k.main);
  c.spreadPhoto();
  // One photo runs across both pages, so the same shade goes on each; otherwise the darkening
  // would stop at the fold. The white words start at 0.7, inside the shaded half.
  c.shade(c.front, "#000000", "up", 0, 0.5, 1, 0.5, 0.45);
  c.shade(c.back, "#000000", "up", 0, 0.5, 1, 0.5, 0.45);
  c.stack(c.front, "center",
          {in(spaced(upper(c.serif(c.named, 3.8)), 0.14), "#FFFFFF"), in(dateLine(c, 1, 1.4), "#FFFFFF")}, 0.06,
          0.7, 0.88, 0.22, 1);
}

void wall(cover& c) {
  const double S = std::min(0.26 * c.W, 0.3 * c.H) / c.shortSide;
  // A step of 1.115 sides leaves a gap of 0.115 of a side, the same length across and down because
  // it is divided by W and H separately.
  const double A = 1.115 * S * c.shortSide;  // between neighbouring centres and rows
  c.paper(c.k.main);
  int row = 0;
  for (int i = 0; i < 6 && c.has(i); ++i) {
    // Keeps the last row that was filled, so the words move up when there are few photos. On a
    // square page they start at about 0.68 after six photos and at 0.39 after three.
    row = i / 3;
    c.square(c.front, i, 0.5 + (i % 3 - 1) * A / c.W, 0.08 + row * A / c.H, S);
  }
  const double Y = 0.08 + row * A / c.H + S * c.shortSide / c.H + 0.05;
  c.centred(c.front, 0.06, Y, 0.88, 0.22, {c.serif(c.named, 6), dateLine(c, 0.85, 1.2)});
  c.backTitle(c.serif(c.named, 3));
}

void clothesline(cover& c) {
  struct peg {
    double x, y, turn;
  };
  // The tops differ slightly and the turns alternate, so the prints seem to hang loosely. The
  // photos are 0.26 wide, and the last still ends at 0.92.
  const peg pegs[] = {{0.07, 0.16, -5}, {0.37, 0.18, 3}, {0.66, 0.16, -2}};
  c.paper(c.k.main);
  c.across(c.front, c.k.ink, 0, 0.13, 1, 0.12, 0.7);
  for (int n = 0; n < 3; ++n) {
    const peg& p = pegs[n];
    album::PhotoBox& b = c.photo(c.front, n, p.x, p.y, 0.26, 0.3);
    b.card = true;
    b.rotate = p.turn;
    b.shadow = 0.3;
    // The peg is centred on its photo: 0.115 plus half of 0.03 is 0.13, half the photo's width. It
    // starts above the photo's top edge and has to lie over it to seem to hold it.
    c.block(c.front, c.k.deeper, p.x + 0.115, p.y - 0.045, 0.03, 0.06).over = true;
  }
  c.centred(c.front, 0.06, 0.7, 0.88, 0.24, {c.script(c.named, 8), dateLine(c, 0.85, 1.2)});
  c.backTitle(oneLine(c.script(c.named, 5)));
}

void steps(cover& c) {
  // Four photos of falling heights, all standing on one line.
  const double places[4][3] = {{0.08, 0.3, 0.62}, {0.295, 0.38, 0.54}, {0.51, 0.48, 0.44}, {0.725, 0.58, 0.34}};
  // In each row of the table top and height add up to 0.92, the common ground line; change one and
  // the other has to follow. The columns are 0.215 apart and 0.195 wide.
  c.paper(c.k.main);
  c.centred(c.front, 0.06, 0.05, 0.88, 0.22, {upper(c.bold(c.named, 7)), dateLine(c, 0.8, 0.8)});
  for (int n = 0; n < 4; ++n) c.photo(c.front, n, places[n][0], places[n][1], 0.195, places[n][2]);
  c.backTitle(c.serif(c.named, 3));
}

void ninetiles(cover& c) {
  const std::string reading = readOn(c.k.deeper);
  c.paper(c.k.main);
  for (int r = 0; r < 3; ++r) {
    for (int col = 0; col < 3; ++col) {
      if (r == 1 && col == 1) {
        // The middle cell holds the names instead of its part of the photo. Its 0.356 is 0.06 +
        // 0.296, the place the grid formula gives for column and row 1, so it has to move with the
        // grid.
        c.block(c.front, c.k.deeper, 0.356, 0.356, 0.284, 0.284);
        c.centred(c.front, 0.376, 0.376, 0.244, 0.244,
                  {in(c.serif(c.named, 2.8), reading), in(dateLine(c, 0.55, 0.6), reading)});
        continue;
      }
      // Eight cells show parts of the same photo 0. The step of 0.296 less the width of 0.284
      // leaves a gap of 0.012.
      c.tile(c.front, 0, col, r, 3, 0.06 + 0.296 * col, 0.06 + 0.296 * r, 0.284, 0.284);
    }
  }
  c.backTitle(c.serif(c.named, 3));
}

void crest(cover& c) {
  const double D = std::min(0.68 * c.W, 0.66 * c.H) / c.shortSide;  // the ring's size in short sides
  const double d = D * c.shortSide / c.H;
  const double y = 0.1 + d / 2;  // the ring's centre
  // Side of the square for the names, as a page length. Its diagonal is 0.55 × 1.414, about 0.78
  // of the ring's size, which keeps the corners inside the ring of words at 0.86.
  const double E = 0.55 * D * c.shortSide;
  c.paper(c.k.main);
  c.ringLine(c.front, c.k.ink, c.k.main, 0.5, y, D, 0.3, 1);
  c.ringLine(c.front, c.k.ink, c.k.main, 0.5, y, 0.91 * D, 0.1, 0.7);
  c.ringOf(c.front, c.ringWords(1), c.k.ink, 0.5, y, 0.86 * D, 1.3, 0.22);
  c.centred(c.front, 0.5 - E / (2 * c.W), y - E / (2 * c.H), E / c.W, E / c.H, {c.serif(c.named, 4.4)});
  c.centred(c.front, 0.06, y + d / 2 + 0.04, 0.88, 0.08, {c.caps(c.date, 0.85)});
  // The front has no photo, so the first pick fills the back.
  c.photo(c.back, 0, 0, 0, 1, 1);
}

void generations(cover& c) {
  c.paper(c.k.main);
  // The title box is just 0.13 high, above photos that start at 0.2, so the names are held to one
  // line.
  c.centred(c.front, 0.06, 0.04, 0.88, 0.13, {oneLine(c.serif(c.named, 5)), dateLine(c, 0.8, 0.6)});
  const double tops[] = {0.2, 0.45, 0.7};
  for (int n = 0; n < 3; ++n) c.photo(c.front, n, 0.08, tops[n], 0.84, 0.22);
  c.backTitle(c.serif(c.named, 3));
}

// A street sign across the page at y, h high: a panel in the main ink over the photo, an inset
// outline and the names and date in the reading colour.
void sign(cover& c, const coverPage& page, double y, double h, double nameSize) {
  const std::string reading = readOn(c.k.main);
  // The outline sits 0.015 of the width inside the panel. Converted to a share of the height, the
  // same distance applies at top and bottom.
  const double inset = 0.015 * c.W / c.H;
  c.block(page, c.k.main, 0.12, y, 0.76, h).over = true;
  c.box(page, reading, 0.135, y + inset, 0.73, h - 2 * inset, 0.25, 1);
  // Has to follow c.box at once, before another block is added. The panel lies over the photo, so
  // the outline has to be raised too.
  boxOver(c);
  // Takes 0.03 off the top and bottom of the sign, so h has to be well above 0.06; the calls use
  // 0.2 and 0.14.
  c.stack(page, "center", {in(upper(c.bold(c.named, nameSize)), reading), in(dateLine(c, 0.8, 0.8), reading)}, 0.16,
          y + 0.03, 0.68, h - 0.06, 0.5);
}

void streetsign(cover& c) {
  c.paper(c.k.main);
  c.photo(c.front, 0, 0, 0, 1, 1);
  sign(c, c.front, 0.1, 0.2, 6);
  sign(c, c.back, 0.42, 0.14, 2.6);
}

void tree(cover& c) {
  const double P = std::min(0.18 * c.W, 0.18 * c.H) / c.shortSide;  // the parents' side
  const double C = std::min(0.2 * c.W, 0.2 * c.H) / c.shortSide;    // the children's side
  // p and ch are the two sizes as shares of the height, used for tops; P and C stay in short
  // sides, as circle takes them.
  const double p = P * c.shortSide / c.H;
  const double ch = C * c.shortSide / c.H;
  c.paper(c.k.main);
  c.centred(c.front, 0.06, 0.04, 0.88, 0.12, {oneLine(c.serif(c.named, 5))});
  framed(c, c.circle(c.front, 0, 0.33, 0.2, P), 0.15, c.k.ink);
  framed(c, c.circle(c.front, 1, 0.67, 0.2, P), 0.15, c.k.ink);
  const double children[] = {0.2, 0.5, 0.8};
  for (int i = 0; i < 3; ++i) {
    const double x = children[i];
    framed(c, c.circle(c.front, 2 + i, x, 0.28 + p, C), 0.15, c.k.ink);
    // The children's bar lies at 0.24 + p, halfway between the parents' lower edge and the
    // children's upper edge, so this line of 0.04 just reaches the child.
    c.down(c.front, c.k.ink, x, 0.24 + p, 0.04, 0.12, 0.8);
  }
  // Runs from the edge of one parent to the edge of the other. On a square page P is 0.18, so it
  // starts at 0.42 and is 0.16 long, ending at 0.58.
  c.across(c.front, c.k.ink, 0.33 + (P / 2) * c.shortSide / c.W, 0.2 + p / 2, 0.34 - P * c.shortSide / c.W, 0.12, 0.8);
  // Drops from the middle of the parents' line to the children's bar: 0.2 + p / 2 plus 0.04 + p /
  // 2 is 0.24 + p.
  c.down(c.front, c.k.ink, 0.5, 0.2 + p / 2, 0.04 + p / 2, 0.12, 0.8);
  c.across(c.front, c.k.ink, 0.2, 0.24 + p, 0.6, 0.12, 0.8);
  c.centred(c.front, 0.06, 0.32 + p + ch, 0.88, 0.08, {c.caps(c.date, 0.85)});
  c.backTitle(c.serif(c.named, 3));
}

void stripes(cover& c) {
  const std::string reading = readOn(c.k.deeper);
  c.paper(c.k.main);
  // Both pages get the bands at the same heights, so the stripes run on across the cover. The
  // middle third is bare paper.
  for (const coverPage* page : {&c.front, &c.back}) {
    c.block(*page, c.k.lighter, 0, 0, 1, 0.333);
    c.block(*page, c.k.deeper, 0, 0.666, 1, 0.334);
  }
  framed(c, c.photo(c.front, 0, 0.14, 0.12, 0.72, 0.5), 0.8, "#FFFFFF", 2);
  // The words lie wholly on the bottom band, which is why their colour is chosen to read on the
  // deeper ink.
  c.centred(c.front, 0.06, 0.7, 0.88, 0.24, {in(upper(c.bold(c.named, 6)), reading), in(dateLine(c, 0.85, 1), reading)});
}

void gazette(cover& c) {
  const textLook boldType = [](album::TextBox& t) { t.bold = true; };
  c.paper(c.k.main);
  c.stack(c.front, "center", {styled(c.serif(c.named, 7.6), boldType)}, 0.06, 0.05, 0.88, 0.15, 1);
  c.across(c.front, c.k.ink, 0.06, 0.215, 0.88, 0.35, 1);
  c.across(c.front, c.k.ink, 0.06, 0.232, 0.88, 0.1, 1);
  // The date sits between the thin rules at 0.232 and 0.286; its box ends at 0.281, so moving a
  // rule means moving the date.
  c.stack(c.front, "left", {c.caps(c.date, 0.8)}, 0.06, 0.241, 0.88, 0.04, 0.5);
  c.across(c.front, c.k.ink, 0.06, 0.286, 0.88, 0.1, 1);
  c.photo(c.front, 0, 0.06, 0.31, 0.88, 0.62).tone = "mono";
  c.backTitle(c.serif(c.named, 3));
}

void nested(cover& c) {
  struct ring {
    double fiftieths;
    std::string colour;
  };
  // Widest first, because each later block covers the middle of the one before. Equal steps of 1.6
  // leave three bands of equal width.
  const ring rings[] = {{4.8, c.k.deeper}, {3.2, mixHex(c.k.main, c.k.deeper, 0.5)}, {1.6, mixHex(c.k.main, c.k.lighter, 0.6)}};
  c.paper(c.k.main);
  for (const ring& r : rings) {
    const double m = c.cq(r.fiftieths);
    // m is a page length, so it is divided by W for the sides and by H for top and bottom; one
    // shared fraction would give uneven bands on a page that is not square.
    c.block(c.front, r.colour, 0.22 - m / c.W, 0.15 - m / c.H, 0.56 + 2 * m / c.W, 0.46 + 2 * m / c.H);
  }
  c.photo(c.front, 0, 0.22, 0.15, 0.56, 0.46);
  c.centred(c.front, 0.06, 0.75, 0.88, 0.2, {c.serif(c.named, 5.4), dateLine(c, 0.85, 1)});
  c.backTitle(c.serif(c.named, 3));
}

void cornerblock(cover& c) {
  c.paper(c.k.main);
  c.photo(c.front, 0, 0, 0, 1, 1);
  c.photo(c.back, 1, 0, 0, 1, 1);
  // The panel reaches the left and bottom edges, as 0.74 + 0.26 is 1, and lies over the full-page
  // photo. The words keep inside it, ending at 0.51 of its 0.54.
  c.block(c.front, c.k.main, 0, 0.74, 0.54, 0.26).over = true;
  c.stack(c.front, "left", {c.serif(c.named, 4.4), dateLine(c, 0.8, 1)}, 0.05, 0.76, 0.46, 0.2, 0.5);
}

void capsule(cover& c) {
  c.paper(c.k.main);
  c.centred(c.front, 0.06, 0.1, 0.88, 0.23, {c.serif(c.named, 6)});
  album::PhotoBox& b = c.photo(c.front, 0, 0.08, 0.36, 0.84, 0.3);
  // A pill: no border, corners half the shorter side.
  b.frame = album::BoxFrame{.border = 0, .borderColour = "", .corner = std::min(b.area.width, b.area.height) / 2};
  c.centred(c.front, 0.06, 0.72, 0.88, 0.08, {c.caps(c.date, 0.95)});
  c.backTitle(c.serif(c.named, 3));
}

void scatter(cover& c) {
  struct print {
    double x, y, side, turn;
  };
  const print prints[] = {
      {0.21, 0.08, 0.3, -6}, {0.52, 0.05, 0.24, 4}, {0.79, 0.14, 0.26, 8}, {0.26, 0.4, 0.24, 5}, {0.62, 0.34, 0.32, -3}};
  // A page much wider than tall shrinks every top and side alike.
  const double k = std::min(1.0, 1.3 * c.H / c.W);
  const double L = std::min(c.W, 1.3 * c.H);
  c.paper(c.k.main);
  // Stops at the first missing pick, so fewer photos make a sparser scatter without repeats.
  for (int i = 0; i < 5 && c.has(i); ++i) {
    const print& p = prints[i];
    album::PhotoBox& b = c.square(c.front, i, p.x, p.y * k, p.side * L / c.shortSide);
    framed(c, b, 0.6, "#FFFFFF");
    b.rotate = p.turn;
    b.shadow = 0.3;
  }
  c.centred(c.front, 0.06, 0.78, 0.88, 0.17, {c.script(c.named, 8), dateLine(c, 0.85, 1)});
  c.backTitle(oneLine(c.script(c.named, 5)));
}

}  // namespace

const std::vector<coverDesign>& familyDesigns() {
  // Built on the first call and kept for the rest of the program, so the returned reference stays
  // valid. A new drawing function has to be listed here to be offered. Named fields have to follow
  // the order in which the struct declares them, and a flag left out keeps its default.
  static const std::vector<coverDesign> rows = {
      {.id = "rollcall", .name = "Roll call", .draw = rollcall},
      {.id = "home", .name = "Home", .grouped = true, .draw = home},
      {.id = "circles", .name = "Three circles", .grouped = true, .draw = circles},
      {.id = "fourphotos", .name = "Four photos", .draw = fourphotos},
      {.id = "triptych", .name = "Three in a row", .grouped = true, .draw = triptych},
      {.id = "wrap", .name = "Edge to edge", .draw = wrap},
      {.id = "wall", .name = "Photo wall", .grouped = true, .draw = wall},
      {.id = "clothesline", .name = "Washing line", .grouped = true, .draw = clothesline},
      {.id = "steps", .name = "Heights", .draw = steps},
      {.id = "ninetiles", .name = "Nine tiles", .draw = ninetiles},
      {.id = "crest", .name = "Crest", .deep = true, .grouped = true, .draw = crest},
      {.id = "generations", .name = "Generations", .draw = generations},
      {.id = "streetsign", .name = "Street sign", .deep = true, .draw = streetsign},
      {.id = "tree", .name = "Family tree", .grouped = true, .draw = tree},
      {.id = "stripes", .name = "Stripes", .deep = true, .featured = true, .draw = stripes},
      {.id = "gazette", .name = "Front page", .draw = gazette},
      {.id = "nested", .name = "Nested frames", .draw = nested},
      {.id = "cornerblock", .name = "Corner block", .draw = cornerblock},
      {.id = "capsule", .name = "Capsule", .draw = capsule},
      {.id = "scatter", .name = "Scatter", .draw = scatter},
  };
  return rows;
}

}  // namespace covers

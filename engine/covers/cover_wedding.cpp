// The wedding covers: the couple's names set apart, initials and ampersands filled with photos,
// and two photos side by side. Where the title gives a second name, most designs place the two
// names apart; with one name they fall back to a single line.
#include <algorithm>

#include "covers/cover_groups.h"
#include "covers/cover_kit.h"

namespace covers {

// The line is laid out flat in a box L long, centred on the point (x, y) given in shares of the
// page, and then turned. For a 12 × 10 front page with x 0.2 and length 0.72, L is 7.2 and the box
// starts at 12 + 2.4 - 3.6 = 10.8, left of the page's edge, so only the turn brings it inside.
// `length` is a share of the page's height and `depth` of its width, because the line stands on
// end.
void cover::upright(const coverPage& page, double x, double y, double length, double depth, double turn,
                    const words& line) {
  const double L = length * page.H;
  // Keep share 1: one line always wins, so a name only ever gets smaller, never split.
  const titleFit fit =
      fitTitle(*m, line.font, line.text, 1, 0.97 * L, depth * page.W, cq(line.size) * 72, line.spacing, 1);
  writeWords(*sheet, fit.lines, line.font, line.colour, "center", page.left + x * page.W - L / 2,
             y * page.H - fit.tall / 2, L, fit.points, line.spacing, turn);
}

namespace {

// The border is given in fiftieths of the page's short side, so it keeps its weight relative to
// the page on any album size.
void framed(const cover& c, album::PhotoBox& b, double fiftieths, std::string_view colour) {
  b.frame = album::BoxFrame{.border = c.cq(fiftieths), .borderColour = std::string(colour), .corner = 0};
}

words dateLine(const cover& c, double size, double before) { return gap(c.caps(c.date, size), before); }

// A name in spaced serif capitals.
words spacedName(const cover& c, std::string_view text, double size, double spacing) {
  // The text itself becomes capitals, so fitting measures the wider letters that are actually set.
  return spaced(upper(c.serif(text, size)), spacing);
}

// An empty title counts as two names as well: it is set as O, an ampersand and S.
bool twoNames(const cover& c) { return !c.second.empty(); }

// The ampersand goes down first and so is the front's first text, an order the tests read by
// index. The bands run down the page without meeting: first name 0.06 to 0.18, ampersand 0.2 to
// 0.78, second name 0.79 to 0.88, date 0.89 to 0.95.
void ampersand(cover& c) {
  c.paper(c.k.main);
  c.centred(c.front, 0.08, 0.2, 0.84, 0.58, {styled(oneLine(c.script("&", 34)), c.photoLetters(0))});
  if (twoNames(c)) {
    c.stack(c.front, "left", {oneLine(spacedName(c, c.first, 4.4, 0.14))}, 0.08, 0.06, 0.84, 0.12, 0.5);
    c.stack(c.front, "right", {oneLine(spacedName(c, c.second, 4.4, 0.14))}, 0.08, 0.79, 0.84, 0.09, 0.5);
  } else {
    // A single name keeps the top band but is centred, since nothing at the lower right balances a
    // name set left.
    c.centred(c.front, 0.06, 0.06, 0.88, 0.12, {spacedName(c, c.both, 4.4, 0.14)});
  }
  c.centred(c.front, 0.06, 0.89, 0.88, 0.06, {c.caps(c.date, 0.9)});
  // The back repeats the sign in plain lettering, with no photo in it.
  c.centred(c.back, 0.06, 0.35, 0.88, 0.3, {oneLine(c.script("&", 12))});
}

void cameo(cover& c) {
  c.paper(c.k.main);
  for (const coverPage* page : {&c.front, &c.back}) {
    c.box(*page, c.k.ink, 0.05, 0.05, 0.9, 0.9, 0.12, 0.6);
    // The inner line is inset by 0.013 on each side, hence 0.9 - 2 × 0.013 = 0.874. These are
    // shares of width and height, so on a 12 × 10 page the gap is 0.156 at the sides and 0.13 at
    // top and bottom.
    c.box(*page, c.k.ink, 0.063, 0.063, 0.874, 0.874, 0.06, 0.45);
  }
  album::PhotoBox& b = c.photo(c.front, 0, 0.31, 0.13, 0.38, 0.44);
  b.mask = "circle";
  framed(c, b, 0.15, c.k.ink);
  c.centred(c.front, 0.1, 0.61, 0.8, 0.27, {c.script(c.named, 7), dateLine(c, 0.95, 1.4)});
  c.centred(c.back, 0.06, 0.35, 0.88, 0.3, {oneLine(c.script(c.initialsOr(), 6))});
}

// The photo fills the middle from 0.33 to 0.67. Each name may be 0.2 deep around 0.2 or 0.8, which
// leaves 0.03 clear beside the photo, and its length of 0.72 around 0.46 spans 0.1 to 0.82, the
// same height as the photo.
void apart(cover& c) {
  c.paper(c.k.main);
  c.photo(c.front, 0, 0.33, 0.1, 0.34, 0.72);
  if (twoNames(c)) {
    c.upright(c.front, 0.2, 0.46, 0.72, 0.2, -90, spacedName(c, c.first, 4.6, 0.22));
    c.upright(c.front, 0.8, 0.46, 0.72, 0.2, 90, spacedName(c, c.second, 4.6, 0.22));
  } else {
    // One name stays on the left, because the photo holds the centre.
    c.upright(c.front, 0.2, 0.46, 0.72, 0.2, -90, spacedName(c, c.both, 4.6, 0.22));
  }
  c.centred(c.front, 0.06, 0.86, 0.88, 0.08, {c.caps(c.date, 0.95)});
  c.photo(c.back, 1, 0.4, 0.3, 0.2, 0.36);
}

void monogram(cover& c) {
  const double D = std::min(0.5, 0.5 * c.H / c.shortSide);  // the ring's size in short sides
  // The ring is sized by the short side but placed by page height, so its size is converted here.
  // With a short side of 8 and a height of 10, D = 0.5 gives d = 0.4 and a ring from 0.1 to 0.5 of
  // the height.
  const double d = D * c.shortSide / c.H;
  const double y = 0.1 + d / 2;  // the ring's centre
  // This is the side of the square that holds the initials. A square fits in a circle up to 0.707
  // of its diameter, which for the inner ring is 0.9 × 0.707 = 0.636 of D, so 0.6 keeps the
  // corners inside the line.
  const double E = 0.6 * D * c.shortSide;
  c.paper(c.k.main);
  c.ringLine(c.front, c.k.ink, c.k.main, 0.5, y, D, 0.13, 0.9);
  c.ringLine(c.front, c.k.ink, c.k.main, 0.5, y, 0.9 * D, 0.06, 0.5);
  // Dividing by W and H separately keeps the area square on a page that is not.
  c.centred(c.front, 0.5 - E / (2 * c.W), y - E / (2 * c.H), E / c.W, E / c.H,
            {oneLine(c.serif(c.initialsOr(), 11))});
  c.centred(c.front, 0.06, y + d / 2 + 0.06, 0.88, 0.2, {spacedName(c, c.named, 3.2, 0.12), dateLine(c, 0.95, 1.2)});
  c.centred(c.back, 0.06, 0.4, 0.88, 0.2, {oneLine(c.serif(c.initialsOr(), 5))});
}

void fade(cover& c) {
  c.paper(c.k.main);
  c.photo(c.front, 0, 0, 0, 1, 0.78).melt = "down";
  // The words start at 0.66 while the photo runs to 0.78, so they overlap the part of it that
  // melts away.
  c.centred(c.front, 0.06, 0.66, 0.88, 0.28, {c.script(c.named, 8.4), dateLine(c, 1, 1.4)});
  album::PhotoBox& back = c.photo(c.back, 1, 0, 0, 1, 0.6);
  back.melt = "down";
  back.fade = 0.2;
}

void two(cover& c) {
  c.paper(c.k.main);
  c.photo(c.front, 0, 0, 0, 1, 1);
  c.photo(c.back, 1, 0, 0, 1, 1);
  // The shade starts at 0.55, above the words at 0.7, so the white lettering has darkened photo
  // behind it. Black and white are fixed here because the words lie on a photo and not on the
  // kit's paper.
  c.shade(c.front, "#000000", "up", 0, 0.55, 1, 0.45, 0.45);
  c.stack(c.front, "center",
          {in(spacedName(c, c.named, 3.4, 0.16), "#FFFFFF"), in(dateLine(c, 0.95, 1.3), "#FFFFFF")}, 0.06, 0.7,
          0.88, 0.22, 1);
}

void arch(cover& c) {
  c.paper(c.k.main);
  album::PhotoBox& b = c.photo(c.front, 0, 0.26, 0.09, 0.48, 0.56);
  b.mask = "arch";
  framed(c, b, 0.12, c.k.ink);
  c.centred(c.front, 0.06, 0.72, 0.88, 0.2, {spacedName(c, c.named, 3.6, 0.16), dateLine(c, 0.85, 1.2)});
  c.backTitle(oneLine(c.script(c.named, 5)));
}

// The letters carry the photos, so this design lays no photo boxes. With two names the first
// letter is set right and the second left, which draws both towards the ampersand in the narrow
// column from 0.45 to 0.55.
void twoinitials(cover& c) {
  // A large letter filled with pick n, which shows it as a photo box of its size and place would.
  auto letterLine = [&c](int n) { return styled(oneLine(c.serif(c.letter(n), 30)), c.photoLetters(n)); };
  c.paper(c.k.main);
  if (twoNames(c)) {
    c.stack(c.front, "right", {letterLine(0)}, 0.04, 0.04, 0.4, 0.68, 0.5);
    c.centred(c.front, 0.45, 0.2, 0.1, 0.36, {in(oneLine(c.script("&", 6)), c.k.accent)});
    c.stack(c.front, "left", {letterLine(1)}, 0.56, 0.04, 0.4, 0.68, 0.5);
  } else {
    c.centred(c.front, 0.1, 0.04, 0.8, 0.68, {letterLine(0)});
  }
  c.centred(c.front, 0.06, 0.76, 0.88, 0.18, {spacedName(c, c.named, 2.6, 0.2), dateLine(c, 0.8, 1.2)});
  c.backTitle(c.serif(c.named, 3));
}

void panes(cover& c) {
  c.paper(c.k.main);
  c.photo(c.front, 0, 0.1, 0.08, 0.8, 0.62);
  // The bars of the window, in the paper's colour over the photo.
  c.block(c.front, c.k.main, 0.496, 0.08, 0.008, 0.62).over = true;
  // The thickness is 0.8 fiftieths of the short side, turned into a share of the height: 0.8 × 10
  // / 50 / 10 = 0.016 on a 12 × 10 page.
  c.block(c.front, c.k.main, 0.1, 0.36, 0.8, 0.8 * c.shortSide / 50 / c.H).over = true;
  c.centred(c.front, 0.06, 0.75, 0.88, 0.2, {c.serif(c.named, 5), dateLine(c, 0.85, 1.2)});
  c.backTitle(c.serif(c.named, 3));
}

void headline(cover& c) {
  c.paper(c.k.main);
  // The rule and the date hang from where the names really end, so a short title leaves no hole.
  // Even if the names fill their area down to 0.29, the date's area ends at 0.4, clear of the
  // photo at 0.44.
  const stackSpan names = c.stack(c.front, "center", {c.serif(c.named, 7.4)}, 0.06, 0.07, 0.88, 0.22, 1);
  c.across(c.front, c.k.ink, 0.06, names.bottom + 0.02, 0.88, 0.1, 0.6);
  c.stack(c.front, "center", {c.caps(c.date, 0.85)}, 0.06, names.bottom + 0.04, 0.88, 0.07, 0);
  c.photo(c.front, 0, 0, 0.44, 1, 0.56);
  c.backTitle(c.serif(c.named, 3));
}

void mirror(cover& c) {
  c.paper(c.k.main);
  c.photo(c.front, 0, 0, 0, 1, 1);
  // Both pages use pick 0, and flipping one of them makes the pages reflect each other across the
  // spine.
  c.photo(c.back, 0, 0, 0, 1, 1).flip = true;
  c.shade(c.front, "#000000", "up", 0, 0.6, 1, 0.4, 0.35);
  c.stack(c.front, "center",
          {in(spacedName(c, c.named, 3.2, 0.2), "#FFFFFF"), in(dateLine(c, 0.85, 1), "#FFFFFF")}, 0.06, 0.7, 0.88,
          0.21, 1);
}

void frosted(cover& c) {
  c.paper(c.k.main);
  c.photo(c.front, 0, 0, 0, 1, 1);
  // The pick is one of the album's photos, so the backdrop is always taken.
  (void)c.backdrop(0, "left", 0.6);
  // The pane is finished with before the box below adds more blocks, so the reference need not
  // survive the list growing.
  album::Block& pane = c.block(c.front, "#FFFFFF", 0.16, 0.34, 0.68, 0.32);
  pane.over = true;
  pane.opacity = 0.55;
  c.box(c.front, "#FFFFFF", 0.16, 0.34, 0.68, 0.32, 0.1, 0.8);
  // The box has just added four blocks, one for each side, and these are raised over the photo
  // like the pane. The loop must follow the box directly, since it takes whatever four blocks are
  // last.
  for (size_t i = c.sheet->blocks.size() - 4; i < c.sheet->blocks.size(); ++i) c.sheet->blocks[i].over = true;
  const std::string reading = readOn("#FFFFFF");
  c.centred(c.front, 0.19, 0.35, 0.62, 0.3, {in(c.script(c.named, 6.6), reading), in(dateLine(c, 0.8, 1.2), reading)});
}

void gate(cover& c) {
  c.paper(c.k.main);
  c.photo(c.front, 0, 0, 0, 0.27, 1);
  c.photo(c.front, 1, 0.73, 0, 0.27, 1);
  if (twoNames(c)) {
    c.centred(c.front, 0.29, 0.1, 0.42, 0.8,
              {oneLine(spacedName(c, c.first, 3.6, 0.2)), gap(oneLine(c.script("&", 4)), 1.2),
               gap(oneLine(spacedName(c, c.second, 3.6, 0.2)), 1.2), dateLine(c, 0.7, 2)});
  } else {
    // Without a second name there is room for the one name to break over up to three lines in the
    // narrow column between the photos.
    c.centred(c.front, 0.29, 0.1, 0.42, 0.8, {lines(spacedName(c, c.first, 3.6, 0.2), 3), dateLine(c, 0.7, 2)});
  }
  c.backTitle(oneLine(c.script(c.named, 5)));
}

void stacknames(cover& c) {
  c.paper(c.k.main);
  c.stack(c.front, "left", {c.script(twoNames(c) ? c.first : c.named, 9)}, 0.07, 0.05, 0.86, 0.23, 0.5);
  c.photo(c.front, 0, 0, 0.3, 1, 0.36);
  // With one name `second` is empty and this adds no text, so no test for two names is needed
  // here.
  c.stack(c.front, "right", {c.script(c.second, 9)}, 0.07, 0.68, 0.86, 0.17, 0.5);
  c.stack(c.front, "left", {c.caps(c.date, 0.8)}, 0.07, 0.87, 0.86, 0.06, 0);
  c.backTitle(oneLine(c.script(c.named, 5)));
}

void monochrome(cover& c) {
  c.paper(c.k.main);
  c.photo(c.front, 0, 0, 0, 1, 1).tone = "mono-strong";
  c.photo(c.back, 1, 0, 0, 1, 1).tone = "mono-strong";
  const stackSpan names =
      c.centred(c.front, 0.08, 0.4, 0.84, 0.16, {in(spacedName(c, c.named, 4.6, 0.14), c.k.accent)});
  // The rules follow the measured names, one above and one below. They need `over` because the
  // photo covers the whole page.
  c.across(c.front, c.k.accent, 0.08, names.top - 0.025, 0.84, 0.12, 1).over = true;
  c.across(c.front, c.k.accent, 0.08, names.bottom + 0.015, 0.84, 0.12, 1).over = true;
  c.stack(c.front, "center", {in(c.caps(c.date, 0.85), c.k.accent)}, 0.08, names.bottom + 0.04, 0.84, 0.06, 0);
}

void offsetframes(cover& c) {
  c.paper(c.k.main);
  // Beneath the photo, the frames show at its top left and its bottom right.
  c.box(c.front, c.k.deeper, 0.2, 0.08, 0.56, 0.56, 0.15, 1);
  // The photo lies midway between two frames of its own size: 0.03 right of and below the first,
  // 0.03 left of and above this one. Neither is raised with `over`, so the photo hides all but
  // their edges.
  c.box(c.front, c.k.ink, 0.26, 0.14, 0.56, 0.56, 0.15, 0.5);
  c.photo(c.front, 0, 0.23, 0.11, 0.56, 0.56);
  c.centred(c.front, 0.06, 0.75, 0.88, 0.2, {c.serif(c.named, 5.2), dateLine(c, 0.85, 1.2)});
  c.backTitle(c.serif(c.named, 3));
}

}  // namespace

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference. The drawing functions are local to this file, which makes their row here the way to
// reach them. The fields in a row must stay in the order the struct declares them, or the
// designated initialisers do not compile.
const std::vector<coverDesign>& weddingDesigns() {
  static const std::vector<coverDesign> rows = {
      {.id = "ampersand", .name = "The ampersand", .draw = ampersand},
      {.id = "cameo", .name = "Cameo", .draw = cameo},
      {.id = "apart", .name = "Either side", .featured = true, .draw = apart},
      {.id = "monogram", .name = "Monogram", .grouped = true, .featured = true, .draw = monogram},
      {.id = "fade", .name = "Into the dark", .deep = true, .draw = fade},
      {.id = "two", .name = "Two photos", .featured = true, .draw = two},
      {.id = "arch", .name = "Arch", .grouped = true, .draw = arch},
      {.id = "twoinitials", .name = "Two initials", .featured = true, .draw = twoinitials},
      {.id = "panes", .name = "Window panes", .draw = panes},
      {.id = "headline", .name = "Headline", .featured = true, .draw = headline},
      {.id = "mirror", .name = "Mirror", .draw = mirror},
      {.id = "frosted", .name = "Frosted", .draw = frosted},
      {.id = "gate", .name = "Gate", .draw = gate},
      {.id = "stacknames", .name = "Names apart", .draw = stacknames},
      {.id = "monochrome", .name = "Colour on black and white", .deep = true, .draw = monochrome},
      {.id = "offsetframes", .name = "Offset frames", .grouped = true, .draw = offsetframes},
  };
  return rows;
}

}  // namespace covers

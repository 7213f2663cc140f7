// The birthday covers: big ages, confetti, candles and gold. The age a design writes is the kit's
// `number`, so names written with an age give a cover that reads that age.
#include <algorithm>
#include <vector>

#include "covers/cover_groups.h"
#include "covers/cover_kit.h"

namespace covers {

namespace {

// A border of `fiftieths` round the photo in that colour.
void framed(const cover& c, album::PhotoBox& b, double fiftieths, std::string_view colour) {
  // The whole frame is replaced, so a corner set earlier is lost. The width is in fiftieths of the
  // page's short side: 0.8 on a 10 inch side is 0.16 inch.
  b.frame = album::BoxFrame{.border = c.cq(fiftieths), .borderColour = std::string(colour), .corner = 0};
}

// The date line most stacks end with.
words dateLine(const cover& c, double size, double before) { return gap(c.caps(c.date, size), before); }

// The front has no photo box: the first pick shows through the letters of the number instead. A
// title without digits still works, because number() then gives a letter, such as "S" for "Sam".
// The back repeats the number in plain ink.
void bignumber(cover& c) {
  c.paper(c.k.main);
  c.centred(c.front, 0.04, 0.04, 0.92, 0.56, {styled(oneLine(c.bold(c.number(), 26)), c.photoLetters(0))});
  c.centred(c.front, 0.06, 0.64, 0.88, 0.3, {in(c.script(c.named, 8), c.k.accent), dateLine(c, 1, 1.6)});
  c.backTitle(oneLine(c.bold(c.number(), 7)));
}

// The pieces are scattered first and thinned out last, because only the finished texts tell how
// much room the words take.
void confetti(cover& c) {
  c.paper(c.k.main);
  // The scatter is remembered as a range of indices and not of iterators, since adding blocks may
  // move the list.
  const size_t first = c.sheet->blocks.size();
  // 55 pieces from seed 5, with their centres kept out of the middle of the page. The fixed seed
  // gives the same cover each time it is drawn, so changing a count or a seed changes every
  // confetti cover.
  c.confetti(c.front, 55, 5, {0.14, 0.08, 0.86, 0.92});
  c.confetti(c.back, 40, 11, {0.2, 0.4, 0.8, 0.6});
  const size_t last = c.sheet->blocks.size();
  framed(c, c.circle(c.front, 0, 0.5, 0.1, 0.4), 0.8, "#FFFFFF");
  // The circle is measured in short sides but the text in page heights. On a 12 × 10 page s is
  // 0.4, on an 8 × 10 page 0.32, and the words start 0.06 below 0.1 + s in both cases.
  const double s = 0.4 * c.shortSide / c.H;
  c.centred(c.front, 0.06, 0.16 + s, 0.88, 0.3, {upper(c.bold(c.named, 11)), dateLine(c, 0.9, 1.4)});
  c.centred(c.back, 0.06, 0.42, 0.88, 0.16, {upper(c.bold(c.named, 3))});
  // The keep-outs leave long names beside them: a piece whose disc touches a written line (as wide
  // as it was measured, centred in its box) is left out, and the others stay where they fell.
  std::vector<album::Area> lines;
  // Takes in the words of both pages, so it has to come after the last text is written.
  for (const album::TextBox& t : c.sheet->texts) {
    // The text box is much wider than most names, and using its full width would clear pieces that
    // are nowhere near a letter.
    const double w = linesWide(*c.m, t.font, t.text, t.size, t.spacing);
    lines.push_back({t.area.x + (t.area.width - w) / 2, t.area.y, w, t.area.height});
  }
  auto onWords = [&](const album::Block& b) {
    // Everything is in inches across the spread, so front and back need no separate treatment.
    const double r = b.area.width / 2, cx = b.area.x + r, cy = b.area.y + r;
    return std::any_of(lines.begin(), lines.end(), [&](const album::Area& l) {
      // The distance from the disc's centre to the line's rectangle, zero when the centre lies
      // within its span. For a line from 3 to 7 and a centre at 8 this is max(-5, 0, 1) = 1.
      const double dx = std::max({l.x - cx, 0.0, cx - l.x - l.width});
      const double dy = std::max({l.y - cy, 0.0, cy - l.y - l.height});
      // Squares are compared to spare a root, and a disc that just touches counts as on the words.
      return dx * dx + dy * dy <= r * r;
    });
  };
  auto& blocks = c.sheet->blocks;
  const auto pieces = blocks.begin() + static_cast<std::ptrdiff_t>(first);
  const auto end = blocks.begin() + static_cast<std::ptrdiff_t>(last);
  // Only the scatter's own range is searched, so other blocks are never dropped. The pieces that
  // remain keep their order, and with it which one lies on top.
  blocks.erase(std::remove_if(pieces, end, onWords), end);
}

// A round seal of `d` short sides centred on (x, y): a shadowed disc, a thin ring, the names and
// the date round it and the age in the middle.
void seal(cover& c, const coverPage& page, double x, double y, double d) {
  // The reference is finished with before ringLine adds more blocks, which could move the list and
  // leave it dangling.
  album::Block& disc = c.disc(page, c.k.main, x, y, d);
  // Blocks lie beneath photos unless this is set, and on the front the photo fills the page and
  // would hide the seal.
  disc.over = true;
  disc.shadow = 0.4;
  c.ringLine(page, c.k.ink, c.k.main, x, y, 0.88 * d, 0.12, 0.7);
  c.ringOf(page, c.ringWords(1), c.k.ink, x, y, 0.78 * d, 1.5, 0.2);
  // The side in inches of the square that holds the age. For d = 0.38 on a 10 inch short side it
  // is 1.52.
  const double e = 0.4 * d * c.shortSide;
  // The square is turned into page shares separately for width and height, about 0.127 and 0.152
  // on a 12 × 10 page, so that it stays square and centred on (x, y).
  c.centred(page, x - e / (2 * c.W), y - e / (2 * c.H), e / c.W, e / c.H,
            {oneLine(c.bold(c.number(), 50 * d / 4.2))});
}

void sealCover(cover& c) {
  c.photo(c.front, 0, 0, 0, 1, 1);
  seal(c, c.front, 0.72, 0.72, 0.38);
  c.paper(c.k.main);
  seal(c, c.back, 0.5, 0.5, 0.42);
}

// The second pick stands on the left in sepia and the first on the right as it is. With a single
// pick both places show the same photo, and the tone alone tells them apart.
void thennow(cover& c) {
  c.paper(c.k.main);
  c.centred(c.front, 0.06, 0.06, 0.88, 0.2, {c.serif(c.named, 5.4)});
  c.photo(c.front, 1, 0.1, 0.3, 0.37, 0.5).tone = "sepia";
  c.photo(c.front, 0, 0.53, 0.3, 0.37, 0.5);
  // The rule runs in the gap between the photos, which end at 0.47 and start at 0.53.
  c.down(c.front, c.k.ink, 0.5, 0.32, 0.46, 0.1, 0.5);
  c.centred(c.front, 0.06, 0.84, 0.88, 0.1, {c.caps(c.date, 1.1)});
  c.backTitle(c.serif(c.named, 3));
}

void diagonal(cover& c) {
  c.paper(c.k.main);
  c.photo(c.front, 0, 0, 0, 1, 0.72).mask = "slant";
  c.stack(c.front, "left", {upper(c.bold(c.named, 10)), dateLine(c, 0.9, 1.4)}, 0.08, 0.76, 0.84, 0.2, 0);
  // The back asks for the second pick and gets the only one when there is no second.
  c.photo(c.back, 1, 0, 0, 1, 0.62).mask = "slant";
  c.centred(c.back, 0.06, 0.74, 0.88, 0.14, {c.caps(c.both, 0.95)});
}

void signature(cover& c) {
  c.paper(c.k.main);
  c.photo(c.front, 0, 0, 0, 1, 1);
  // Darkens the lower 55 percent of the photo, where the white words stand, so that they read on a
  // bright picture too.
  c.shade(c.front, "#000000", "up", 0, 0.45, 1, 0.55, 0.5);
  c.centred(c.front, 0.06, 0.62, 0.88, 0.3,
            {turned(in(c.script(c.named, 11), "#FFFFFF"), -5), in(dateLine(c, 0.9, 1.6), "#FFFFFF")});
  c.backTitle(oneLine(c.script(c.initialsOr(), 6)));
}

// The names are written first because their real top and bottom place everything else. A name that
// wraps grows within its box and pushes the rules outwards.
void between(cover& c) {
  c.paper(c.k.main);
  const stackSpan f = c.centred(c.front, 0.06, 0.35, 0.88, 0.18, {spaced(upper(c.serif(c.named, 6)), 0.06)});
  // The rule is 0.12 long and starts 0.15 above the names, which leaves a gap of 0.03, the same as
  // below them. The date's box starts 0.19 under the names, 0.04 past the end of the lower rule.
  c.down(c.front, c.k.ink, 0.5, f.top - 0.15, 0.12, 0.12, 0.8);
  c.down(c.front, c.k.ink, 0.5, f.bottom + 0.03, 0.12, 0.12, 0.8);
  c.centred(c.front, 0.06, f.bottom + 0.19, 0.88, 0.06, {c.caps(c.date, 1)});
  // The same scheme with shorter rules: 0.12 above with a length of 0.1 leaves a gap of 0.02 on
  // either side.
  const stackSpan b = c.centred(c.back, 0.06, 0.44, 0.88, 0.12, {oneLine(c.serif(c.initialsOr(), 4.6))});
  c.down(c.back, c.k.ink, 0.5, b.top - 0.12, 0.1, 0.12, 0.8);
  c.down(c.back, c.k.ink, 0.5, b.bottom + 0.02, 0.1, 0.12, 0.8);
}

void poster(cover& c) {
  c.paper(c.k.main);
  c.centred(c.front, 0.05, 0.05, 0.9, 0.26, {spaced(upper(c.bold(c.named, 14)), -0.02)});
  // Shifted against the photo so that a strip shows 0.08 wide on the right and 0.03 high below. It
  // needs no order of its own, since blocks lie beneath photos.
  c.block(c.front, c.k.deeper, 0.24, 0.38, 0.68, 0.48);
  c.photo(c.front, 0, 0.16, 0.33, 0.68, 0.5);
  c.stack(c.front, "left", {c.caps(c.date, 0.8)}, 0.05, 0.88, 0.9, 0.08, 0.5);
  c.backTitle(c.bold(c.named, 3));
}

void balloon(cover& c) {
  c.paper(c.k.main);
  c.photo(c.front, 0, 0.27, 0.07, 0.46, 0.5).mask = "circle";
  // The knot is centred under the photo, 0.482 + 0.018 = 0.5, and overlaps its lower edge at 0.57
  // by 0.004 so no gap shows. The string then starts at 0.596, where the knot ends.
  c.drawing(c.front, "triangle", c.k.deeper, 0.482, 0.566, 0.036, 0.03);
  c.drawing(c.front, "string", c.k.ink, 0.46, 0.596, 0.08, 0.14);
  c.centred(c.front, 0.06, 0.76, 0.88, 0.18, {upper(c.bold(c.named, 6)), dateLine(c, 0.85, 1)});
  c.backTitle(c.bold(c.named, 3));
}

void neon(cover& c) {
  // The glow: three unmoved echoes in the lighter ink, each a copy of its own per text box.
  const textLook glow = echoed({{.x = 0, .y = 0, .blur = 0.06, .colour = c.k.lighter},
                                {.x = 0, .y = 0, .blur = 0.2, .colour = c.k.lighter},
                                {.x = 0, .y = 0, .blur = 0.4, .colour = c.k.lighter}});
  c.paper(c.k.main);
  framed(c, c.circle(c.front, 0, 0.5, 0.11, 0.26), 0.3, c.k.lighter);
  const double s = 0.26 * c.shortSide / c.H;
  // The glow is given to the names alone; small capitals such as the date stay plain.
  c.centred(c.front, 0.06, 0.19 + s, 0.88, 0.36, {styled(c.script(c.named, 10), glow), dateLine(c, 0.85, 1.6)});
  c.backTitle(styled(oneLine(c.script(c.named, 6)), glow));
}

void bunting(cover& c) {
  c.paper(c.k.main);
  c.across(c.front, c.k.ink, 0, 0.036, 1, 0.12, 0.6);
  const std::string colours[] = {c.k.deeper, c.k.lighter, c.k.accent, c.k.ink};
  // The last pennant starts at 0.01 + 0.11 × 8 = 0.89 and ends at 0.986, so the row fits the page.
  // Four inks are taken in turn, so the first, fifth and ninth pennants match.
  for (int i = 0; i < 9; ++i) {
    // Each pennant hangs point down from the line.
    c.drawing(c.front, "triangle", colours[i % 4], 0.01 + 0.11 * i, 0.036, 0.096, 0.12).rotate = 180;
  }
  c.photo(c.front, 0, 0.15, 0.23, 0.7, 0.45);
  c.centred(c.front, 0.06, 0.72, 0.88, 0.22, {c.serif(c.named, 5.6), dateLine(c, 0.85, 1.2)});
  c.backTitle(c.serif(c.named, 3));
}

void outline(cover& c) {
  const std::string deeper = c.k.deeper;
  // Hollow digits that lie beneath the photo.
  const textLook hollowUnder = [deeper](album::TextBox& t) {
    t.hollow = true;
    t.outline = 0.008;
    t.colour = deeper;
    t.outlineColour = deeper;
    // The photo covers the middle of the digits, which reach well past it on both sides. The back
    // has no photo and uses a look without this flag.
    t.under = true;
  };
  c.paper(c.k.main);
  c.centred(c.front, 0.04, 0.02, 0.92, 0.72, {styled(oneLine(c.bold(c.number(), 34)), hollowUnder)});
  c.photo(c.front, 0, 0.36, 0.27, 0.28, 0.34);
  c.centred(c.front, 0.06, 0.76, 0.88, 0.2, {upper(c.bold(c.named, 7)), dateLine(c, 0.85, 1)});
  c.backTitle(styled(oneLine(c.bold(c.number(), 10)), outlined(deeper, 0.015)));
}

void gilded(cover& c) {
  c.paper(c.k.main);
  c.block(c.front, c.k.accent, 0.22, 0.08, 0.56, 0.58).foil = "gold";
  // Sits 0.026 inside the gold block on every side, so the block shows as a border. These are page
  // shares, so on a 12 × 10 page the border is 0.312 inch at the sides and 0.26 at the top.
  c.photo(c.front, 0, 0.246, 0.106, 0.508, 0.528);
  c.centred(c.front, 0.06, 0.72, 0.88, 0.22,
            {styled(spaced(upper(c.serif(c.named, 3.8)), 0.14), foiled()), dateLine(c, 0.85, 1.2)});
  c.centred(c.back, 0.06, 0.4, 0.88, 0.2, {styled(spaced(upper(c.serif(c.named, 3)), 0.18), foiled())});
}

void ticket(cover& c) {
  c.paper(c.k.main);
  c.photo(c.front, 0, 0, 0, 1, 1);
  c.drawing(c.front, "ticket", c.k.main, 0.08, 0.6, 0.84, 0.28);
  // The rule divides the ticket: names and date are centred between 0.14 and 0.64, the age between
  // 0.67 and 0.89. Moving it means moving both stacks.
  c.down(c.front, c.k.ink, 0.66, 0.62, 0.24, 0.15, 0.5);
  c.centred(c.front, 0.14, 0.6, 0.5, 0.28, {upper(c.bold(c.named, 7)), dateLine(c, 0.8, 0.6)});
  c.centred(c.front, 0.67, 0.6, 0.22, 0.28, {oneLine(in(c.bold(c.number(), 7), c.k.accent))});
  c.backTitle(c.bold(c.named, 3));
}

void candy(cover& c) {
  c.paper(c.k.pale);
  c.sheet->pattern = album::Pattern{.name = "stripes", .colour = c.k.lighter, .opacity = 0.8, .size = c.cq(6), .page = ""};
  c.block(c.front, "#FFFFFF", 0.15, 0.1, 0.7, 0.8).shadow = 0.3;
  c.photo(c.front, 0, 0.2, 0.15, 0.6, 0.46).frame = album::BoxFrame{.border = 0, .borderColour = "", .corner = c.cq(0.8)};
  // The words stand on the white card and not on the paper, so the usual ink may not read there: a
  // light main colour gives the ink, a dark one the main colour itself.
  const std::string k = c.onWhite();
  c.centred(c.front, 0.18, 0.64, 0.64, 0.22, {in(c.script(c.named, 6.4), k), in(dateLine(c, 0.8, 1), k)});
}

void splitname(cover& c) {
  // White letters blended by difference read dark on light paper and light on a dark photo.
  const textLook difference = [](album::TextBox& t) { t.blend = "difference"; };
  c.paper(c.k.main);
  // The photo's left edge at 0.5 runs through the middle of the centred name, which is what splits
  // it.
  c.photo(c.front, 0, 0.5, 0, 0.5, 1);
  c.centred(c.front, 0.06, 0.3, 0.88, 0.4,
            {styled(spaced(in(upper(c.bold(c.named, 12)), "#FFFFFF"), -0.02), difference)});
  c.centred(c.front, 0.06, 0.88, 0.88, 0.07, {styled(in(c.caps(c.date, 0.85), "#FFFFFF"), difference)});
  c.backTitle(c.bold(c.named, 3));
}

void sunburst(cover& c) {
  c.paper(c.k.main);
  // The rays cover the full page and have to be put under the photo, or they would cross it.
  c.drawing(c.front, "raysup", c.k.lighter, 0, 0, 1, 1).under = true;
  c.drawing(c.back, "rays", c.k.lighter, 0, 0, 1, 1).under = true;
  framed(c, c.circle(c.front, 0, 0.5, 0.14, 0.44), 0.8, "#FFFFFF");
  c.drawing(c.front, "ribbon", c.k.deeper, 0.07, 0.7, 0.86, 0.12);
  // Uses the same top and height as the ribbon, so the names sit in its middle, in a colour chosen
  // against the ribbon instead of the paper.
  c.centred(c.front, 0.14, 0.7, 0.72, 0.12,
            {spaced(oneLine(in(upper(c.bold(c.named, 4.6)), readOn(c.k.deeper))), 0.04)});
  c.centred(c.front, 0.06, 0.85, 0.88, 0.08, {c.caps(c.date, 0.85)});
}

// Only the names are foiled; the date keeps its plain ink. Neither page takes a photo, so the
// picks do not change this cover.
void goldscript(cover& c) {
  c.paper(c.k.main);
  c.centred(c.front, 0.06, 0.25, 0.88, 0.5, {styled(c.script(c.named, 11), foiled()), dateLine(c, 0.85, 3)});
  c.centred(c.back, 0.06, 0.4, 0.88, 0.2, {styled(oneLine(c.script(c.initialsOr(), 7)), foiled())});
}

}  // namespace

// The table is built at the first call and lives until the program ends, so callers may keep the
// reference. Flags left out of a row keep their defaults. The id also goes into the layout name of
// a designed spread, as "cover: neon", so renaming one changes what is written there.
const std::vector<coverDesign>& birthdayDesigns() {
  static const std::vector<coverDesign> rows = {
      {.id = "bignumber", .name = "The big number", .featured = true, .draw = bignumber},
      {.id = "confetti", .name = "Confetti", .grouped = true, .draw = confetti},
      {.id = "seal", .name = "The seal", .draw = sealCover},
      {.id = "thennow", .name = "Then and now", .draw = thennow},
      {.id = "diagonal", .name = "Diagonal", .featured = true, .draw = diagonal},
      {.id = "signature", .name = "Signature", .featured = true, .draw = signature},
      {.id = "between", .name = "Between the lines", .featured = true, .draw = between},
      {.id = "poster", .name = "Poster", .draw = poster},
      {.id = "balloon", .name = "Balloon", .draw = balloon},
      {.id = "neon", .name = "Neon sign", .deep = true, .grouped = true, .featured = true, .draw = neon},
      {.id = "bunting", .name = "Bunting", .draw = bunting},
      {.id = "outline", .name = "Outline age", .draw = outline},
      {.id = "gilded", .name = "Gilded", .deep = true, .draw = gilded},
      {.id = "ticket", .name = "Ticket", .draw = ticket},
      {.id = "candy", .name = "Candy stripes", .featured = true, .draw = candy},
      {.id = "splitname", .name = "Split name", .draw = splitname},
      {.id = "sunburst", .name = "Sunburst", .draw = sunburst},
      {.id = "goldscript", .name = "Gold script", .deep = true, .draw = goldscript},
  };
  return rows;
}

}  // namespace covers

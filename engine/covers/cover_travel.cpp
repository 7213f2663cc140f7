// The travel covers: stamps, tickets, horizons and routes. A few draw across the fold: one photo
// band or a dotted route over both pages.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <utility>
#include <vector>

#include "covers/cover_designs.h"
#include "covers/cover_groups.h"
#include "covers/cover_kit.h"

namespace covers {

// The point (x, y) is the centre and d the diameter, all in inches on the open sheet rather than
// fractions of a page. The reference points into the block list, so finish with it before another
// block is added.
album::Block& cover::dot(std::string_view colour, double x, double y, double d) {
  std::string ink(colour);  // before the list grows: the colour may be one of its blocks'
  // Made in place: a route draws sixty dots, and moving a block in costs more than filling it.
  album::Block& b = sheet->blocks.emplace_back();
  b.area = {x - d / 2, y - d / 2, d, d};
  b.colour = std::move(ink);
  b.round = true;
  return b;
}

// Here top and height are fractions of the page height. An end that touches the page edge grows by
// the bleed: a top of 0 and a height of 0.8 give y = -bleed and a height of 0.8 H + bleed, while
// the lower end stays at 0.8 H. Callers such as tornphoto and triwide overwrite parts of the area
// through the reference, before they add another block.
album::Block& cover::band(std::string_view colour, double top, double height) {
  album::Block b;
  b.area = {-bleed, top * H, 2 * W + 2 * bleed, height * H};
  b.colour = std::string(colour);
  if (top <= 0) {
    // Raising the top alone would lift the lower edge with it, so the height gains the same
    // amount.
    b.area.y -= bleed;
    b.area.height += bleed;
  }
  if (top + height >= 1) b.area.height += bleed;
  sheet->blocks.push_back(std::move(b));
  return sheet->blocks.back();
}

// The centre comes in page fractions but the size in short sides, which keeps the stamp as wide as
// it is high on every page shape. A size of 0.34 on a 12 × 10 page is 3.4 inches across.
void cover::inkStamp(const coverPage& page, std::string_view colour, double x, double y, double size, double turn,
                     double opacity) {
  const double s = size * shortSide;
  album::Ornament& ring = drawing(page, "stampring", colour, 0, 0, 0, 0);
  // Set in inches over the zeros passed above, since one pair of equal page fractions would not be
  // square on a wide page.
  ring.area = {page.left + x * page.W - s / 2, y * page.H - s / 2, s, s};
  ring.rotate = turn;
  ring.opacity = opacity;
  // The names go round twice, each time followed by a bullet, so the end of the line meets its
  // start with the same separator: "ANNA & BEN • ANNA & BEN • ".
  const std::string once = capitals(both) + " \u2022 ";
  ringOf(page, once + once, colour, x, y, 0.8 * size, 1.6, 0.2);
  // The year's box measures 0.42 of the stamp and starts 0.21 of it before the centre, which puts
  // it in the middle. Dividing by W and H turns inches back into the fractions stack expects. When
  // yearOr has nothing to give, the ring and the names stand alone.
  stack(page, "center", {turned(in(oneLine(bold(yearOr(), 50 * size / 7)), colour), turn)},
        x - 0.21 * s / page.W, y - 0.21 * s / page.H, 0.42 * s / page.W, 0.42 * s / page.H, 0.5);
}

// Here n counts the picks and is not a photo's id. With a single pick, asking for pick 1 shows the
// first photo again.
void cover::postStamp(const coverPage& page, int64_t n, double x, double y, double turn) {
  album::PhotoBox& b = photo(page, n, x, y, 0.16, 0.2);
  b.frame = album::BoxFrame{.border = cq(0.6), .borderColour = "#FFFFFF", .corner = 0};
  b.rotate = turn;
  b.shadow = 0.25;
}

namespace {

const std::string kWhite = "#FFFFFF";

words dateLine(const cover& c, double size, double before) { return gap(c.caps(c.date, size), before); }

// A size of `share` short sides on both page sides, in short sides.
double side(const cover& c, double share) { return std::min(share * c.W, share * c.H) / c.shortSide; }

void framed(const cover& c, album::PhotoBox& b, double fiftieths) {
  b.frame = album::BoxFrame{.border = c.cq(fiftieths), .borderColour = kWhite, .corner = 0};
}

void passport(cover& c) {
  const double size = side(c, 0.34);
  c.paper(c.k.main);
  c.photo(c.front, 0, 0, 0, 1, 1);
  // The centre is lowered by half the stamp so that its top edge stays 0.08 down the page: on 12 ×
  // 10 that is 0.08 + 0.17 = 0.25.
  c.inkStamp(c.front, c.k.main, 0.71, 0.08 + size / 2 * c.shortSide / c.H, size, -14, 0.9);
  c.shade(c.front, "#000000", "up", 0, 0.62, 1, 0.38, 0.45);
  c.stack(c.front, "left", {in(spaced(upper(c.serif(c.named, 6)), 0.06), kWhite), in(dateLine(c, 0.9, 0.8), kWhite)},
          0.06, 0.72, 0.7, 0.22, 1);
  c.inkStamp(c.back, c.k.ink, 0.5, 0.47, size, 8, 0.85);
}

void horizon(cover& c) {
  c.paper(c.k.main);
  c.photo(c.front, 0, 0, 0, 1, 0.6);
  c.shade(c.front, "#000000", "up", 0, 0.36, 1, 0.24, 0.3);
  // The box ends at 0.59, just inside the photo's lower edge at 0.6, because white letters would
  // fade on a pale paper below it.
  c.stack(c.front, "center", {in(oneLine(spaced(upper(c.bold(c.named, 14)), -0.04)), kWhite)}, 0.04, 0.3, 0.92, 0.29,
          1);
  c.stack(c.front, "center", {c.caps(c.date, 1)}, 0.06, 0.8, 0.88, 0.06, 0.5);
  c.photo(c.back, 1, 0, 0, 1, 0.6);
  c.stack(c.back, "center", {c.caps(c.date, 0.9)}, 0.06, 0.7, 0.88, 0.06, 0.5);
}

void panorama(cover& c) {
  c.paper(c.k.main);
  // Unlike photo, put takes inches on the open sheet, so one box can cross the fold from 0 to 2 W.
  // It spans 0.38 to 0.68 of the height, between the names above and the small lines at 0.75.
  c.put(0, 0, 0.38 * c.H, 2 * c.W, 0.3 * c.H);
  c.stack(c.front, "center", {spaced(c.serif(c.named, 5), 0.04)}, 0.06, 0.1, 0.88, 0.24, 0.5);
  c.stack(c.front, "center", {c.caps(c.date, 1)}, 0.06, 0.75, 0.88, 0.06, 0.5);
  c.stack(c.back, "center", {c.caps(c.initialsOr(), 0.95)}, 0.06, 0.75, 0.88, 0.06, 0.5);
}

void tornphoto(cover& c) {
  // The height of a torn strip in inches, a fixed part plus a little that grows with the page:
  // 0.51 on a page 10 high.
  const double t = 0.36 + 0.015 * c.H;
  c.paper(c.k.main);
  // The photo stops 0.05 inches short of each strip's outer edge, so no photo shows beyond the
  // paper. On a page 10 high it runs from 1.35 to 6.05, and the strips from 1.3 to 1.81 and from
  // 5.59 to 6.1.
  c.put(0, 0, 0.13 * c.H + 0.05, 2 * c.W, 0.48 * c.H - 0.1);
  for (double top : {0.13 * c.H, 0.61 * c.H - t}) {
    // Only the strip's sideways reach past the bleed is wanted from band; its top and height are
    // replaced below.
    album::Block& b = c.band(kWhite, 0, 0);
    b.area.y = top;
    b.area.height = t;
    b.torn = true;
    b.over = true;
  }
  c.stack(c.front, "center", {c.script(c.named, 7.2), dateLine(c, 1, 1.4)}, 0.06, 0.64, 0.88, 0.28, 0.5);
  c.stack(c.back, "center", {oneLine(c.script(c.initialsOr(), 5))}, 0.06, 0.66, 0.88, 0.22, 0.5);
}

void boarding(cover& c) {
  c.paper(c.k.main);
  c.photo(c.front, 0, 0, 0, 1, 0.52);
  c.shade(c.front, kWhite, "", 0.07, 0.46, 0.86, 0.44, 1).shadow = 0.3;
  c.shade(c.front, c.k.deeper, "", 0.07, 0.46, 0.86, 0.08, 1);
  // The pass is white whatever the paper, so its writing takes the colour meant for white and not
  // the kit's ink, which can be pale.
  const std::string k = c.onWhite();
  c.stack(c.front, "center", {in(upper(c.bold(c.named, 6)), k)}, 0.12, 0.57, 0.76, 0.17, 0.5);
  // Each dash fills half of its 0.024 step. The last one starts at 0.1 + 0.024 × 32 = 0.868, as
  // the next would start at 0.892, so there are 33 and they end at 0.88, inside the pass.
  for (int i = 0; 0.1 + 0.024 * i < 0.89; ++i) c.across(c.front, k, 0.1 + 0.024 * i, 0.76, 0.012, 0.15, 0.35).over = true;
  c.stack(c.front, "center", {in(c.caps(c.date, 0.85), k)}, 0.12, 0.79, 0.76, 0.07, 0.5);
  c.backTitle(c.bold(c.named, 3));
}

void postcardphoto(cover& c) {
  c.paper(c.k.main);
  c.block(c.front, kWhite, 0.05, 0.05, 0.9, 0.9).shadow = 0.3;
  // Inset by 0.03 from the card on each side, which leaves the white edge of the postcard.
  c.photo(c.front, 0, 0.08, 0.08, 0.84, 0.84);
  c.postStamp(c.front, 1, 0.7, 0.11, 6);
  c.shade(c.front, "#000000", "up", 0.08, 0.6, 0.84, 0.32, 0.35);
  c.stack(c.front, "left", {in(c.script(c.named, 10), kWhite), in(dateLine(c, 0.85, 0.6), kWhite)}, 0.11, 0.62, 0.7,
          0.25, 1);
  c.down(c.back, c.k.ink, 0.52, 0.14, 0.72, 0.12, 0.4);
  for (double y : {0.4, 0.52, 0.64}) c.across(c.back, c.k.ink, 0.58, y, 0.32, 0.12, 0.35);
  c.postStamp(c.back, 1, 0.74, 0.12, 0);
}

void luggage(cover& c) {
  const std::string r = readOn(c.k.main);
  c.paper(c.k.main);
  c.photo(c.front, 0, 0, 0, 1, 1);
  c.drawing(c.front, "string", mixHex(c.k.pale, kWhite, 0.5), 0.5, 0, 0.1, 0.25);
  c.drawing(c.front, "tag", c.k.main, 0.3, 0.22, 0.4, 0.5).rotate = -6;
  // The lower end of the names, as a fraction of the page height. The rule and the date are placed
  // from it, so they follow names that take more room.
  const double b =
      c.stack(c.front, "center", {turned(in(upper(c.bold(c.named, 5.4)), r), -6)}, 0.34, 0.34, 0.32, 0.2, 1).bottom;
  c.across(c.front, r, 0.38, b + 0.02, 0.24, 0.12, 0.5).over = true;
  c.stack(c.front, "center", {turned(in(c.caps(c.date, 0.7), r), -6)}, 0.34, b + 0.04, 0.32, 0.06, 0);
  c.backTitle(c.bold(c.named, 3));
}

void compass(cover& c) {
  const double d = side(c, 0.6);
  const double S = c.shortSide;
  // The centre in sheet inches: the front page starts at W, to the right of the fold.
  const double cx = c.W + 0.5 * c.W;
  const double cy = 0.42 * c.H;
  c.paper(c.k.main);
  c.ringLine(c.front, c.k.ink, c.k.main, 0.5, 0.42, d, 0.25, 1);
  // The ring lies beneath the photo, like its ticks.
  for (auto it = c.sheet->blocks.end() - 2; it != c.sheet->blocks.end(); ++it) it->over = false;
  album::Ornament& ticks = c.drawing(c.front, "ticks", c.k.ink, 0, 0, 0, 0);
  const double t = 0.94 * d * S;
  ticks.area = {cx - t / 2, cy - t / 2, t, t};
  ticks.under = true;
  // The top is the centre less half the diameter, 0.31 being half of 0.62, so photo and ring share
  // one centre. On 12 × 10 the photo is 3.72 inches across and starts at 0.234.
  c.circle(c.front, 0, 0.5, 0.42 - 0.31 * d * S / c.H, 0.62 * d);
  // How far the letters stand from the centre: the ring's radius plus 0.05 short sides. On 12 × 10
  // that is 3 + 0.5 = 3.5 inches, with a letter box of 0.6.
  const double q = (0.05 + d / 2) * S;
  const double a = 0.06 * S;
  struct point {
    const char* letter;
    int dx, dy;
  };
  for (const point& p : {point{"N", 0, -1}, point{"S", 0, 1}, point{"W", -1, 0}, point{"E", 1, 0}}) {
    c.stack(c.front, "center", {oneLine(c.serif(p.letter, 2.2))}, (0.5 * c.W + p.dx * q - a / 2) / c.W,
            (cy + p.dy * q - a / 2) / c.H, a / c.W, a / c.H, 0.5);
  }
  c.stack(c.front, "center", {spaced(upper(c.serif(c.named, 4.4)), 0.2), dateLine(c, 0.85, 1)}, 0.06,
          0.42 + (0.1 + d / 2) * S / c.H, 0.88, 0.14, 0.5);
  c.backTitle(c.serif(c.named, 3));
}

void windowseat(cover& c) {
  const std::string f = mixHex(c.k.pale, "#E6E6E6", 0.5);
  c.paper(c.k.main);
  // The window fills (0.24, 0.08, 0.52, 0.6) of the front with its round ends on its shorter
  // sides: upright on tall and square pages, lying on wide ones, never off the page or on the names.
  if (0.52 * c.W <= 0.6 * c.H) {
    // Half the window's width is the radius of both ends. The test above keeps the straight part
    // from going negative: on 12 × 12 the ends take 6.24 of 7.2 inches and leave 0.96 between
    // them.
    const double r = 0.26 * c.W;
    c.block(c.front, f, 0.24, 0.08 + r / c.H, 0.52, 0.6 - 2 * r / c.H);
    c.dot(f, c.front.left + 0.5 * c.W, 0.08 * c.H + r, 2 * r);
    c.dot(f, c.front.left + 0.5 * c.W, 0.68 * c.H - r, 2 * r);
  } else {
    // Here half the height is the radius. On 12 × 10 the straight part is only 6.24 - 6 = 0.24
    // inches wide.
    const double r = 0.3 * c.H;
    c.block(c.front, f, 0.24 + r / c.W, 0.08, 0.52 - 2 * r / c.W, 0.6);
    c.dot(f, c.front.left + 0.24 * c.W + r, 0.38 * c.H, 2 * r);
    c.dot(f, c.front.left + 0.76 * c.W - r, 0.38 * c.H, 2 * r);
  }
  c.photo(c.front, 0, 0.28, 0.12, 0.44, 0.52).frame = album::BoxFrame{.border = 0, .borderColour = "", .corner = 0.2 * c.W};
  c.stack(c.front, "center", {c.serif(c.named, 5.4), dateLine(c, 0.85, 1)}, 0.06, 0.75, 0.88, 0.18, 0.5);
  c.backTitle(c.serif(c.named, 3));
}

// A cubic Bézier curve in one coordinate: it starts at a, ends at d and is pulled towards b and c
// without having to pass through them.
double bezier(double t, double a, double b, double c, double d) {
  const double u = 1 - t;
  return u * u * u * a + 3 * u * u * t * b + 3 * u * t * t * c + t * t * t * d;
}

// Where the path's small dots fall on pages of W × H: the curve sampled 600 times, a dot every
// 0.026 short sides along it.
std::vector<std::pair<double, double>> routeDots(double W, double H) {
  const double S = std::min(W, H);
  // These control points must match those in route, which draws the large end dots from its own
  // copy. Halfway along, x is (0.3 + 2.1 + 3.9 + 1.7) / 8 = 1 page width, so the path crosses the
  // fold there.
  auto at = [&](double t) { return std::pair{bezier(t, 0.3, 0.7, 1.3, 1.7) * W, bezier(t, 0.78, 0.2, 1.1, 0.4) * H}; };
  std::vector<std::pair<double, double>> dots;
  double run = 0;
  auto last = at(0);
  for (int i = 0; i <= 600; ++i) {
    const auto p = at(i / 600.0);
    const double dx = p.first - last.first, dy = p.second - last.second;
    if (i > 0) run += std::sqrt(dx * dx + dy * dy);  // hypot guards ranges no page reaches, at many times the cost
    last = p;
    if (i == 0 || run >= 0.026 * S) {
      dots.push_back(p);
      // The overshoot is dropped rather than carried over, so gaps are 0.026 short sides or
      // slightly more, never less.
      run = 0;
    }
  }
  return dots;
}

void route(cover& c) {
  const double S = c.shortSide;
  auto at = [&](double t) {
    return std::pair{bezier(t, 0.3, 0.7, 1.3, 1.7) * c.W, bezier(t, 0.78, 0.2, 1.1, 0.4) * c.H};
  };
  c.paper(c.k.main);
  // Sampling the curve is most of the drawing's work and hangs only on the page's size; a
  // preview that draws the route again on the same album samples it once.
  thread_local double lastW = -1, lastH = -1;
  // One set of dots for each thread, so threads need no lock. Only positions are kept; colour and
  // dot size are applied at each draw. Anything else routeDots comes to depend on must join the
  // comparison below.
  thread_local std::vector<std::pair<double, double>> lastDots;
  if (c.W != lastW || c.H != lastH) {
    lastDots = routeDots(c.W, c.H);
    // The size is noted only after the dots are in place, so a sampling that throws leaves the old
    // size with the old dots.
    lastW = c.W;
    lastH = c.H;
  }
  for (const auto& [x, y] : lastDots) c.dot(c.k.deeper, x, y, 0.011 * S);
  for (double t : {0.0, 1.0}) {
    const auto p = at(t);
    c.dot(c.k.deeper, p.first, p.second, 0.032 * S);
  }
  framed(c, c.photo(c.front, 0, 0.12, 0.46, 0.76, 0.4), 0.6);
  c.stack(c.front, "center", {c.serif(c.named, 5.6), dateLine(c, 0.85, 1)}, 0.06, 0.06, 0.88, 0.26, 0.5);
}

void pile(cover& c) {
  struct print {
    int n;
    double x, y, turn;
  };
  c.paper(c.k.main);
  // Drawn from the bottom up, so the first pick ends on top. A missing pick is skipped instead of
  // repeated, and a lone photo therefore keeps the top print's place and turn.
  for (const print& p : {print{2, 0.12, 0.08, -8}, print{1, 0.18, 0.12, 6}, print{0, 0.22, 0.16, -2}}) {
    if (!c.has(p.n)) continue;
    album::PhotoBox& b = c.photo(c.front, p.n, p.x, p.y, 0.66, 0.46);
    framed(c, b, 0.8);
    b.rotate = p.turn;
    b.shadow = 0.2;
  }
  c.stack(c.front, "center", {c.serif(c.named, 5.6), dateLine(c, 0.85, 1)}, 0.06, 0.76, 0.88, 0.18, 0.5);
  c.backTitle(c.serif(c.named, 3));
}

void travelposter(cover& c) {
  const bool light = lightHex(c.k.main);
  const std::string top = light ? c.k.main : c.k.lighter;
  const std::string bottom = light ? c.k.deeper : c.k.main;
  // The paper is the pale colour, not the main one, so the writing is chosen to read on that. The
  // back's date needs it too, which is why backTitle gets it a second time.
  const std::string w = readOn(c.k.pale);
  c.paper(c.k.pale);
  album::PhotoBox& b = c.photo(c.front, 0, 0.06, 0.05, 0.88, 0.66);
  b.tone = "mono";
  b.contrast = 0.4;
  // The tint has to cover exactly the photo's rectangle, since it colours the grey photo by
  // multiplying with it. A light main colour runs down to the deeper one, a dark one starts from
  // the lighter.
  album::Block& tint = c.shade(c.front, top, "down", 0.06, 0.05, 0.88, 0.66, 1);
  tint.to = bottom;
  tint.blend = "multiply";
  c.stack(c.front, "center", {in(spaced(upper(c.bold(c.named, 10)), -0.02), w), in(dateLine(c, 0.85, 0.6), w)}, 0.06,
          0.74, 0.88, 0.2, 0);
  c.backTitle(in(c.bold(c.named, 3), w), w);
}

void coords(cover& c) {
  c.paper(c.k.main);
  c.photo(c.front, 0, 0, 0, 1, 0.54);
  c.stack(c.front, "center", {styled(oneLine(spaced(upper(c.bold(c.named, 12)), 0.02)), outlined(c.k.ink, 0.018))},
          0.06, 0.58, 0.88, 0.2, 0.5);
  c.stack(c.front, "center", {c.caps(c.date, 1)}, 0.06, 0.82, 0.88, 0.06, 0.5);
  c.backTitle(c.serif(c.named, 3));
}

void sunset(cover& c) {
  const double d = side(c, 0.72);
  const double D = d * c.shortSide;  // in inches
  c.paper(c.k.main);
  album::Block& sun = c.disc(c.front, c.k.accent, 0.5, 0.08 + D / 2 / c.H, d);
  sun.fade = "down";
  sun.to = mixHex(c.k.accent, c.k.deeper, 0.35);
  // The photo fills the lower half of the sun: its box starts at the disc's centre and is as wide
  // as the disc but half as high. On 12 × 10 the sun runs from 0.8 to 8 inches and the photo from
  // 4.4.
  c.put(0, c.front.left + 0.5 * c.W - D / 2, 0.08 * c.H + D / 2, D, D / 2).mask = "bowl";
  c.stack(c.front, "center", {spaced(upper(c.serif(c.named, 4.4)), 0.2), dateLine(c, 0.85, 1)}, 0.06,
          0.08 + D / c.H + 0.03, 0.88, 0.14, 0.5);
  c.backTitle(c.serif(c.named, 3));
}

void triwide(cover& c) {
  c.paper(c.k.main);
  c.put(0, 0.06 * c.W, 0.08 * c.H, 1.88 * c.W, 0.7 * c.H);
  // Two strips in the paper's colour cut the one photo into panels. These are fractions of both
  // pages together: in page widths the strips start at 0.68 and 1.292, leaving panels of 0.62,
  // 0.584 and 0.62 with the fold in the middle of the second.
  for (double x : {0.34, 0.646}) {
    album::Block& b = c.band(c.k.main, 0, 0.8);
    b.area.x = x * 2 * c.W;
    b.area.width = 0.028 * c.W;
    b.over = true;
  }
  c.stack(c.front, "center", {spaced(upper(c.serif(c.named, 3.6)), 0.22), dateLine(c, 0.8, 0.8)}, 0.06, 0.81, 0.88,
          0.13, 0.5);
}

void globe(cover& c) {
  const double g = side(c, 0.64);
  const double G = g * c.shortSide;
  c.paper(c.k.main);
  c.circle(c.front, 0, 0.5, 0.08, g);
  album::Ornament& o = c.drawing(c.front, "globe", kWhite, 0, 0, 0, 0);
  // The same square as the round photo's, in inches, so the lines of the globe lie on its rim.
  o.area = {c.front.left + 0.5 * c.W - G / 2, 0.08 * c.H, G, G};
  o.opacity = 0.8;
  c.stack(c.front, "center", {spaced(upper(c.serif(c.named, 4.4)), 0.2), dateLine(c, 0.85, 1)}, 0.06,
          0.08 + G / c.H + 0.04, 0.88, 0.16, 0.5);
  c.backTitle(c.serif(c.named, 3));
}

void destinations(cover& c) {
  std::vector<std::string> entries;
  std::string word;
  auto take = [&] {
    if (word.empty()) return;
    // An "&" on its own waits for the next word and joins it, so "Anna & Ben" gives "Anna" and "&
    // Ben". An "&" at the very end stays a line of its own.
    if (!entries.empty() && entries.back() == "&") {
      entries.back() += " " + word;
    } else {
      entries.push_back(word);
    }
    word.clear();
  };
  for (char ch : c.both) {
    // The cast matters: bytes of accented or Chinese letters can be negative as char, and isspace
    // is undefined for those.
    if (std::isspace(static_cast<unsigned char>(ch))) {
      take();
    } else {
      word += ch;
    }
  }
  // No space follows the last word, so it has to be taken here.
  take();
  const std::string last = lightHex(c.k.main) ? c.k.deeper : c.k.accent;
  std::vector<words> rows;
  for (size_t i = 0; i < entries.size(); ++i) {
    words w = oneLine(c.serif(entries[i], 6.4));
    if (i > 0) w = gap(w, 0.4);
    // A single word keeps the normal ink, as there is no earlier line for it to stand out from.
    if (entries.size() > 1 && i + 1 == entries.size()) w = in(w, last);
    rows.push_back(w);
  }
  rows.push_back(dateLine(c, 0.85, 2));
  c.paper(c.k.main);
  c.stack(c.front, "left", rows, 0.08, 0.06, 0.84, 0.88, 0.5);
  c.stack(c.back, "center", {c.caps(c.date, 1)}, 0.06, 0.45, 0.88, 0.1, 0.5);
}

}  // namespace

// Built on the first call and kept until the program ends, so references into it stay good. A new
// cover needs its drawing function above and a row here, with an id no other row uses.
const std::vector<coverDesign>& travelDesigns() {
  static const std::vector<coverDesign> rows = {
      {.id = "passport", .name = "Passport stamp", .draw = passport},
      {.id = "horizon", .name = "Horizon", .draw = horizon},
      {.id = "panorama", .name = "Panorama band", .draw = panorama},
      {.id = "tornphoto", .name = "Torn photo", .deep = true, .draw = tornphoto},
      {.id = "boarding", .name = "Boarding pass", .draw = boarding},
      {.id = "postcardphoto", .name = "Postcard", .draw = postcardphoto},
      {.id = "luggage", .name = "Luggage tag", .draw = luggage},
      {.id = "compass", .name = "Compass", .draw = compass},
      {.id = "windowseat", .name = "Window seat", .draw = windowseat},
      {.id = "route", .name = "The route", .draw = route},
      {.id = "pile", .name = "Pile of prints", .draw = pile},
      {.id = "travelposter", .name = "Travel poster", .deep = true, .featured = true, .draw = travelposter},
      {.id = "coords", .name = "Coordinates", .draw = coords},
      {.id = "sunset", .name = "Setting sun", .deep = true, .draw = sunset},
      {.id = "triwide", .name = "Three panels", .draw = triwide},
      {.id = "globe", .name = "Globe", .draw = globe},
      {.id = "destinations", .name = "Destinations", .draw = destinations},
  };
  return rows;
}

}  // namespace covers

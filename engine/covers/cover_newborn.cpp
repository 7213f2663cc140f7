// The newborn covers: one or two photos above the names in a script face, a starry sky, toy
// blocks, a clock of months, and soft frames, waves and patterns in the paper colour.
#include <utf8proc.h>

#include <algorithm>
#include <cmath>

#include "covers/cover_designs.h"
#include "covers/cover_groups.h"
#include "covers/cover_kit.h"

namespace covers {

// Names and date go in as one list, so they are centred together in the band from y to y + h of
// the front page, and the date follows however tall the names turn out.
void cover::scriptUnder(double y, double h, double z) {
  centred(front, 0.06, y, 0.88, h, {script(named, z), gap(caps(date, 0.85), 1)});
}

album::Ornament& cover::waveOver(const coverPage& page, double y, double h) {
  album::Ornament& o = drawing(page, "wave", k.main, 0, y, 1, h);
  o.opacity = 1;
  // Only the spread's outer edge runs on into the bleed; the fold never does.
  if (page.left > 0) {
    // The left edge of the front page is the fold, so only the width grows: on pages 12 wide with
    // a bleed of 0.125 the wave runs from 12 to 24.125.
    o.area.width += bleed;
  } else {
    // Moving left and widening by the same amount keeps the right end on the fold: from -0.125 to
    // 12.
    o.area.x -= bleed;
    o.area.width += bleed;
  }
  return o;
}

album::BoxFrame cover::rounded(double corner) const {
  return album::BoxFrame{.border = 0, .borderColour = "", .corner = cq(corner)};
}

album::BoxFrame cover::bordered(double border) const {
  return album::BoxFrame{.border = cq(border), .borderColour = "#FFFFFF", .corner = 0};
}

// Mixes some of the cover colour into the ink, for words that should stand back from the names.
std::string cover::softer() const { return mixHex(k.ink, k.main, 0.35); }

namespace {

const std::string kWhite = "#FFFFFF";

words dateLine(const cover& c, double size, double before) { return gap(c.caps(c.date, size), before); }

// A side in short sides as a share of the page height.
double tall(const cover& c, double side) { return side * c.shortSide / c.H; }

void scriptBack(cover& c) { c.backTitle(c.script(c.named, 5)); }

// Words in their own case, small letters throughout.
words small(words w) {
  w.text = smallLetters(w.text);
  return w;
}

// The characters of the text, each whole.
std::vector<std::string> characters(std::string_view text) {
  // Steps by code point, not by byte: "ë" is two bytes and comes out as one entry.
  std::vector<std::string> out;
  const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  utf8proc_ssize_t left = static_cast<utf8proc_ssize_t>(text.size());
  while (left > 0) {
    utf8proc_int32_t ch = 0;
    const utf8proc_ssize_t n = utf8proc_iterate(p, left, &ch);
    // A malformed sequence gives a negative length. Reading stops there and the characters found
    // so far are kept; going on would move the pointer backwards.
    if (n <= 0) break;
    out.emplace_back(reinterpret_cast<const char*>(p), static_cast<size_t>(n));
    p += n;
    left -= n;
  }
  return out;
}

bool letterOrDigit(std::string_view ch) {
  utf8proc_int32_t c = 0;
  // Only the first code point decides. An empty view gives a length of 0 and counts as no letter.
  if (utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(ch.data()), static_cast<utf8proc_ssize_t>(ch.size()),
                       &c) <= 0) {
    return false;
  }
  switch (utf8proc_category(c)) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_ND:
      return true;
    default:
      // The ampersand is punctuation to Unicode, but it gets a toy block of its own between two
      // names. Spaces, hyphens and other signs do not.
      return ch == "&";
  }
}

void birthcard(cover& c) {
  c.paper(c.k.main);
  c.circle(c.front, 0, 0.5, 0.12, 0.26);
  // The circle's size is in short sides while positions are shares of the page, so tall() converts
  // it: 0.26 is 0.26 of the height on a 12 × 10 page but 0.208 on an 8 × 10 one. The names start
  // 0.06 below the circle, and the line and date hang from where the names really end.
  const double b = c.centred(c.front, 0.06, 0.18 + tall(c, 0.26), 0.88, 0.3, {c.script(c.named, 11)}).bottom;
  c.across(c.front, c.k.ink, 0.35, b + 0.03, 0.3, 0.1, 0.5);
  c.centred(c.front, 0.06, b + 0.06, 0.88, 0.06, {c.caps(c.date, 1)});
  c.centred(c.back, 0.06, 0.36, 0.88, 0.28, {c.script(c.named, 6)});
}

void crescent(cover& c) {
  c.paper(c.k.main);
  // One sequence for the whole sky: the back's forty stars, then the front's.
  seeded steps(9);
  for (const coverPage* page : {&c.back, &c.front}) {
    for (int i = 0; i < 40; ++i) {
      // Four steps for each star, in this order. Keep them as separate statements: as arguments of
      // one call their order would be left to the compiler and the sky could change. The number of
      // steps must not depend on the page or the names either.
      const double x = steps.next() * 0.96 + 0.02;
      const double y = steps.next() * 0.96 + 0.02;
      const double size = (steps.next() * 0.35 + 0.2) / 50;
      const double opacity = steps.next() * 0.5 + 0.4;
      c.disc(*page, c.k.ink, x, y, size).opacity = opacity;
    }
  }
  const double side = 0.5;
  c.circle(c.front, 0, 0.51, 0.1, side);
  // The disc is placed by its centre, the photo by its centre across and its top. On a 12 × 10
  // page the shift to the right is 0.24 × 0.5 × 10 / 12 = 0.1, so x is 0.61, and y is 0.1 + 0.25 -
  // 0.05 = 0.3.
  const double x = 0.51 + 0.24 * side * c.shortSide / c.W;
  const double y = 0.1 + tall(c, side) / 2 - 0.1 * tall(c, side);
  // Painted in the paper colour above the photo, the disc bites a crescent out of it; below the
  // photo it would not show.
  c.disc(c.front, c.k.main, x, y, 0.46).over = true;
  c.scriptUnder(0.16 + tall(c, side), 0.22, 9);
}

void little(cover& c) {
  const std::string quiet = c.softer();
  c.paper(c.k.main);
  c.square(c.front, 0, 0.5, 0.33, 0.2);
  // caps() makes capitals, so small() must come after it to turn the letters back while the rest
  // of the style stays.
  c.centred(c.front, 0.06, 0.38 + tall(c, 0.2), 0.88, 0.2,
            {spaced(lines(small(c.caps(c.named, 3.4)), 2), 0.3), in(dateLine(c, 0.8, 1), quiet)});
  c.centred(c.back, 0.06, 0.84, 0.88, 0.06, {in(c.caps(c.date, 0.8), quiet)});
}

void wave(cover& c) {
  c.paper(c.k.main);
  c.photo(c.front, 0, 0, 0, 1, 0.63);
  // The wave spans 0.56 to 0.64 and so hides the photo's straight lower edge at 0.63. The back
  // does the same, with its edge at 0.4 under a wave from 0.34 to 0.42.
  c.waveOver(c.front, 0.56, 0.08);
  // Asks for the second pick; when there is only one, that photo is shown again.
  c.photo(c.back, 1, 0, 0, 1, 0.4);
  c.waveOver(c.back, 0.34, 0.08);
  c.scriptUnder(0.7, 0.22, 8);
}

void gallery(cover& c) {
  c.paper(c.k.main);
  c.photo(c.front, 0, 0.2, 0.1, 0.6, 0.6).frame = c.bordered(0.7);
  c.centred(c.front, 0.06, 0.75, 0.88, 0.17, {spaced(upper(c.serif(c.named, 3.6)), 0.12), dateLine(c, 0.95, 1.2)});
  c.photo(c.back, 1, 0.32, 0.3, 0.36, 0.28).frame = c.bordered(0.5);
  c.centred(c.back, 0.06, 0.64, 0.88, 0.06, {c.caps(c.date, 0.9)});
}

void cloud(cover& c) {
  c.paper(c.k.main);
  c.photo(c.front, 0, 0.12, 0.06, 0.76, 0.6).mask = "cloud";
  c.scriptUnder(0.7, 0.22, 9);
  scriptBack(c);
}

void stitched(cover& c) {
  c.paper(c.k.main);
  for (const coverPage* page : {&c.back, &c.front}) {
    c.drawing(*page, "stitches", c.k.ink, 0.05, 0.05, 0.9, 0.9).opacity = 0.6;
  }
  c.photo(c.front, 0, 0.22, 0.14, 0.56, 0.48).frame = c.rounded(2);
  c.scriptUnder(0.67, 0.22, 8);
}

void blocks(cover& c) {
  std::vector<std::string> spelt;
  for (const std::string& ch : characters(c.both)) {
    if (letterOrDigit(ch)) spelt.push_back(capitals(ch));
  }
  // More than ten blocks would become too small to read, so the initials are spelt instead:
  // "Maximilian & Theodora" has 19 signs and becomes M, &, T.
  if (spelt.size() > 10) {
    spelt.clear();
    for (const std::string& ch : characters(c.initialsOr())) {
      if (ch != " ") spelt.push_back(ch);
    }
  }
  const std::string colours[] = {c.k.main, c.k.lighter, c.k.deeper, mixHex(c.k.main, c.k.lighter, 0.5)};
  const double n = static_cast<double>(spelt.size());
  // The row takes at most 0.76 of the page and a block at most 0.16: seven letters get 0.76 / 7,
  // three get 0.16. The inner max keeps a name without any letters from dividing by zero.
  const double f = std::min(0.16, 0.76 / std::max(n, 1.0));
  const double w = f - 0.02;
  // Turns a share of the width into a share of the height, so that the blocks are square on pages
  // that are not.
  const double h = w * c.W / c.H;
  c.paper(c.k.pale);
  c.photo(c.front, 0, 0.18, 0.08, 0.64, 0.44).frame = c.rounded(1.4);
  for (size_t j = 0; j < spelt.size(); ++j) {
    const bool even = j % 2 == 0;
    const std::string& colour = colours[j % 4];
    // Centres the row on the page, with half of the 0.02 gap before each block: three letters at
    // 0.16 start at 0.5 - 0.24 + 0.01 = 0.27.
    const double x = 0.5 - f * n / 2 + static_cast<double>(j) * f + 0.01;
    const double y = even ? 0.6 : 0.62;
    const double turn = even ? -3 : 4;
    c.block(c.front, colour, x, y, w, h).rotate = turn;
    // The letter uses its block's box and turn and grows with its width. Its colour is chosen for
    // each block, since the four colours differ in lightness.
    c.centred(c.front, x, y, w, h, {turned(in(oneLine(c.bold(spelt[j], 50 * w * 0.55)), readOn(colour)), turn)});
  }
  const std::string reading = readOn(c.k.pale);
  c.centred(c.front, 0.06, 0.86, 0.88, 0.06, {in(c.caps(c.date, 0.85), reading)});
  c.backTitle(in(c.bold(c.named, 3), reading), reading);
}

void firstyear(cover& c) {
  const double S = c.shortSide;
  c.paper(c.k.main);
  // The circle is placed by its top, so half its 0.38 is taken off to put its centre at 0.42, the
  // centre of the ring of months.
  c.circle(c.front, 0, 0.5, 0.42 - 0.19 * S / c.H, 0.38);
  const double box = 0.0504;
  for (int i = 0; i < 12; ++i) {
    // Starts a quarter turn back, at the top. As y grows downwards, rising angles run clockwise: i
    // = 3 gives 0, the right-hand side. The 12.0 matters, because i / 12 in integers would be 0
    // for every month.
    const double a = i / 12.0 * 2 * M_PI - M_PI / 2;
    // Across is divided by W and down by H, so the ring stays round on any page shape.
    const double x = 0.5 + 0.3 * S * std::cos(a) / c.W;
    const double y = 0.42 + 0.3 * S * std::sin(a) / c.H;
    c.ringLine(c.front, c.k.ink, c.k.main, x, y, 0.072, 0.15, 1);
    // The number's square has a side of 0.7 times the ring's 0.072, just small enough to fit
    // inside the circle.
    const double w = box * S / c.W, h = tall(c, box);
    c.centred(c.front, x - w / 2, y - h / 2, w, h, {oneLine(c.serif(std::to_string(i + 1), 1.6))});
  }
  c.scriptUnder(0.45 + 0.372 * S / c.H, 0.2, 7);
  scriptBack(c);
}

void softglow(cover& c) {
  c.paper(c.k.main);
  c.photo(c.front, 0, 0.04, 0.02, 0.92, 0.68).melt = "out";
  c.scriptUnder(0.71, 0.23, 9);
  scriptBack(c);
}

void gingham(cover& c) {
  const double d = 0.56;
  const double u = 0.1 + tall(c, d) + 0.04;
  const std::string k = c.onWhite();
  c.paper(c.k.pale);
  c.sheet->pattern = album::Pattern{.name = "gingham", .colour = c.k.main, .opacity = 0.35, .size = c.cq(3), .page = ""};
  c.disc(c.front, kWhite, 0.5, 0.1 + tall(c, d) / 2, d);
  // The photo is 0.89 of the white disc, so moving it down by half the rest, 0.055, leaves an even
  // white rim.
  c.circle(c.front, 0, 0.5, 0.1 + 0.055 * tall(c, d), 0.89 * d);
  c.block(c.front, kWhite, 0.14, u, 0.72, 0.16);
  c.centred(c.front, 0.16, u + 0.015, 0.68, 0.13, {in(c.script(c.named, 6), k), in(dateLine(c, 0.75, 0.8), k)});
  c.disc(c.back, kWhite, 0.5, 0.5, 0.36);
  const double w = 0.26 * c.shortSide / c.W, h = tall(c, 0.26);
  c.centred(c.back, 0.5 - w / 2, 0.5 - h / 2, w, h, {in(c.script(c.initialsOr(), 6), k)});
}

void nametag(cover& c) {
  const std::string k = c.onWhite();
  c.paper(c.k.main);
  c.photo(c.front, 0, 0, 0, 1, 1);
  // Reaches 0.05 past both sides, so that the tilted band has no ends showing on the page.
  c.shade(c.front, c.k.lighter, "", -0.05, 0.58, 1.1, 0.07, 1).rotate = -6;
  album::Block& tag = c.shade(c.front, kWhite, "", 0.2, 0.52, 0.6, 0.18, 1);
  tag.rotate = -6;
  tag.shadow = 0.3;
  // This box shares its centre with the tag, (0.5, 0.61), and the words take the tag's turn.
  c.centred(c.front, 0.22, 0.54, 0.56, 0.14,
            {turned(in(oneLine(spaced(upper(c.bold(c.named, 5)), 0.08)), k), -6),
             turned(in(dateLine(c, 0.75, 0.6), k), -6)});
  c.backTitle(c.serif(c.named, 3));
}

void scallop(cover& c) {
  c.paper(c.k.main);
  c.square(c.front, 0, 0.5, 0.08, 0.6).mask = "scallop";
  c.scriptUnder(0.13 + tall(c, 0.6), 0.2, 8);
  scriptBack(c);
}

void lowercase(cover& c) {
  // The photo is a square of 0.36 short sides; e and s are that side as shares of the width and
  // the height, and they set it against 0.92 on the right and below.
  const double e = 0.36 * c.shortSide / c.W;
  const double s = tall(c, 0.36);
  c.paper(c.k.main);
  c.stack(c.front, "left", {spaced(small(c.bold(c.named, 20)), -0.04)}, 0.06, 0.08, 0.88, 0.44, 0);
  c.photo(c.front, 0, 0.92 - e, 0.92 - s, e, s).frame = c.rounded(3);
  // The date's room ends at 0.82 - e, which is 0.1 before the photo begins.
  c.stack(c.front, "left", {c.caps(c.date, 0.85)}, 0.07, 0.86, 0.82 - e - 0.07, 0.06, 1);
  c.backTitle(small(c.bold(c.named, 3)));
}

void mobile(cover& c) {
  const double points[4][2] = {{0.2, 0.3}, {0.4, 0.44}, {0.6, 0.26}, {0.8, 0.38}};
  c.paper(c.k.main);
  c.across(c.front, c.k.ink, 0.14, 0.08, 0.72, 0.4, 1);
  c.down(c.front, c.k.ink, 0.5, 0, 0.08, 0.2, 1);
  // With fewer than four picks the missing photos get no string either, while the bar keeps its
  // full length.
  for (int i = 0; i < 4 && c.has(i); ++i) {
    const double x = points[i][0], y = points[i][1];
    // The string begins just under the bar at 0.08 and ends at y, which is the top of the circle.
    c.down(c.front, c.k.ink, x, 0.083, y - 0.083, 0.12, 0.6);
    c.circle(c.front, i, x, y, 0.16).frame = c.bordered(0.4);
  }
  c.scriptUnder(0.76, 0.2, 8);
  scriptBack(c);
}

void envelope(cover& c) {
  const std::string e = mixHex(c.k.pale, kWhite, 0.5);
  const std::string k = readOn(e);
  c.paper(c.k.main);
  c.photo(c.front, 0, 0.2, 0.08, 0.6, 0.46).frame = c.bordered(0.7);
  // Starts at 0.4, above the photo's lower edge at 0.54, so the photo looks tucked into the
  // envelope.
  c.drawing(c.front, "envelope", e, 0.12, 0.4, 0.76, 0.46);
  c.centred(c.front, 0.14, 0.62, 0.72, 0.22, {in(c.script(c.named, 7), k), in(dateLine(c, 0.75, 0.8), k)});
  scriptBack(c);
}

void blob(cover& c) {
  c.paper(c.k.main);
  // The same size as the photo but 0.06 to the right and 0.04 lower, so it shows as a coloured rim
  // on two sides.
  c.block(c.front, c.k.lighter, 0.2, 0.12, 0.68, 0.56).round = true;
  c.photo(c.front, 0, 0.14, 0.08, 0.68, 0.56).mask = "blob";
  c.scriptUnder(0.73, 0.2, 8);
  scriptBack(c);
}

void layered(cover& c) {
  const double g = 0.46;
  // Half the print's side as a share of the width: square() takes the centre across, so 0.12 + h
  // puts the left edge at 0.12.
  const double h = g * c.shortSide / 2 / c.W;
  c.paper(c.k.main);
  // Finish with this reference before the next square is added, as a growing list may move its
  // boxes. The second pick is drawn first so that the main photo lies on top.
  album::PhotoBox& under = c.square(c.front, 1, 0.12 + h, 0.1, g);
  under.frame = c.bordered(0.8);
  under.rotate = -7;
  under.shadow = 0.2;
  album::PhotoBox& over = c.square(c.front, 0, 0.4 + h, 0.18, g);
  over.frame = c.bordered(0.8);
  over.rotate = 5;
  over.shadow = 0.25;
  c.scriptUnder(0.24 + tall(c, g), 0.18, 8);
  scriptBack(c);
}

void weeks(cover& c) {
  // The side is limited by both page measures, then expressed in short sides as square() expects.
  // The places are 0.176 of the width apart, so a side of 0.156 leaves a gap of 0.02.
  const double b = std::min(0.156 * c.W, 0.2 * c.H) / c.shortSide;
  c.paper(c.k.main);
  c.scriptUnder(0.1, 0.36, 12);
  for (int i = 0; i < 5 && c.has(i); ++i) c.square(c.front, i, 0.148 + 0.176 * i, 0.58, b).frame = c.rounded(1);
  scriptBack(c);
}

}  // namespace

const std::vector<coverDesign>& newbornDesigns() {
  // Built on the first call and kept for the whole run, so the returned reference stays valid.
  static const std::vector<coverDesign> rows = {
      {.id = "birthcard", .name = "Birth card", .draw = birthcard},
      {.id = "crescent", .name = "Crescent moon", .deep = true, .draw = crescent},
      {.id = "little", .name = "Little", .draw = little},
      {.id = "wave", .name = "Wave", .featured = true, .draw = wave},
      {.id = "gallery", .name = "Gallery", .featured = true, .draw = gallery},
      {.id = "cloud", .name = "Cloud", .draw = cloud},
      {.id = "stitched", .name = "Stitched", .draw = stitched},
      {.id = "blocks", .name = "Baby blocks", .draw = blocks},
      {.id = "firstyear", .name = "First year", .draw = firstyear},
      {.id = "softglow", .name = "Soft glow", .draw = softglow},
      {.id = "gingham", .name = "Gingham", .draw = gingham},
      {.id = "nametag", .name = "Name band", .draw = nametag},
      {.id = "scallop", .name = "Scallop", .draw = scallop},
      {.id = "lowercase", .name = "Lowercase", .draw = lowercase},
      {.id = "mobile", .name = "Mobile", .draw = mobile},
      {.id = "envelope", .name = "Envelope", .draw = envelope},
      {.id = "blob", .name = "Soft shape", .draw = blob},
      {.id = "layered", .name = "Layered prints", .draw = layered},
      {.id = "weeks", .name = "Week by week", .draw = weeks},
  };
  return rows;
}

}  // namespace covers

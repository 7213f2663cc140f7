// The grouped neutral covers: framed, masked or turned prints set with their words as a group on
// the paper. The frame centres each page's group down the page afterwards and draws the cards,
// tapes and corners the boxes ask for.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "covers/cover_designs.h"
#include "covers/cover_neutral.h"
#include "covers/held.h"
#include "ornament/ornament.h"

namespace covers::neutral {

namespace {

// Text in this face is fitted and then written under the same name, so the size measured is the
// size that suits the line drawn.
constexpr std::string_view kHand = "Nothing You Could Do";

// A width over height fit to divide by: one that is not a positive finite number counts as square.
double usableAspect(double a) { return std::isfinite(a) && a > 0 ? a : 1; }

// Four thin rules of one new part, `m` inches outside the area.
void outline(cover& c, double x, double y, double w, double h, double m) {
  album::Spread& s = *c.sheet;
  // One part number is taken per call, so the four rules belong together and a second outline gets
  // its own: window's front rules carry part 1 and its back rules part 2.
  const int64_t part = s.NewPart();
  // The margin m reaches the outer edge of the rules and their 0.025 thickness lies inside it,
  // hence the subtraction for the bottom and right ones. For a photo 6 high at y 1.44 with m 0.42,
  // the bottom rule runs from 7.835 to 7.86.
  const album::Area rules[] = {{x - m, y - m, w + 2 * m, 0.025},
                               {x - m, y + h + m - 0.025, w + 2 * m, 0.025},
                               {x - m, y - m, 0.025, h + 2 * m},
                               {x + w + m - 0.025, y - m, 0.025, h + 2 * m}};
  for (const album::Area& r : rules) {
    album::Block& b = addBlock(s, c.k.ink, r.x, r.y, r.width, r.height);
    b.opacity = 0.5;
    b.part = part;
  }
}

album::BoxFrame frameOf(double border, std::string_view colour) {
  album::BoxFrame f;
  f.border = border;
  f.borderColour = std::string(colour);
  return f;
}

// The position `at` is a share along the edge: 0 and 1 are its two ends and 0.5 its middle.
// `bottom` chooses the lower edge, and `turn` is the holder's own angle.
album::Holder holder(std::string_view kind, double at, bool bottom = false, double turn = 0) {
  album::Holder h;
  h.kind = std::string(kind);
  h.at = at;
  h.bottom = bottom;
  h.turn = turn;
  return h;
}

// A square print on a card centred at (cx, cy), taped down, with handwritten lines under the
// photo that turn with the card.
void printCard(cover& c, int64_t n, const std::vector<std::string>& lines, double cx, double cy, double size,
               double turn) {
  // The strip above the photo is 0.07 of its size and the one below 0.27, so the card is 1.34
  // sizes tall; polaroid divides by 1.34 for that reason. Centring the whole card on cy puts the
  // photo's top at cy - 0.6 size.
  const double f = 0.07 * size;
  const double g = 0.27 * size;
  const double y0 = cy - (size + f + g) / 2 + f;
  album::PhotoBox& box = c.put(n, cx - size / 2, y0, size, size);
  box.card = true;
  box.rotate = turn;
  box.holders = {holder("tape", 0.5, false, -0.6 * turn)};
  // Lines are stacked downwards from the photo's centre, as though the card were upright; `off` is
  // the distance already used, starting a little below the photo's lower edge.
  double off = 0.5 * size + 0.2 * g;
  const double mid = y0 + size / 2;
  for (size_t i = 0; i < lines.size(); ++i) {
    // An empty line takes no room, but the index still counts it, so a second line keeps its
    // smaller size even when the first is empty.
    if (lines[i].empty()) continue;
    const double lh = 0.42 * g;
    // In points, the size whose line of 1.2 times its height is lh inches tall; later lines may
    // reach only 0.62 of that.
    const double largest = 72 * lh / 1.2 * (i > 0 ? 0.62 : 1);
    const titleFit t = fitTitle(*c.m, kHand, lines[i], 1, 0.86 * size, lh, largest, 0, 0.8);
    // The line's centre is swung around the photo's centre by the print's own angle. Turning the
    // text alone would leave it upright below the photo instead of following the tilted card.
    auto [dx, dy] = turnBy(0, off + t.tall / 2, turn);
    writeWords(*c.sheet, t.lines, kHand, "#2B2C2F", "center", cx - 0.45 * size + dx, mid - t.tall / 2 + dy, 0.9 * size,
               t.points, 0, turn);
    off += t.tall + 0.04 * g;
  }
}

// One handwritten line on the notebook, f down it as a share of its height.
void noteWords(cover& c, const album::Area& note, std::string_view text, double f, double largest) {
  // Works around the notebook's centre: f 0.4 lies a tenth of the height above it, f 0.64 lies
  // 0.14 below. The 3 degrees here must equal the rotation scrapbook gives the notebook, or the
  // writing would leave its slant.
  const double nw = note.width, nh = note.height;
  const double cx = note.x + nw / 2, cy = note.y + nh / 2;
  const titleFit t = fitTitle(*c.m, kHand, text, 1, 0.72 * nw, 0.22 * nh, largest, 0, 0.8);
  // The shift of 0.055 moves the 0.74 wide text box to the right, so before turning it spans from
  // 0.185 to 0.925 of the notebook's width.
  auto [dx, dy] = turnBy(0.055 * nw, (f - 0.5) * nh, 3);
  writeWords(*c.sheet, t.lines, kHand, "#24324F", "left", cx - 0.37 * nw + dx, cy - t.tall / 2 + dy, 0.74 * nw,
             t.points, 0, 3);
}

}  // namespace

// Heights passed to write and small are shares of the page height, while photo sizes are inches;
// this is why the sums below divide by H. The title's written height is added to its start to
// place the date beneath it.
void window(cover& c) {
  const coverPage& F = c.front;
  const coverPage& B = c.back;
  const double W = c.W, H = c.H;
  c.paper(c.k.main);
  c.texture("linen", 0.45);
  // The print follows the page's shape within 0.8 to 1.25. A 12 × 12 page gives a 6 inch square,
  // held by the height limit; a 15 × 10 page gives 6.25 by 5.
  const double a = std::clamp(c.wide, 0.8, 1.25);
  const double pw = std::min(0.6 * W, 0.5 * H * a);
  const double ph = pw / a;
  const double px = W + (W - pw) / 2;
  const double py = 0.12 * H;
  c.put(0, px, py, pw, ph).frame = frameOf(0.05, c.k.deeper);
  outline(c, px, py, pw, ph, 0.035 * c.shortSide);
  // On a 12 × 12 page the title starts at 0.075 + 7.44 / 12 = 0.695, which also clears the outline
  // standing 0.42 inches outside the photo.
  const double ty = 0.075 + (py + ph) / H;
  const titleFit t = fitTitle(*c.m, "Outfit", capitals(c.named), 2, 0.8 * 0.97 * W,
                              std::min(F.room(ty, 0.02), 0.12) * H, 0.06 * W * 72, 0.12, 0.8);
  const double written = F.write(t.lines, t.points, t.tall, 0.1, ty, 0.8, "Outfit", c.k.ink, "center", 0.12);
  F.small(c.date, c.k.ink, "center", 0.1, ty + written + 0.02, 0.8);

  const double q = 0.3 * c.shortSide;
  c.put(1, (W - q) / 2, 0.3 * H, q, q).frame = frameOf(0.04, c.k.deeper);
  outline(c, (W - q) / 2, 0.3 * H, q, q, 0.03 * c.shortSide);
  const double yb = (q + 0.3 * H) / H + 0.06;
  const double names = B.small(c.both, c.k.ink, "center", 0.1, yb, 0.8);
  B.small(c.date, c.k.ink, "center", 0.1, yb + names + 0.008, 0.8);
}

// Words and photo are laid out together by printCard, so no title position is computed here. The
// front print comes first, which makes the title the spread's first text.
void polaroid(cover& c) {
  const double W = c.W, H = c.H;
  c.paper(c.k.main);
  c.texture("paper", 0.35);
  printCard(c, 0, {scriptCase(c.named), scriptCase(c.date)}, 1.5 * W, 0.48 * H, std::min(0.6 * W, 0.8 * H / 1.34),
            -3);
  // On a 12 × 12 page the width decides: 4.08 inches against 5.55 from the height. The two centres
  // stand 0.44 W, or 5.28 inches, apart.
  const double s2 = std::min(0.34 * W, 0.62 * H / 1.34);
  printCard(c, 1, {scriptCase(c.date)}, 0.28 * W, 0.46 * H, s2, -5);
  printCard(c, 2, {}, 0.72 * W, 0.53 * H, s2, 4);
}

void circle(cover& c) {
  const coverPage& F = c.front;
  const coverPage& B = c.back;
  const double W = c.W, H = c.H;
  c.paper(c.k.main);
  c.texture("paper", 0.25);
  // The mask gets a square box, so the circle is not stretched. On a 12 × 12 page d is 6.48, and
  // the title starts at 0.06 + 7.8 / 12 = 0.71.
  const double d = std::min(0.66 * W, 0.54 * H);
  c.put(0, W + (W - d) / 2, 0.11 * H, d, d).mask = "circle";
  const double ty = 0.06 + (0.11 * H + d) / H;
  const titleFit t = fitTitle(*c.m, "Outfit", c.named, 2, 0.84 * 0.97 * W, std::min(F.room(ty, 0.018), 0.18) * H,
                              0.085 * W * 72, 0, 0.85);
  const double written = F.write(t.lines, t.points, t.tall, 0.08, ty, 0.84, "Outfit", c.k.ink, "center", 0);
  F.small(c.date, c.k.ink, "center", 0.1, ty + written + 0.018, 0.8);

  const double q = 0.3 * c.shortSide;
  c.put(1, (W - q) / 2, 0.3 * H, q, q).mask = "circle";
  const double yb = (0.3 * H + q) / H + 0.05;
  const double names = B.small(c.both, c.k.ink, "center", 0.1, yb, 0.8);
  B.small(c.date, c.k.ink, "center", 0.1, yb + names + 0.008, 0.8);
}

// Layers build up from blurred photo to veil to sharp print, with the words on the page below. The
// veil is a block of the paper colour over both pages and their bleed, at 0.45 opacity so the
// photo still shows through.
void blurframe(cover& c) {
  const coverPage& F = c.front;
  const coverPage& B = c.back;
  const double W = c.W, H = c.H, b = c.bleed;
  c.paper(c.k.main);
  const int64_t first = c.pick(0);
  const bool known = c.photos && first >= 0 && first < static_cast<int64_t>(c.photos->size());
  // The backdrop's own refusal is of no interest here; an id outside the photos is never offered.
  if (known) (void)c.backdrop(0, "spread", 0.75);
  addBlock(*c.sheet, c.k.main, -b, -b, 2 * W + 2 * b, H + 2 * b).opacity = 0.45;
  // A missing, zero or NaN aspect becomes 1 before the clamp, which cannot repair a NaN. An aspect
  // of 0.5 is raised to 0.8, giving 5.376 by 6.72 inches on a 12 × 12 page.
  const double a =
      std::clamp(usableAspect(known ? (*c.photos)[static_cast<size_t>(first)].Aspect : 1.0), 0.8, 1.25);
  const double pw = std::min(0.62 * W, 0.56 * H * a);
  const double ph = pw / a;
  {
    album::PhotoBox& box = c.put(0, W + (W - pw) / 2, 0.1 * H, pw, ph);
    box.frame = frameOf(0.012 * c.shortSide, "#FFFFFF");
    box.shadow = 0.5;
  }
  const double ty = 0.055 + (0.1 * H + ph) / H;
  const titleFit t = fitTitle(*c.m, "Outfit", c.named, 2, 0.84 * 0.97 * W, std::min(F.room(ty, 0.015), 0.17) * H,
                              0.08 * W * 72, 0, 0.85);
  const double written = F.write(t.lines, t.points, t.tall, 0.08, ty, 0.84, "Outfit", c.k.ink, "center", 0);
  F.small(c.date, c.k.ink, "center", 0.1, ty + written + 0.015, 0.8);

  const double q = 0.34 * c.shortSide;
  album::PhotoBox& back = c.put(1, (W - q) / 2, 0.3 * H, q, q);
  back.frame = frameOf(0.8 * 0.012 * c.shortSide, "#FFFFFF");
  back.shadow = 0.5;
  B.small(c.date, c.k.ink, "center", 0.1, (q + 0.3 * H) / H + 0.05, 0.8);
}

void arches(cover& c) {
  const coverPage& F = c.front;
  const coverPage& B = c.back;
  const double W = c.W, H = c.H;
  c.paper(c.k.main);
  c.texture("paper", 0.25);
  // Arches are 1.5 times as high as wide, and the 0.37 W limit on their width lets the pair and
  // its gap take at most 0.785 W. A 12 × 12 page gives 4.16 by 6.24 inches.
  const double ah = std::min(0.37 * W * 1.5, 0.52 * H);
  const double aw = ah / 1.5;
  const double gap = 0.045 * W;
  const double ax = W + (W - 2 * aw - gap) / 2;
  c.put(0, ax, 0.1 * H, aw, ah).mask = "arch";
  c.put(1, ax + aw + gap, 0.15 * H, aw, ah).mask = "arch";
  // Measured from the second arch, which hangs 0.05 H lower than the first, so the title clears
  // both.
  const double ty = 0.045 + (ah + 0.15 * H) / H;
  const titleFit t = fitTitle(*c.m, "Great Vibes", scriptCase(c.named), 2, 0.86 * 0.97 * W,
                              std::min(F.room(ty, 0.01), 0.15) * H, 0.11 * W * 72, 0, 0.8);
  const double written = F.write(t.lines, t.points, t.tall, 0.07, ty, 0.86, "Great Vibes", c.k.ink, "center", 0);
  F.small(c.date, c.k.ink, "center", 0.1, ty + written + 0.01, 0.8);

  const double bh = std::min(0.45 * W, 0.45 * H);
  const double bw = bh / 1.5;
  c.put(2, (W - bw) / 2, 0.18 * H, bw, bh).mask = "arch";
  B.small(c.date, c.k.ink, "center", 0.1, (0.18 * H + bh) / H + 0.05, 0.8);
}

void contact(cover& c) {
  const coverPage& F = c.front;
  const coverPage& B = c.back;
  const double W = c.W, H = c.H;
  c.paper(c.k.main);
  c.texture("paper", 0.25);
  const double g = 0.012 * c.shortSide;
  // The smaller limit keeps cells square. On a 12 × 12 page the width allows 2.944 and the height
  // 2.304, so the grid is 7.2 inches across.
  const double cell = std::min((0.76 * W - 2 * g) / 3, (0.6 * H - 2 * g) / 3);
  const double G = 3 * cell + 2 * g;
  for (int64_t j = 0; j < 3; ++j) {
    for (int64_t i = 0; i < 3; ++i) {
      const int64_t p = 3 * j + i;
      // Only picks that exist are placed, so a short list leaves cells empty instead of repeating
      // photos.
      if (c.has(p)) c.put(p, W + (W - G) / 2 + i * (cell + g), 0.1 * H + j * (cell + g), cell, cell);
    }
  }
  // The grid begins at 0.1 H, so 0.15 leaves 0.05 of the page between its foot and the title.
  const double ty = G / H + 0.15;
  const titleFit t = fitTitle(*c.m, "Outfit", c.named, 2, 0.84 * 0.97 * W, std::min(F.room(ty, 0.015), 0.14) * H,
                              0.075 * W * 72, 0, 0.85);
  const double written = F.write(t.lines, t.points, t.tall, 0.08, ty, 0.84, "Outfit", c.k.ink, "center", 0);
  F.small(c.date, c.k.ink, "center", 0.1, ty + written + 0.015, 0.8);

  const double c2 = std::min((0.5 * W - g) / 2, (0.6 * H - g) / 2);
  const double G2 = 2 * c2 + g;
  for (int64_t j = 0; j < 2; ++j) {
    for (int64_t i = 0; i < 2; ++i) {
      // The back continues after the nine front cells, with picks 9 to 12; a fourteenth pick has
      // no place.
      const int64_t p = 9 + 2 * j + i;
      if (c.has(p)) c.put(p, (W - G2) / 2 + i * (c2 + g), 0.22 * H + j * (c2 + g), c2, c2);
    }
  }
  B.small(c.both, c.k.ink, "center", 0.1, G2 / H + 0.27, 0.8);
}

void fanned(cover& c) {
  const coverPage& F = c.front;
  const coverPage& B = c.back;
  const double W = c.W, H = c.H;
  c.paper(c.k.main);
  c.texture("paper", 0.3);
  const double pw = std::min(0.36 * W, 0.5 * H / 1.25);
  const double ph = 1.25 * pw;
  // A print 1.25 pw high turned by 9 degrees reaches about 0.7 pw above and below its centre. The
  // second value centres prints and an allowance for words down the page; the first keeps the top
  // margin at 0.1 H. On 12 × 12 the second wins, 4.56 against 4.224.
  const double cy = std::max(0.1 * H + 0.7 * pw, (H - (0.17 * H + 0.05 * H + 1.4 * pw + 0.02 * H)) / 2 + 0.7 * pw);
  auto print = [&](int64_t n, double x, double y, double w, double h, double turn) {
    album::PhotoBox& box = c.put(n, x, y, w, h);
    box.frame = frameOf(0.025 * c.shortSide, "#FFFFFF");
    box.shadow = 0.45;
    box.rotate = turn;
  };
  print(1, 1.5 * W - 0.22 * W - pw / 2, cy + 0.02 * H - ph / 2, pw, ph, -9);
  print(2, 1.5 * W + 0.22 * W - pw / 2, cy + 0.02 * H - ph / 2, pw, ph, 9);
  print(0, 1.5 * W - pw / 2, cy - ph / 2, pw, ph, 0);  // last, so it lies on top
  const double ty = 0.05 + (cy + 0.02 * H + 0.7 * pw) / H;
  const titleFit t = fitTitle(*c.m, "Outfit", c.named, 2, 0.84 * 0.97 * W, std::min(F.room(ty, 0.015), 0.15) * H,
                              0.08 * W * 72, 0, 0.85);
  const double written = F.write(t.lines, t.points, t.tall, 0.08, ty, 0.84, "Outfit", c.k.ink, "center", 0);
  F.small(c.date, c.k.ink, "center", 0.1, ty + written + 0.015, 0.8);

  // Centred at 0.42 H. The caption below counts 0.56 pw as half the height, more than the 0.53 pw
  // that the 4 degree turn needs.
  print(3, 0.5 * W - 0.4 * pw, 0.42 * H - 0.5 * pw, 0.8 * pw, pw, 4);
  B.small(c.date, c.k.ink, "center", 0.1, (0.56 * pw + 0.42 * H) / H + 0.06, 0.8);
}

void scrapbook(cover& c) {
  const double W = c.W, H = c.H;
  c.paper(c.k.main);
  c.texture("kraft", 0.6);
  const std::vector<album::Holder> corners = {holder("corner", 0), holder("corner", 1), holder("corner", 0, true),
                                              holder("corner", 1, true)};
  // The shape is divided by below, so an unusable one from the ornament must become 1 first.
  const double A = usableAspect(ornament::Aspect("notebook"));
  album::Area photo, note;
  // Landscape pages set photo and notebook side by side. Margin, photo, gap and notebook take at
  // most 0.08 + 0.5 + 0.04 + 0.34 = 0.96 of the width, so the unturned notebook stays on the page.
  if (c.wide > 1.1) {
    const double pw = std::min(0.5 * W, 0.7 * H * 1.25);
    const double ph = pw / 1.25;
    photo = {W + 0.08 * W, (H - ph) / 2, pw, ph};
    const double nw = std::min(0.34 * W, A * 0.5 * H);
    const double nh = nw / A;
    note = {W + 0.08 * W + pw + 0.04 * W, 0.5 * H - nh / 2 + 0.04 * H, nw, nh};
  } else {
    const double pw = 0.66 * W;
    const double ph = pw / 1.25;
    photo = {W + (W - pw) / 2 - 0.04 * W, 0.08 * H, pw, ph};
    // The second limit is the height left under the photo, ending 0.15 inches above the safe zone.
    // On a 12 × 12 page that is 3.574 inches, and the notebook is then narrowed to keep its shape.
    const double nh = std::min(0.6 * W / A, H - c.front.safe - 0.15 - (ph + 0.08 * H) - 0.04 * H);
    const double nw = A * nh;
    note = {2 * W - 0.08 * W - nw, ph + 0.08 * H + 0.04 * H, nw, nh};
  }
  {
    album::PhotoBox& box = c.put(0, photo.x, photo.y, photo.width, photo.height);
    box.rotate = -2;
    box.shadow = 0.3;
    box.holders = corners;
  }
  album::Ornament book;
  book.name = "notebook";
  book.area = note;
  book.rotate = 3;
  c.sheet->ornaments.push_back(std::move(book));
  // Title and date are centred at 0.4 and 0.64 with 0.22 of the height as room for each, so their
  // rooms end at 0.51 and begin at 0.53 without meeting.
  noteWords(c, note, scriptCase(c.named), 0.4, 0.2 * note.height * 72 / 1.2);
  if (!c.date.empty()) noteWords(c, note, scriptCase(c.date), 0.64, 0.12 * note.height * 72 / 1.2);

  const double bw = std::min(0.46 * W, 0.5 * H * 1.25);
  album::PhotoBox& back = c.put(1, (W - bw) / 2, 0.3 * H, bw, bw / 1.25);
  back.rotate = 2;
  back.shadow = 0.3;
  back.holders = corners;
}

void poststamp(cover& c) {
  const coverPage& F = c.front;
  const coverPage& B = c.back;
  const double W = c.W, H = c.H;
  c.paper(c.k.main);
  c.texture("linen", 0.5);
  auto stamp = [&](int64_t n, double x, double y, double w, double h, double border, double turn) {
    album::PhotoBox& box = c.put(n, x, y, w, h);
    box.frame = frameOf(border, c.k.pale);
    box.mask = "stamp";
    box.rotate = turn;
    box.shadow = 0.35;
  };
  // The stamp is 0.8 as wide as high, and at most 0.46 H high. On a 12 × 12 page it is 4.416 by
  // 5.52 inches.
  const double sw = std::min(0.5 * W, 0.8 * 0.46 * H);
  const double sh = sw / 0.8;
  stamp(0, W + (W - sw) / 2, 0.27 * H, sw, sh, std::max(0.1, 0.04 * sw), -3);
  // Fitted before it is placed, because its start depends on its height. With 0.13 H as room and
  // its foot at 0.24, it begins no higher than 0.11 of the page.
  const titleFit t =
      fitTitle(*c.m, "Great Vibes", scriptCase(c.named), 2, 0.86 * 0.97 * W, 0.13 * H, 0.1 * W * 72, 0, 0.8);
  // The title ends just above the stamp.
  F.write(t.lines, t.points, t.tall, 0.07, 0.24 - t.tall / H, 0.86, "Great Vibes", c.k.ink, "center", 0);
  F.small(c.date, c.k.ink, "center", 0.1, (sh + 0.27 * H) / H + 0.05, 0.8);

  const double bw = 0.6 * sw;
  stamp(1, (W - bw) / 2, 0.34 * H, bw, bw / 0.8, std::max(0.08, 0.04 * bw), 4);
  B.small(c.both, c.k.ink, "center", 0.1, (bw / 0.8 + 0.34 * H) / H + 0.05, 0.8);
}

}  // namespace covers::neutral

// The neutral covers whose photos fill the pages, or fixed parts of them; their words go into the
// room the photos leave. None is grouped: each layout is final as drawn.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "covers/cover_designs.h"
#include "covers/cover_neutral.h"
#include "covers/held.h"

namespace covers::neutral {

namespace {

// Lays out a cover as one spread 2W wide and H high, in inches: the back page runs from x = 0 to
// W, the fold is at W and the front runs on to 2W. Each design sets the paper, puts photos by pick
// index, then fits the title to the room left before placing it, since positions depend on the
// fitted height. Photos, blocks and writeWords take inches on the spread, while the page calls
// small and write take shares of their own page. Mixing the two units misplaces things without any
// error.
constexpr double kDegree = std::numbers::pi / 180;

// One mosaic cell: column, row, and the columns and rows it spans.
struct cell {
  int c = 0;
  int r = 0;
  int cs = 1;
  int rs = 1;
};

struct grid {
  int columns = 2;
  int rows = 2;
  std::vector<cell> cells;  // the first holds the words
};

// The cells of each grid tile it exactly, so a changed span must be made up by another cell. A 15
// by 10 page gets three columns by two rows: a 2 by 2 photo, a small one above the words, and the
// words at the bottom right.
grid mosaicGrid(double wide) {
  if (wide > 1.12) return {3, 2, {{2, 1, 1, 1}, {0, 0, 2, 2}, {2, 0, 1, 1}}};
  if (wide < 0.89) return {2, 3, {{1, 1, 1, 1}, {0, 0, 2, 1}, {0, 1, 1, 1}, {0, 2, 1, 1}, {1, 2, 1, 1}}};
  return {2, 2, {{1, 1, 1, 1}, {0, 0, 1, 2}, {1, 0, 1, 1}}};
}

// The words of one mosaic cell, set at its bottom: the title on the front, the names in small
// capitals on the back, the date above them on both.
void cellWords(cover& c, bool front, const album::Area& a) {
  const double pad = std::max(0.55, 0.09 * std::min(a.width, a.height));
  const double tw = a.width - 2 * pad;
  const std::string_view font = front ? std::string_view("Outfit") : kSmallFont;
  const std::string text = front ? c.named : capitals(c.both);
  const double spacing = front ? 0 : kSmallSpacing;
  const double largest = front ? 0.075 * c.W * 72 : c.front.smallPoints();
  // The title may take two lines and half the cell's height, which leaves the upper part for the
  // date.
  const titleFit t = fitTitle(*c.m, font, text, 2, 0.97 * tw, 0.5 * a.height, largest, spacing, 0.8);
  // Words are placed from the cell's foot, so a taller title grows upward and its bottom stays on
  // the padding. The date is then placed from this same top.
  const double ty = a.y + a.height - pad - t.tall;
  if (!c.date.empty()) {
    const std::string date = capitals(c.date);
    writeWords(*c.sheet, date, kSmallFont, c.k.ink, "left", a.x + pad, ty - c.front.smallTall() - 0.08, tw,
               smallFor(c, date, 0.97 * tw), kSmallSpacing, 0);
  }
  writeWords(*c.sheet, t.lines, font, c.k.ink, "left", a.x + pad, ty, tw, t.points, spacing, 0);
}

// The views point into the caller's text, which must outlive them. Empty text gives one empty
// line, and a closing newline gives an empty last line.
std::vector<std::string_view> linesOf(std::string_view text) {
  std::vector<std::string_view> out;
  size_t start = 0;
  while (true) {
    const size_t end = text.find('\n', start);
    out.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return out;
    start = end + 1;
  }
}

}  // namespace

// The reference points into s.blocks, so set further fields before adding another block, as the
// vector may then move its storage.
album::Block& addBlock(album::Spread& s, std::string_view colour, double x, double y, double w, double h) {
  album::Block b;
  b.area = {x, y, w, h};
  b.colour = std::string(colour);
  s.blocks.push_back(std::move(b));
  return s.blocks.back();
}

// Pass text already in capitals, since the width is measured on the string as given. The page's
// small size is the ceiling; words are only shrunk from it.
double smallFor(const cover& c, std::string_view upperText, double width) {
  return std::min(c.front.smallPoints(), linesPoints(*c.m, kSmallFont, upperText, width, kSmallSpacing));
}

void band(cover& c) {
  const coverPage& F = c.front;
  const coverPage& B = c.back;
  const double W = c.W, H = c.H;
  c.paper(c.k.main);
  c.put(0, W, 0, W, 0.64 * H);
  c.put(1, 0, 0, W, 0.64 * H);
  const double room = std::min(F.room(0.67, 0.014), 0.21);
  const titleFit t = fitTitle(*c.m, "Outfit", c.named, 2, 0.84 * 0.97 * W, room * H, 0.11 * W * 72, 0, 0.85);
  double d = t.tall / H;
  if (!c.date.empty()) d += F.smallTall() / H + 0.014;
  // The date and title are centred, less 0.01, in the 0.36 of the page below the photos, but their
  // foot stays at least safe + 0.03 inches above the page's edge. On a 12 inch page with a 0.5
  // safe zone, d = 0.1 gives 0.76 against a limit of about 0.856, so centring wins; d = 0.3 gives
  // 0.66 against 0.656, so the limit does.
  double y = std::min((0.36 - d) / 2 + 0.64 - 0.01, 1 - (F.safe + 0.03) / H - d);
  if (!c.date.empty()) y += F.small(c.date, c.k.ink, "left", 0.08, y, 0.84) + 0.014;
  F.write(t.lines, t.points, t.tall, 0.08, y, 0.84, "Outfit", c.k.ink, "left", 0);
  const double y1 = 0.82 - B.smallTall() / H;
  B.small(c.both, c.k.ink, "center", 0.1, y1, 0.8);
  B.small(c.date, c.k.ink, "center", 0.1, y1 + B.smallTall() / H + 0.008, 0.8);
}

void mosaic(cover& c) {
  const double W = c.W, H = c.H;
  c.paper(c.k.main);
  const double g = 0.012 * c.shortSide;
  const grid gr = mosaicGrid(c.wide);
  const double cw = (W - (gr.columns - 1) * g) / gr.columns;
  const double ch = (H - (gr.rows - 1) * g) / gr.rows;
  // The back page mirrors the front's cells across the fold.
  auto areaOf = [&](const cell& k, double left, bool mirrored) {
    // Counting from the other side must also subtract the span. In the landscape grid the
    // two-column photo at column 0 moves to 3 - 0 - 2 = 1, and the words at column 2 move to 0.
    const int col = mirrored ? gr.columns - k.c - k.cs : k.c;
    return album::Area{left + col * (cw + g), k.r * (ch + g), k.cs * cw + (k.cs - 1) * g, k.rs * ch + (k.rs - 1) * g};
  };
  int64_t i = 0;
  for (const bool back : {false, true}) {
    for (size_t n = 1; n < gr.cells.size(); ++n, ++i) {
      // A cell without a pick stays bare paper. The index runs on from the front to the back, so
      // three picks on a square page fill both front photo cells and the back's tall one.
      if (!c.has(i)) continue;
      const album::Area a = areaOf(gr.cells[n], back ? 0 : W, back);
      c.put(i, a.x, a.y, a.width, a.height);
    }
  }
  cellWords(c, true, areaOf(gr.cells.front(), W, false));
  cellWords(c, false, areaOf(gr.cells.front(), 0, true));
}

void film(cover& c) {
  const coverPage& F = c.front;
  const coverPage& B = c.back;
  album::Spread& s = *c.sheet;
  const double W = c.W, H = c.H, b = c.bleed;
  c.paper(c.k.main);
  c.texture("paper", 0.3);
  const double g = 0.025 * W;
  const double run = 0.92 * W;
  // n frames and n - 1 gaps fill the run, so adding one gap to both sides gives the count by plain
  // division. At 12 by 12 that is 11.34 / 5.16, about 2.2, so 2 frames; at 16 by 8 it is 15.12 /
  // 3.64, about 4.15, so 4. The next line then stretches or shrinks the frames to fill the run
  // exactly.
  const auto n = std::max<int64_t>(2, std::llround((run + g) / (1.5 * 0.27 * std::min(H, 1.1 * W) + g)));
  const double fw = (run - (n - 1) * g) / n;
  const double fh = fw / 1.5;
  const double S = 1.42 * fh;
  const double T = 0.56 * H - S / 2;
  addBlock(s, "#151515", -b, T, 2 * W + 2 * b, S);
  const double hw = 0.075 * S;
  const double hh = 1.35 * hw;
  // With a zero width x would never advance and the loop would not end. The negated test inside
  // also stops on a NaN.
  if (hw > 0) {
    for (int64_t j = 0;; ++j) {
      const double x = -b + hw + j * 2.3 * hw;
      if (!(x < 2 * W + b)) break;
      addBlock(s, c.k.main, x, T + 0.055 * S, hw, hh);
      addBlock(s, c.k.main, x, T + S - 0.055 * S - hh, hw, hh);
    }
  }
  int64_t i = 0;
  // The front comes first so that it gets the earliest picks.
  for (const double left : {W, 0.0}) {
    for (int64_t l = 0; l < n; ++l) {
      const double x = left + (W - n * fw - (n - 1) * g) / 2 + l * (fw + g);
      c.put(i++, x, T + (S - fh) / 2, fw, fh).tone = "warm";
    }
  }
  // The title's room is what the strip leaves above it, less 0.12 of the page for margins, and at
  // most 0.18. It is then set to end 0.05 above the strip, but never to start higher than 0.06.
  const titleFit t = fitTitle(*c.m, "Outfit", c.named, 2, 0.84 * 0.97 * W, std::min(T / H - 0.12, 0.18) * H,
                              0.1 * W * 72, 0, 0.85);
  F.write(t.lines, t.points, t.tall, 0.08, std::max(0.06, T / H - 0.05 - t.tall / H), 0.84, "Outfit", c.k.ink,
          "center", 0);
  const double y2 = 0.035 + (T + S) / H;
  F.small(c.date, c.k.ink, "center", 0.1, y2, 0.8);
  B.small(c.both, c.k.ink, "center", 0.1, y2, 0.8);
}

void tint(cover& c) {
  const coverPage& F = c.front;
  const coverPage& B = c.back;
  album::Spread& s = *c.sheet;
  const double W = c.W, H = c.H, b = c.bleed;
  c.paper(c.k.main);
  auto veil = [&](std::string_view colour, double x, double y, double w, double h, double opacity) -> album::Block& {
    album::Block& v = addBlock(s, colour, x, y, w, h);
    v.opacity = opacity;
    v.over = true;
    return v;
  };
  c.put(0, W, 0, W, H).tone = "mono-strong";
  veil(c.k.main, W, -b, W + b, H + 2 * b, 0.5);
  c.put(1, 0, 0, W, H).tone = "mono-strong";
  // The two veils meet at the fold and reach into the bleed only on the outer sides. Overlapping
  // them would tint a stripe twice.
  veil(c.k.main, -b, -b, W + b, H + 2 * b, 0.5);
  veil(c.k.deeper, W, 0.5 * H, W + b, 0.5 * H + b, 0.55).fade = "up";
  const titleFit t = fitTitle(*c.m, "Outfit", c.named, 3, 0.86 * 0.97 * W, 0.3 * H, 0.17 * W * 72, 0, 0.8);
  // The title's foot is fixed at 0.9 of the page, so more lines push its top, and the date above
  // it, upward.
  const double y = 0.9 - t.tall / H;
  if (!c.date.empty()) F.small(c.date, c.k.ink, "left", 0.07, y - F.smallTall() / H - 0.014, 0.86);
  F.write(t.lines, t.points, t.tall, 0.07, y, 0.86, "Outfit", c.k.ink, "left", 0);
  const double y1 = 0.5 - B.smallTall() / H;
  const double written = B.small(c.both, c.k.ink, "center", 0.1, y1, 0.8);
  B.small(c.date, c.k.ink, "center", 0.1, y1 + written + 0.008, 0.8);
}

void sash(cover& c) {
  album::Spread& s = *c.sheet;
  const double W = c.W, H = c.H, b = c.bleed;
  c.paper(c.k.main);
  c.put(0, W, 0, W, H);
  c.put(1, 0, 0, W, H);
  // The band's rise across one page is held to a tenth of the height, and its angle to six
  // degrees. A 12 by 12 page gives atan(0.1), about 5.71; an 8 by 12 page would give about 8.5 and
  // is held at 6.
  const double a = std::min(6.0, std::atan(0.1 * H / W) / kDegree);
  // Dividing by the cosine makes the turned band span the spread and its bleed; the extra length
  // keeps its slanted ends outside the edges.
  const double L = (2 * W + 2 * b) / std::cos(a * kDegree) + 0.15 * H;
  album::Block& band = addBlock(s, c.k.main, W - L / 2, 0.75 * H - 0.075 * H, L, 0.15 * H);
  band.over = true;
  band.rotate = -a;
  // The band's middle line at the centre of each page, half a page from the pivot on the fold. At
  // 12 by 12 it is 9 - 6 × 0.1 = 8.4 on the front and 9.6 on the back, so the band rises to the
  // right.
  const double yF = 0.75 * H + 0.5 * W * std::tan(-a * kDegree);
  const double yB = 0.75 * H - 0.5 * W * std::tan(-a * kDegree);
  const titleFit t =
      fitTitle(*c.m, "Outfit", capitals(c.named), 1, 0.97 * 0.8 * W, 0.075 * H, 0.07 * W * 72, 0.06, 0.8);
  const double dt = c.date.empty() ? 0 : wordsTall(c.date, c.front.smallPoints());
  const double gap = c.date.empty() ? 0 : 0.06 * 0.15 * H;
  // Title and date stack across the band, the pair turned with it about the band's middle line.
  auto [tx, ty] = turnBy(0, -(gap + dt) / 2, -a);
  writeWords(s, t.lines, "Outfit", c.k.ink, "center", 1.1 * W + tx, yF - t.tall / 2 + ty, 0.8 * W, t.points, 0.06,
             -a);
  const std::string date = capitals(c.date);
  auto [dx, dy] = turnBy(0, (gap + t.tall) / 2, -a);
  writeWords(s, date, kSmallFont, c.k.ink, "center", 1.1 * W + dx, yF - dt / 2 + dy, 0.8 * W,
             smallFor(c, date, 0.97 * 0.8 * W), kSmallSpacing, -a);
  const std::string names = capitals(c.both);
  writeWords(s, names, kSmallFont, c.k.ink, "center", 0.1 * W, yB - c.back.smallTall() / 2, 0.8 * W,
             smallFor(c, names, 0.97 * 0.8 * W), kSmallSpacing, -a);
}

void panel(cover& c) {
  const coverPage& F = c.front;
  const coverPage& B = c.back;
  const double W = c.W, H = c.H;
  c.paper(c.k.main);
  // The photos keep to the outer edges, so the two bare columns for the words meet at the fold.
  c.put(0, W + 0.42 * W, 0, 0.58 * W, H);
  c.put(1, 0, 0, 0.58 * W, H);
  const titleFit t = fitTitle(*c.m, "Outfit", c.named, 3, 0.3 * 0.97 * W, 0.42 * H, 0.09 * W * 72, 0, 0.85);
  // Only the title is centred on the page's height; the date hangs above it and doesn't shift it.
  const double y = 0.5 - t.tall / H / 2;
  if (!c.date.empty()) F.small(c.date, c.k.ink, "left", 0.07, y - F.smallTall() / H - 0.025, 0.3);
  F.write(t.lines, t.points, t.tall, 0.07, y, 0.3, "Outfit", c.k.ink, "left", 0);
  B.small(c.both, c.k.ink, "left", 0.63, 0.5 - B.smallTall() / H / 2, 0.3);
}

void upright(cover& c) {
  album::Spread& s = *c.sheet;
  const double W = c.W, H = c.H;
  c.paper(c.k.main);
  // A fifth of the page, within bounds in inches: a page 5 wide gets 1.1 and one 14 wide gets 2.6.
  const double strip = std::clamp(0.2 * W, 1.1, 2.6);
  c.put(0, W + strip, 0, W - strip, H);
  c.put(1, 0, 0, W - strip, H);
  const double L = H - 2 * (0.15 + c.front.safe);
  const titleFit t =
      fitTitle(*c.m, "Outfit", capitals(c.named), 2, 0.97 * L, 0.6 * strip, 72 * 0.6 * strip / 1.2, 0.1, 0.85);
  // A box as long as the page is high, centred on the strip and turned upright about its centre.
  writeWords(s, t.lines, "Outfit", c.k.ink, "center", W + strip / 2 - L / 2, 0.5 * H - t.tall / 2, L, t.points, 0.1,
             -90);
  if (!c.date.empty()) {
    const std::string date = capitals(c.date);
    const double ds = smallFor(c, date, 0.97 * L);
    writeWords(s, date, kSmallFont, c.k.ink, "center", W - strip / 2 - L / 2, 0.5 * H - wordsTall("X", ds) / 2, L, ds,
               kSmallSpacing, -90);
  }
}

void label(cover& c) {
  const coverPage& F = c.front;
  const coverPage& B = c.back;
  album::Spread& s = *c.sheet;
  const double W = c.W, H = c.H, safe = F.safe;
  c.paper(c.k.main);
  c.put(0, W, 0, W, H);
  c.put(1, 0, 0, W, H);
  const double ix = (safe + 0.1) / W;
  // A wide safe zone narrows the label further: 2.5 on a page 10 wide gives ix = 0.26 and mw =
  // 0.48.
  const double mw = std::min(0.6, 1 - 2 * ix);
  const double p = std::max(0.25, 0.03 * W);
  // The same padding in inches as a share of the width and of the height, so it looks even on
  // pages that aren't square.
  const double px = p / W, py = p / H;
  const titleFit t = fitTitle(*c.m, "Outfit", c.named, 2, (mw - 2 * px) * W * 0.97, 0.18 * H, 0.075 * W * 72, 0, 0.85);
  // The label is as wide as its widest line, never wider than mw.
  double widest = 0;
  for (std::string_view line : linesOf(t.lines)) {
    widest = std::max(widest, lineInches(*c.m, "Outfit", line, t.points, 0));
  }
  if (!c.date.empty()) {
    widest = std::max(widest, lineInches(*c.m, kSmallFont, capitals(c.date), F.smallPoints(), kSmallSpacing));
  }
  double th = t.tall / H;
  if (!c.date.empty()) th += F.smallTall() / H + 0.015;
  // Dividing by 0.96 leaves a little slack, so a line measured to fit isn't set in a box of
  // exactly its own width. A widest line of 3.84 on a 12 inch page gets 4 inches inside, plus 0.36
  // padding on each side.
  const double lw = std::min(mw, widest / 0.96 / W + 2 * px);
  // Worked up from the foot, so a second title line or a date raises the label's top and leaves
  // its bottom at safe + 0.1 inches from the edge.
  const double top = 1 - (safe + 0.1) / H - th - 2 * py;
  addBlock(s, c.k.main, W + ix * W, top * H, lw * W, (th + 2 * py) * H).over = true;
  const double x = ix + px, w = lw - 2 * px;
  double y = top + py;
  if (!c.date.empty()) y += F.small(c.date, c.k.ink, "left", x, y, w) + 0.015;
  F.write(t.lines, t.points, t.tall, x, y, w, "Outfit", c.k.ink, "left", 0);

  const double namesWide = lineInches(*c.m, kSmallFont, capitals(c.both), B.smallPoints(), kSmallSpacing);
  const double bw = std::min(0.45, namesWide / 0.96 / W + 2 * px);
  // The back label is placed by its right edge, so it keeps the same distance from the fold as the
  // front one whatever its width.
  const double bx = 1 - ix - bw;
  const double bt = 1 - (safe + 0.1) / H - B.smallTall() / H - 2 * py;
  addBlock(s, c.k.main, bx * W, bt * H, bw * W, (B.smallTall() / H + 2 * py) * H).over = true;
  B.small(c.both, c.k.ink, "left", bx + px, bt + py, bw - 2 * px);
}

}  // namespace covers::neutral

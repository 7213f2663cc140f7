/*
 * Turns each photo box's card flag and holders into blocks and ornaments that can be drawn. For
 * each box the print's outline is worked out first, and every holder is then placed from that
 * outline, so a card's tape sits on the white border and not on the photo. Old held pieces are
 * dropped before new ones are made, which keeps repeated runs from piling them up. List order
 * matters: cards go in front of the other blocks and tapes behind them.
 */
#include "covers/held.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "covers/tape_colour.h"
#include "ornament/ornament.h"

namespace covers {

namespace {

constexpr std::string_view kTapeColour = "#E2D3B2";
constexpr double kTapeOpacity = 0.75;

// factor × the print's shorter side, held within the holder's bounds.
double sized(double m, double factor, double lo, double hi) { return std::max(std::min(factor * m, hi), lo); }

album::Area centredOn(double x, double y, double w, double h) { return {x - w / 2, y - h / 2, w, h}; }

// The point moved by (dx, dy) in the print's own frame.
std::pair<double, double> movedWith(std::pair<double, double> p, double dx, double dy, double rotate) {
  auto [tx, ty] = turnBy(dx, dy, rotate);
  return {p.first + tx, p.second + ty};
}

// The signs point from the corner into the print. Angles go clockwise from the top left: 0, then
// 90 at top right, 180 at bottom right and 270 at bottom left.
double cornerAngle(int sx, int sy) {
  if (sy > 0) return sx > 0 ? 0 : 90;
  return sx < 0 ? 180 : 270;
}

}  // namespace

std::pair<double, double> turnBy(double x, double y, double degrees) {
  double a = std::numbers::pi * degrees / 180;
  double c = std::cos(a), s = std::sin(a);
  return {x * c - y * s, y * c + x * s};
}

double ornamentAspect(std::string_view name) { return ornament::Aspect(name); }

printOutline printOf(const album::PhotoBox& box) {
  const album::Area& a = box.area;
  double cx = a.x + a.width / 2, cy = a.y + a.height / 2;
  // Without a card the print is the photo itself, so no border is added.
  if (!box.card) return {a, cx, cy};
  double s = std::min(a.width, a.height);
  double side = 0.07 * s, bottom = 0.27 * s;
  // The wider bottom border puts the card's centre below the photo's. A 4 by 6 photo gets borders
  // of 0.28 and 1.08, so a 4.56 by 7.36 card whose centre lies 0.4 lower. That shift is turned
  // with the box, or a tilted photo would slip sideways on its card.
  auto [dx, dy] = turnBy(0, (bottom - side) / 2, box.rotate);
  cx += dx;
  cy += dy;
  double w = a.width + 2 * side, h = a.height + side + bottom;
  return {centredOn(cx, cy, w, h), cx, cy};
}

std::pair<double, double> holderPoint(const printOutline& print, double rotate, const album::Holder& h) {
  // The point is found on the unturned print, with `at` running from 0 at the left to 1 at the
  // right, and then turned about the print's centre.
  double x = print.area.x + print.area.width * h.at;
  double y = h.bottom ? print.area.y + print.area.height : print.area.y;
  auto [tx, ty] = turnBy(x - print.cx, y - print.cy, rotate);
  return {print.cx + tx, print.cy + ty};
}

void holdOn(album::Spread& s) {
  auto isHeld = [](const auto& x) { return x.held; };
  bool prints = std::any_of(s.boxes.begin(), s.boxes.end(),
                            [](const album::PhotoBox& b) { return b.card || !b.holders.empty(); });
  // A spread whose last holder was taken away still carries old held pieces, so it must go on to
  // have them removed.
  if (!prints && std::none_of(s.blocks.begin(), s.blocks.end(), isHeld) &&
      std::none_of(s.ornaments.begin(), s.ornaments.end(), isHeld)) {
    return;  // nothing held, nothing to hold
  }
  std::vector<album::Block> cards, blocks;
  std::vector<album::Ornament> ornaments;
  for (auto& b : s.blocks) {
    if (!b.held) blocks.push_back(std::move(b));
  }
  for (auto& o : s.ornaments) {
    if (!o.held) ornaments.push_back(std::move(o));
  }
  for (const auto& box : s.boxes) {
    printOutline print = printOf(box);
    double m = std::min(print.area.width, print.area.height);
    if (box.card) {
      album::Block card;
      card.area = print.area;
      card.colour = "#FBFAF6";
      card.shadow = 0.32;
      card.rotate = box.rotate;
      card.held = true;
      cards.push_back(std::move(card));
    }
    for (const auto& h : box.holders) {
      auto at = holderPoint(print, box.rotate, h);
      album::Ornament o;
      o.held = true;
      if (h.kind == "tape") {
        // Sizes follow the shorter side, border included: 4 gives a tape 1.36 long and 0.408 high,
        // while 10 would give 3.4 and is cut to 1.7.
        double t = sized(m, 0.34, 0.6, 1.7);
        album::Block tape;
        tape.area = centredOn(at.first, at.second, t, 0.3 * t);
        tape.colour = standsOut(h.colour.empty() ? std::string(kTapeColour) : h.colour, s.background,
                                s.rightPaper, kTapeOpacity);
        tape.opacity = kTapeOpacity;
        tape.over = true;
        tape.ends = true;
        tape.rotate = h.turn + box.rotate;
        tape.held = true;
        blocks.push_back(std::move(tape));
        continue;
      }
      if (h.kind == "pin") {
        double p = sized(m, 0.13, 0.42, 0.7);
        // The shift is turned with the print but the pin itself stays upright.
        auto c = movedWith(at, 0, 0.35 * p, box.rotate);
        o.name = "pin";
        o.area = centredOn(c.first, c.second, p, p);
      } else if (h.kind == "clip") {
        double w = sized(m, 0.09, 0.3, 0.5);
        double k = ornamentAspect("clip");
        // Keeps the divisions by k below from failing on a zero, negative or NaN aspect.
        if (!(k > 0)) k = 1;
        auto c = movedWith(at, 0, 0.12 * w / k, box.rotate);
        o.name = "clip";
        o.area = centredOn(c.first, c.second, w, w / k);
        o.rotate = h.turn + box.rotate;
      } else if (h.kind == "corner") {
        double side = sized(m, 0.16, 0.45, 0.95);
        // Both signs lead inward from the edge; a holder at exactly 0.5 counts as left.
        int sx = h.at > 0.5 ? -1 : 1, sy = h.bottom ? -1 : 1;
        auto c = movedWith(at, sx * 0.38 * side, sy * 0.38 * side, box.rotate);
        o.name = "corner";
        o.area = centredOn(c.first, c.second, side, side);
        o.rotate = cornerAngle(sx, sy) + box.rotate;
      } else {
        continue;  // a kind this version does not draw
      }
      ornaments.push_back(std::move(o));
    }
  }
  cards.insert(cards.end(), std::make_move_iterator(blocks.begin()), std::make_move_iterator(blocks.end()));
  s.blocks = std::move(cards);
  s.ornaments = std::move(ornaments);
}

}  // namespace covers

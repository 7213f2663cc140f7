// The cover kit's words: presets, modifiers, looks, the fitted stack and words round a circle.
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "covers/cover_designs.h"
#include "covers/cover_kit.h"
#include "covers/cover_photos.h"

namespace covers {

namespace {

// Used both for the caps preset and for words round a circle, so ringOf measures and writes in the
// same face.
constexpr std::string_view kCapsFont = "Poppins Light";
// Bounds the shrinking in stack, so a stack that can't be made to fit still ends the loop.
constexpr int kStackRounds = 12;

words preset(std::string text, std::string_view font, std::string_view colour, double size, int lines) {
  words w;
  w.text = std::move(text);
  w.font = std::string(font);
  w.colour = std::string(colour);
  w.size = size;
  w.lines = lines;
  return w;
}

}  // namespace

// ---- modifiers ----

words upper(words w) {
  w.text = capitals(w.text);
  return w;
}
words in(words w, std::string_view colour) {
  w.colour = std::string(colour);
  return w;
}
words spaced(words w, double spacing) {
  w.spacing = spacing;
  return w;
}
// The space is counted in the same units as the size and goes above these words. The stack shrinks
// it along with the letters.
words gap(words w, double before) {
  w.before = before;
  return w;
}
words oneLine(words w) { return lines(std::move(w), 1); }
words lines(words w, int n) {
  w.lines = n;
  return w;
}
words turned(words w, double degrees) {
  w.turn = degrees;
  return w;
}
// Looks add up rather than replace one another. The earlier one runs first, so where two looks set
// the same field the one given last wins.
words styled(words w, textLook look) {
  if (!w.look) {
    w.look = std::move(look);
    return w;
  }
  // The old look is moved into the new closure before w.look is assigned, so nothing is lost by
  // reusing the same field.
  w.look = [own = std::move(w.look), look = std::move(look)](album::TextBox& t) {
    own(t);
    look(t);
  };
  return w;
}

// ---- looks ----

textLook foiled() {
  return [](album::TextBox& t) { t.foil = "gold"; };
}

textLook outlined(std::string colour, double width) {
  return [colour = std::move(colour), width](album::TextBox& t) {
    t.hollow = true;
    t.outline = width;
    t.colour = colour;
    t.outlineColour = colour;
  };
}

// Appends to the echoes already on the box, so two echoed looks on the same words both show.
textLook echoed(std::vector<album::Echo> echoes) {
  return [echoes = std::move(echoes)](album::TextBox& t) {
    t.echoes.insert(t.echoes.end(), echoes.begin(), echoes.end());
  };
}

// The returned look keeps a bare pointer into the photos, so the list must stay alive and unmoved
// until the look has run. An id outside the list still goes into the fill, but then the focus
// isn't worked out.
textLook cover::photoLetters(int64_t n) const {
  const int64_t id = pick(n);
  const photo::Photo* p = photos && id >= 0 && id < static_cast<int64_t>(photos->size())
                              ? &(*photos)[static_cast<size_t>(id)]
                              : nullptr;
  return [id, p](album::TextBox& t) {
    album::WordsPhoto fill;
    fill.photoId = id;
    if (p) {
      // The focus depends on the shape of the text box, so it can only be worked out once the box
      // has its final area. That's why this happens inside the look and not when the words are
      // made.
      const album::PhotoBox b = boxIn(*p, t.area.x, t.area.y, t.area.width, t.area.height);
      fill.focusX = b.focusX;
      fill.focusY = b.focusY;
    }
    t.photo = fill;
  };
}

// ---- presets ----

words cover::caps(std::string_view text, double size) const {
  // The 0 for lines is raised to 1 in stack, so caps stay on one line unless a modifier asks for
  // more.
  words w = preset(capitals(text), kCapsFont, k.ink, size, 0);
  w.spacing = 0.28;
  return w;
}
words cover::serif(std::string_view text, double size) const {
  return preset(std::string(text), "Cormorant Garamond", k.ink, size, 2);
}
words cover::script(std::string_view text, double size) const {
  return preset(scriptCase(text), "Great Vibes", k.ink, size, 2);
}
words cover::bold(std::string_view text, double size) const {
  return preset(std::string(text), "Outfit", k.ink, size, 2);
}

// ---- the stack ----

stackSpan cover::stack(const coverPage& page, std::string_view align, std::span<const words> entries, double x,
                       double y, double w, double h, double valign) {
  // In inches, then divided by the page width or height, because the box comes in page fractions.
  // On a 10 inch wide page with a safe zone of 0.25, a box from x = 0 starts at 0.028.
  const double margin = 0.03 + page.safe;
  const double left = std::max(x, margin / page.W);
  const double right = std::min(x + w, 1 - margin / page.W);
  const double top = std::max(y, margin / page.H);
  const double bottom = std::min(y + h, 1 - margin / page.H);
  if (left >= right || top >= bottom) return {y, y};

  // One line of the stack as it is fitted: its breaks stay the same from round to round, and
  // only their sizes shrink.
  struct line {
    // Points into the caller's entries, which outlive the fitting.
    const words* e;
    double points;
    titleBreaks breaks;
    titleBreaks::choice fit;
    line() {}  // filled in below; not cleared first, which a stack of few lines would pay for
  };
  const double roomW = (right - left) * page.W;
  const double roomH = (bottom - top) * page.H;
  // Stacks of a few lines, nearly all of them, are fitted without a list on the heap.
  constexpr size_t kFew = 4;
  std::array<line, kFew> few;
  std::vector<line> many;
  if (entries.size() > kFew) many.resize(entries.size());
  const std::span<line> room = entries.size() > kFew ? std::span<line>(many) : std::span<line>(few);
  size_t count = 0;
  for (const words& e : entries) {
    if (e.text.find_first_not_of(" \t\n\r\f\v") == std::string::npos) continue;  // blank
    const double width = e.turn != 0 ? 0.9 * roomW : roomW;
    // Blank entries take no slot, so count can't run past the room set aside for all entries.
    line& l = room[count++];
    l.e = &e;
    l.points = cq(e.size) * 72;
    l.breaks = breakTitle(*m, e.font, e.text, std::max(e.lines, 1), 0.97 * width, e.spacing);
  }
  const std::span<line> kept = room.first(count);

  double scale = 1;  // the shrink so far, which the spaces between lines follow
  double height = 0;
  for (int round = 0; round < kStackRounds; ++round) {
    height = 0;
    for (line& l : kept) {
      // Each line is fitted against the whole room, so the lines can each fit and still be too
      // tall together. The sum below catches that.
      l.fit = l.breaks.fit(roomH, l.points, 0.85);
      height += cq(l.e->before) * scale + l.fit.tall;
    }
    if (height <= 1.001 * roomH) break;
    // Still too tall: everything shrinks together. A stack that never fits is written as last
    // measured, its spaces shrunk by the last round too.
    const double f = roomH / height * 0.98;
    // Shrinks from the size the fit settled on, not the size asked for, so that every line really
    // gets smaller.
    for (line& l : kept) l.points = l.fit.points * f;
    scale *= f;
  }

  // A valign of 0 puts the stack at the top of the room, 0.5 in the middle and 1 at the bottom. If
  // the stack is still taller than the room the difference is negative, and the start moves above
  // the top for any valign over 0.
  const double start = top + valign * (roomH - height) / page.H;
  double at = start;
  for (const line& l : kept) {
    const words& e = *l.e;
    at += cq(e.before) * scale / page.H;
    double boxX = page.left + left * page.W;
    double boxW = roomW;
    if (e.turn != 0) {
      // The box is narrowed to the words and then centred in the room, so the line turns about its
      // own middle whatever its alignment.
      boxW = std::min(roomW, linesWide(*m, e.font, *l.fit.lines, l.fit.points, e.spacing) / 0.95);
      boxX += (roomW - boxW) / 2;
    }
    const double written = writeWords(*sheet, *l.fit.lines, e.font, e.colour, align, boxX, at * page.H, boxW,
                                      l.fit.points, e.spacing, e.turn);
    // The last text box is this line's only when something was written, hence the test before the
    // look touches it.
    if (written > 0 && e.look) e.look(sheet->texts.back());
    at += written / page.H;
  }
  return {start, at};
}

stackSpan cover::centred(const coverPage& page, double x, double y, double w, double h,
                         std::span<const words> entries) {
  return stack(page, "center", entries, x, y, w, h, 0.5);
}

stackSpan cover::backTitle(const words& title, std::string_view dateColour) {
  std::vector<words> entries = {title};
  if (!date.empty()) entries.push_back(gap(in(caps(date, 0.85), dateColour.empty() ? k.ink : dateColour), 1));
  return stack(back, "center", entries, 0.06, 0.3, 0.88, 0.4, 0.5);
}

album::TextBox* cover::ringOf(const coverPage& page, std::string_view text, std::string_view colour, double x,
                              double y, double diameter, double size, double spacing) {
  const double d = diameter * shortSide;
  double points = cq(size) * 72;
  // Measured at 100 points, so the loop can scale the length to any other size by proportion.
  const double along = lineInches(*m, kCapsFont, text, 100, spacing);
  if (along > 0) {
    for (int i = 0; i < 3; ++i) {
      // The words take at most 92 % of the circle they run round.
      const double r = std::max(0.1, d / 2 - 0.78 * points / 72);
      points = std::min(points, 2 * std::numbers::pi * r * 100 * 0.92 / along);
    }
  }
  const double written = writeWords(*sheet, text, kCapsFont, colour, "center", page.left + x * page.W - d / 2,
                                    y * page.H - d / 2, d, points, spacing, 0);
  if (written <= 0) return nullptr;
  album::TextBox& t = sheet->texts.back();
  // The box becomes a square as high as the ring is wide, so that the circle is centred on x and
  // y.
  t.area.height = d;
  t.curve = "circle";
  return &t;
}

double linesWide(const measurer& m, std::string_view font, std::string_view text, double points, double spacing) {
  double widest = 0;
  size_t from = 0;
  // An empty text gives 0. The <= lets a text that ends in a line break count its last, empty
  // line.
  while (from <= text.size() && !text.empty()) {
    size_t end = text.find('\n', from);
    if (end == std::string_view::npos) end = text.size();
    widest = std::max(widest, lineInches(m, font, text.substr(from, end - from), points, spacing));
    from = end + 1;
  }
  return widest;
}

}  // namespace covers

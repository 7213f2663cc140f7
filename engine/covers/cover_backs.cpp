// The back pages of the twenty classic looks: each front ends by drawing its own back here, on a
// back page emptied of the old design and given the paper the front chose.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "core/format.h"
#include "core/text.h"
#include "covers/cover_classic.h"
#include "covers/cover_designs.h"
#include "covers/paper.h"
#include "ornament/ornament.h"

namespace covers {

namespace {

using namespace classicInks;

// clearBack compares this with the fold to tell which page something belongs to.
double centreX(const album::Area& a) { return a.x + a.width / 2; }

// The widest counted face of the photo as a share of its width; 0 without one.
double widestFace(const photo::Photo& p) {
  // Counted means Read and not marked NotFace; a photo where no face passes ranks with the
  // faceless ones in closeUpsFirst.
  double w = 0;
  for (const photo::Face& f : p.Faces) {
    if (f.Read && !f.NotFace) w = std::max(w, f.W);
  }
  return w;
}

// One drawing pass over a sheet. It holds references and views, so the sheet, words, names, date
// and measurer must outlive it; drawCoverBack keeps it on the stack for a single draw. Places and
// sizes are written as shares of W and H and multiplied out at the call.
struct backLook {
  classicSheet& c;
  const classicWords& w;
  std::string_view names;
  std::string_view date;
  const measurer& m;

  // Taken from H for upright rules as well as level ones, so both come out equally thick.
  double hair() const { return 0.0022 * c.H; }

  // Darkens part of a photo so that white words stay readable on it. Callers pass the fade
  // pointing inward from the page edge: "down" for a strip at the top, "up" at the foot, "left" at
  // the right side.
  void shade(double x, double y, double wd, double h, std::string_view fade) {
    album::Block& k = c.block("#000000", x, y, wd, h);
    k.opacity = 0.55;
    k.over = true;
    k.fade = std::string(fade);
  }
  void rule(std::string_view colour, double x, double y, double wd, double h) {
    album::Block& k = c.block(colour, x, y, wd, h);
    k.opacity = 0.85;
    k.over = true;
  }
  void gold(double x, double y, double wd, double h) { rule(kGold, x, y, wd, h); }
  // fit(room, cap) of the words as the letter-count estimate.
  void fittedWords(std::string_view words, std::string_view colour, double room, double cap, double x, double y,
                   double wd, double h) {
    // Callers give a room somewhat smaller than the box's share of W, such as 0.7 for a box of
    // 0.88, which leaves slack because the size is an estimate.
    c.words(words, colour, fitted(words, room, cap), x, y, wd, h);
  }
  // The divider of the vintage look: two gold rules either side of a small square.
  void divider(double y) {
    // y is a share of H, not a finished position. The rules span 0.715 to 0.775 and 0.805 to 0.865
    // of W, so the whole is centred on 0.79, the middle of the panel that runs from 0.58 to 1.
    const double W = c.W, H = c.H;
    gold(0.715 * W, y * H, 0.06 * W, hair());
    // Both sides come from W, which keeps it square whatever the page's proportions; it starts a
    // little above the rules so that they meet it near its middle.
    gold(0.784 * W, (y - 0.005) * H, 0.012 * W, 0.012 * W);
    gold(0.805 * W, y * H, 0.06 * W, hair());
  }
  // The over lines, the first name and the "& second" line of half and dark.
  void namesStack(std::string_view colour, double overX, double overY, double overW, double nameX, double nameY,
                  double nameW, double nameH, double room, double cap, double step) {
    // Places come in as shares and are scaled here. step is the drop from the first name to the
    // second: half passes 0.715 and 0.08, so its second line starts at 0.795 of H.
    const double W = c.W, H = c.H;
    c.text(capitals(w.words.overFirst), kSmall, colour, 0.016, overX * W, overY * H, overW * W, 0.03 * H, "left");
    c.text(capitals(w.words.overSecond), kSmall, colour, 0.016, overX * W, (overY + 0.025) * H, overW * W, 0.03 * H,
           "left");
    c.text(capitals(w.first), kSerif, colour, capitalSize(m, w.first, room, cap), nameX * W, nameY * H, nameW * W,
           nameH * H, "left");
    // Without a second name the whole line goes, ampersand included. With one, the line is
    // measured together with its ampersand and gets its own size, so a long second name does not
    // shrink the first.
    if (!w.second.empty()) {
      const std::string amp = "& " + w.second;
      c.text(capitals(amp), kSerif, colour, capitalSize(m, amp, room, cap), nameX * W, (nameY + step) * H,
             nameW * W, nameH * H, "left");
    }
  }

  bool draw(std::string_view look);
};

// Runs the one branch whose name equals look. The paper is already set when this is called, so a
// branch that wants another one has to replace it, as dark does.
bool backLook::draw(std::string_view look) {
  const double W = c.W, H = c.H, b = c.b, t = hair();
  // For plaque, whose second line would be blank when the words carry no year.
  const std::string yearOrDate = w.year.empty() ? std::string(date) : w.year;
  const std::string line = capitals(w.words.line);
  const std::string ink = darker(w.deep);
  if (look == "magazine") {
    c.photo(1, 0, 0, W, H);
    // From -b and W + b wide, the strip ends exactly at W, which is the fold, so the front is not
    // darkened.
    shade(-b, -b, W + b, 0.3 * H + b, "down");
    fittedWords(capitals(names), kWhite, 0.7, 0.1, 0.06 * W, 0.05 * H, 0.88 * W, 0.12 * H);
    c.words(date, kWhite, 0.022, 0.06 * W, 0.17 * H, 0.88 * W, 0.04 * H);
  } else if (look == "names") {
    c.photo(1, 0, 0, W, H);
    shade(-b, 0.5 * H, W + b, 0.5 * H + b, "up");
    fittedWords(w.initials, kWhite, 0.5, 0.15, 0.06 * W, 0.66 * H, 0.88 * W, 0.16 * H);
    c.words(date, kWhite, 0.03, 0.06 * W, 0.84 * H, 0.88 * W, 0.05 * H);
  } else if (look == "date") {
    c.photo(1, 0, 0, W, H);
    shade(0.45 * W, -b, 0.55 * W, H + 2 * b, "left");
    // One line for a single name, three for a couple.
    std::vector<std::string> lines = {w.first};
    if (!w.second.empty()) lines.insert(lines.end(), {"&", w.second});
    for (size_t i = 0; i < lines.size(); ++i) {
      const std::string text = capitals(lines[i]);
      // The ampersand has a fixed size, half the cap of the names, because a letter count says
      // little about a single sign.
      const double size = lines[i] == "&" ? 0.06 : fitted(text, 0.34, 0.12);
      // Lines start at 0.3, 0.46 and 0.62 of H; the third ends at 0.78, clear of the date at 0.82.
      c.words(text, kWhite, size, 0.58 * W, (0.3 + 0.16 * static_cast<double>(i)) * H, 0.36 * W, 0.16 * H);
    }
    c.words(date, kWhite, 0.022, 0.58 * W, 0.82 * H, 0.36 * W, 0.04 * H);
  } else if (look == "clean") {
    // 0.36 on either side of a width of 0.28 centres the arch; it ends at 0.56 of H, above the
    // initials at 0.62.
    c.photo(1, 0.36 * W, 0.2 * H, 0.28 * W, 0.36 * H).mask = "arch";
    c.words(w.initials, kCharcoal, 0.05, 0.1 * W, 0.62 * H, 0.8 * W, 0.07 * H);
    c.words(date, kCharcoal, 0.02, 0.1 * W, 0.71 * H, 0.8 * W, 0.04 * H);
  } else if (look == "black") {
    c.photo(1, 0, 0.5 * H, W, 0.5 * H);
    // Starts on the photo's own top edge and reaches down to 0.74 of H, so the photo emerges from
    // the dark instead of beginning at a hard line.
    album::Block& k = c.block("#0B0B0B", -b, 0.5 * H, W + b, 0.24 * H);
    k.over = true;
    k.fade = "down";
    fittedWords(w.initials, kWhite, 0.4, 0.11, 0.1 * W, 0.22 * H, 0.8 * W, 0.12 * H);
    c.words(date, kWhite, 0.022, 0.1 * W, 0.35 * H, 0.8 * W, 0.04 * H);
  } else if (look == "plaque") {
    c.photo(1, 0, 0, W, H);
    // The two text boxes lie inside this plate with 0.02 of W and 0.015 of H to spare, so plate
    // and words have to be moved together.
    album::Block& k = c.block(kWhite, 0.3 * W, 0.7 * H, 0.4 * W, 0.15 * H);
    k.opacity = 0.94;
    k.over = true;
    fittedWords(w.initials, kCharcoal, 0.3, 0.05, 0.32 * W, 0.715 * H, 0.36 * W, 0.08 * H);
    c.words(yearOrDate, kCharcoal, 0.02, 0.32 * W, 0.795 * H, 0.36 * W, 0.04 * H);
  } else if (look == "book") {
    c.photo(1, 0.28 * W, 0.16 * H, 0.44 * W, 0.34 * H);
    c.words(line, kCharcoal, 0.03, 0.1 * W, 0.56 * H, 0.8 * W, 0.05 * H);
    c.words(date, kCharcoal, 0.02, 0.1 * W, 0.62 * H, 0.8 * W, 0.04 * H);
    c.words(w.initials, kCharcoal, 0.026, 0.1 * W, 0.86 * H, 0.8 * W, 0.05 * H);
  } else if (look == "vintage") {
    // The panel begins at 0.58 of W, just where the photo ends; a change to one needs the same
    // change to the other.
    c.block(w.light, 0.58 * W, -b, 0.42 * W, H + 2 * b).texture = "paper";
    c.photo(1, 0, 0, 0.58 * W, H).tone = "sepia";
    divider(0.4);
    c.text(capitals(w.initials), kSerif, ink, capitalSize(m, w.initials, 0.3, 0.08), 0.6 * W, 0.43 * H, 0.38 * W,
           0.1 * H);
    divider(0.56);
    c.text(w.year, kSmall, ink, 0.016, 0.61 * W, 0.59 * H, 0.36 * W, 0.04 * H);
    gold(0.03 * W, 0.03 * H, 0.94 * W, t);
    gold(0.03 * W, 0.97 * H, 0.94 * W, t);
    gold(0.03 * W, 0.03 * H, t, 0.94 * H);
    // Longer than the left upright by 0.0022, one hair: the bottom rule stops at 0.97 of W, where
    // this one starts, and the corner would otherwise stay open.
    gold(0.97 * W, 0.03 * H, t, 0.9422 * H);
    // This loop and the next draw an L inside each corner of the frame. The far strokes start at
    // 0.904, which is 0.954 less their length of 0.05, so they end at the corner.
    for (auto [x, y] : {std::pair{0.046, 0.046}, {0.904, 0.046}, {0.046, 0.954}, {0.904, 0.954}}) {
      gold(x * W, y * H, 0.05 * W, t);
    }
    for (auto [x, y] : {std::pair{0.046, 0.046}, {0.954, 0.046}, {0.046, 0.904}, {0.954, 0.904}}) {
      gold(x * W, y * H, t, 0.05 * H);
    }
  } else if (look == "stamp") {
    c.block(kCream, 0.3 * W, 0.3 * H, 0.4 * W, 0.4 * H).stamp = true;
    const std::string both = scriptCase(w.both);
    // Lettered in the colour of the paper, so the words look cut out of the cream stamp.
    c.text(both, kScript, c.s.background, scriptSize(m, both, 0.3, 0.07), 0.32 * W, 0.4 * H, 0.36 * W, 0.2 * H);
    c.text(capitals(w.numeric), kSmall, kCream, 0.016, 0.1 * W, 0.84 * H, 0.8 * W, 0.04 * H);
  } else if (look == "half") {
    c.photo(1, 0, 0, W, H);
    album::Block& k = c.block("#000000", -b, 0.4 * H, W + b, 0.6 * H + b);
    k.opacity = 0.6;
    k.over = true;
    k.fade = "up";
    namesStack(kCream, 0.09, 0.66, 0.4, 0.08, 0.715, 0.5, 0.09, 0.4, 0.09, 0.08);
  } else if (look == "dark") {
    // Replaces the paper taken from the front: the taupe names need a light page beside the photo.
    c.s.background = std::string(kWhite);
    c.photo(1, 0, 0, 0.52 * W, H);
    namesStack(kTaupe, 0.6, 0.355, 0.34, 0.59, 0.41, 0.38, 0.1, 0.34, 0.1, 0.09);
    c.text(capitals(date), kSmall, kTaupe, 0.016, 0.6 * W, 0.62 * H, 0.34 * W, 0.03 * H, "left");
  } else if (look == "postcard") {
    rule(kCharcoal, 0.5 * W, 0.2 * H, t, 0.6 * H);
    album::PhotoBox& p = c.photo(1, 0.76 * W, 0.14 * H, 0.14 * W, 0.17 * H);
    p.mask = "stamp";
    p.frame = album::BoxFrame{.border = 0.14, .borderColour = std::string(kCream)};
    // Rules at 0.5, 0.59 and 0.68 of H. The names and the numeric date below have boxes starting
    // 0.048 above the first two, so the writing sits on them and the third stays empty; move rules
    // and boxes together.
    for (int j = 0; j < 3; ++j) rule(kCharcoal, 0.56 * W, (0.5 + 0.09 * j) * H, 0.34 * W, t);
    c.text(w.both, kHand, kCharcoal, 0.04, 0.57 * W, 0.452 * H, 0.34 * W, 0.06 * H, "left");
    c.text(w.numeric, kHand, kCharcoal, 0.034, 0.57 * W, 0.542 * H, 0.34 * W, 0.06 * H, "left");
    c.text(w.words.line, kHand, kCharcoal, 0.05, 0.06 * W, 0.42 * H, 0.38 * W, 0.1 * H);
  } else if (look == "weddingtop") {
    c.text(w.year, kSmall, kWhite, 0.016, 0.1 * W, 0.12 * H, 0.8 * W, 0.03 * H);
    c.photo(1, 0.3 * W, 0.27 * H, 0.4 * W, 0.42 * H);
    c.text(line, kSmall, kCharcoal, 0.016, 0.3 * W, 0.72 * H, 0.4 * W, 0.03 * H);
  } else if (look == "double") {
    // The photo fills the page from 0.38 of H down; the words above it end at 0.3, clear of its
    // melting upper edge.
    album::PhotoBox& p = c.photo(2, 0, 0.38 * H, W, 0.62 * H);
    p.tone = "mono";
    p.melt = "up";
    const std::string letters = scriptCase(w.initials);
    c.text(letters, kScript, kCharcoal, scriptSize(m, letters, 0.3, 0.1), 0.2 * W, 0.16 * H, 0.6 * W, 0.14 * H);
    c.text(line, kSmall, kCharcoal, 0.016, 0.1 * W, 0.07 * H, 0.8 * W, 0.03 * H);
  } else if (look == "fabric") {
    const std::string letters = scriptCase(w.initials);
    c.text(letters, kScript, w.deep, scriptSize(m, letters, 0.2, 0.06), 0.3 * W, 0.8 * H, 0.4 * W, 0.09 * H);
  } else if (look == "row") {
    for (size_t i = 0; i < 3; ++i) {
      // Steps of 0.335 with widths of 0.33 leave gaps of 0.005 of W, and the third photo ends
      // exactly at W.
      c.photo(3 + i, 0.335 * static_cast<double>(i) * W, 0.3 * H, 0.33 * W, 0.3 * H).tone = "mono";
    }
    c.text(line, kSmall, kTaupe, 0.016, 0.1 * W, 0.67 * H, 0.8 * W, 0.03 * H);
  } else if (look == "strips") {
    constexpr double turn = 3;
    // The strip's centre is at 0.505 of W and 0.5 of H; the photo centres below are worked out
    // from that point.
    c.block(kWhite, 0.4 * W, 0.12 * H, 0.21 * W, 0.76 * H).rotate = turn;
    const double a = turn * std::numbers::pi / 180;
    // Each photo takes 0.84 of the strip's width and 0.29 of its height; with centres 0.32 apart,
    // 0.03 of the height shows between them.
    const double bw = 0.84 * 0.21 * W, bh = 0.29 * 0.76 * H;
    for (size_t j = 0; j < 3; ++j) {
      // Distance from the strip's centre along its length. Turning each photo is not enough: its
      // centre must also follow the tilted axis. For the first, d is -0.2394 H, which moves it
      // about 0.0125 H to the right and up to about 0.261 H.
      const double d = (0.185 + 0.32 * static_cast<double>(j) - 0.5) * 0.76 * H;
      const double cx = 0.505 * W - d * std::sin(a), cy = 0.5 * H + d * std::cos(a);
      c.photo(6 + j, cx - bw / 2, cy - bh / 2, bw, bh).rotate = turn;
    }
    c.text(line, kSmall, ink, 0.016, 0.1 * W, 0.05 * H, 0.8 * W, 0.03 * H);
    c.text(capitals(w.numeric), kSmall, ink, 0.016, 0.1 * W, 0.92 * H, 0.8 * W, 0.03 * H);
  } else if (look == "grid4") {
    // The photos are staggered, with tops at 0.22 and 0.3 of H, and a gap of 0.03 of W lies
    // between them.
    c.photo(4, 0.12 * W, 0.22 * H, 0.38 * W, 0.31 * H);
    c.photo(5, 0.53 * W, 0.3 * H, 0.37 * W, 0.27 * H);
    c.text(capitals(w.words.line + " \u00b7 " + w.numeric), kSmall, kTaupe, 0.016, 0.1 * W, 0.87 * H, 0.8 * W,
           0.03 * H);
  } else if (look == "ghoststamp") {
    if (c.s.backdrop) {
      // The front's photo behind its page now runs behind the whole spread; the paper's grain and
      // pattern stay what the front chose. A backdrop that cannot be laid keeps its old focus.
      c.s.backdrop->page = "spread";
      // Copied before the call, because laying the backdrop can change both.
      const auto texture = c.s.texture;
      const auto pattern = c.s.pattern;
      (void)layBackdrop(c.s, c.photos, c.W, c.H, *c.s.backdrop);
      c.s.texture = texture;
      c.s.pattern = pattern;
    }
    c.block(kWhite, 0.33 * W, 0.3 * H, 0.34 * W, 0.38 * H).stamp = true;
    const std::string both = scriptCase(w.both);
    c.text(both, kScript, c.s.background, scriptSize(m, both, 0.26, 0.06), 0.35 * W, 0.4 * H, 0.3 * W, 0.18 * H);
    c.text(capitals(w.numeric), kSmall, kCream, 0.016, 0.33 * W, 0.72 * H, 0.34 * W, 0.03 * H);
  } else if (look == "tiltstamp") {
    album::PhotoBox& p = c.photo(1, 0.36 * W, 0.32 * H, 0.28 * W, 0.32 * H);
    p.tone = "mono";
    p.mask = "stamp";
    p.frame = album::BoxFrame{.border = 0.12, .borderColour = std::string(kCream)};
    p.rotate = 8;
    p.shadow = 0.4;
    c.text(line, kSmall, kCream, 0.016, 0.06 * W, 0.06 * H, 0.44 * W, 0.03 * H, "left");
    c.text(w.year, kSmall, kCream, 0.016, 0.5 * W, 0.06 * H, 0.44 * W, 0.03 * H, "right");
    c.text(w.initials, kSmall, kCream, 0.016, 0.5 * W, 0.9 * H, 0.44 * W, 0.03 * H, "right");
    album::Ornament o;
    o.name = "sprig";
    // The height is the width divided by the sprig's aspect, so both come from W and the drawing
    // is not stretched.
    o.area = {0.3 * W, 0.72 * H, 0.4 * W, 0.4 * W / ornament::Aspect("sprig")};
    o.rotate = -4;
    o.colour = std::string(kCream);
    o.opacity = 0.85;
    c.s.ornaments.push_back(std::move(o));
  } else {
    // Nothing has been drawn at this point; drawCoverBack turns the false into an error that
    // quotes the look.
    return false;
  }
  return true;
}

}  // namespace

// Removes what has its centre left of the fold. Texts go only with the role "design", so those
// with another role stay on the page.
void clearBack(album::Spread& spread, double fold) {
  auto left = [&](const album::Area& a) { return centreX(a) < fold; };
  std::erase_if(spread.boxes, [&](const album::PhotoBox& p) { return left(p.area); });
  std::erase_if(spread.texts, [&](const album::TextBox& t) { return t.role == "design" && left(t.area); });
  std::erase_if(spread.blocks, [&](const album::Block& k) {
    // A block must also end at the fold, so a band across both pages survives: with the fold at
    // 30, one from -1 to 39 has its centre at 19 but stays. The 0.01 allows for rounding.
    return left(k.area) && k.area.x + k.area.width <= fold + 0.01;
  });
  std::erase_if(spread.ornaments, [&](const album::Ornament& o) { return left(o.area); });
}

// Keeps the first pick in place and sorts the rest by widest face, widest first; equal widths keep
// their order. Picks 7, 2, 5, 9 with widths 0, 0.3 and 0.1 for the last three become 7, 5, 9, 2.
std::vector<int64_t> closeUpsFirst(const std::vector<photo::Photo>& photos, const std::vector<int64_t>& picks) {
  // begin() + 1 below needs at least one pick.
  if (picks.empty()) return {};
  auto width = [&](int64_t id) {
    // An id outside photos counts as width 0 instead of being used as an index.
    return id >= 0 && static_cast<size_t>(id) < photos.size() ? widestFace(photos[static_cast<size_t>(id)]) : 0.0;
  };
  std::vector<int64_t> out(picks.begin(), picks.end());
  std::stable_sort(out.begin() + 1, out.end(), [&](int64_t a, int64_t b) { return width(a) > width(b); });
  return out;
}

core::Status designCoverBack(album::Album& a, int64_t index, std::string_view look, const std::vector<int64_t>& picks,
                             std::string_view names, std::string_view date, const occasion& words,
                             const measurer& m) {
  // Has to come before picks[0] is used to index the photos.
  if (core::Status ok = checkPicks(a, picks); !ok) return ok;
  // The first pick stays first when the picks are ordered, so its colours are the back's.
  const classicWords w = classicWordsOf(names, date, words, a.photos[static_cast<size_t>(picks[0])]);
  return drawCoverBack(a, index, look, picks, names, date, w, m);
}

// Draws the back with words that are already worked out. The picks are not checked here, so a
// caller that comes directly has to do that first. The order is fixed: clearing after drawing
// would remove the new design as well.
core::Status drawCoverBack(album::Album& a, int64_t index, std::string_view look, const std::vector<int64_t>& picks,
                           std::string_view names, std::string_view date, const classicWords& w,
                           const measurer& m) {
  classicSheet c(a, index, closeUpsFirst(a.photos, picks));
  clearBack(c.s, c.W);
  // Set before draw, because the stamp looks use this colour for their lettering.
  c.s.background = c.s.rightPaper;
  backLook drawing{c, w, names, date, m};
  if (!drawing.draw(look)) return core::fail(core::errorf("no back for cover {}", core::quote(look)));
  return {};
}

}  // namespace covers

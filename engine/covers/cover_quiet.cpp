// The fronts of the thirteen quiet classic looks, each laid by hand at fixed fractions of the
// front page, then the look's back.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "core/format.h"
#include "core/text.h"
#include "covers/cover_classic.h"
#include "covers/cover_designs.h"
#include "covers/cover_photos.h"
#include "covers/paper.h"
#include "ornament/ornament.h"

namespace covers {

namespace {

using namespace classicInks;

// One more than the line breaks, so an empty text still counts as one line and "Bird &\nBee" as
// two.
double lineCount(std::string_view text) {
  return static_cast<double>(1 + std::count(text.begin(), text.end(), '\n'));
}

// Places below are fractions of the front page (x and w of W, y and h of H, from its top-left
// corner), unless a call says inches.
struct quietLook {
  // The look only borrows the sheet, the words, the date and the measurer, so it must not outlive
  // the call that made them.
  classicSheet& c;
  const classicWords& w;
  std::string_view date;
  const measurer& m;

  // The front is the right half of the spread, so its left edge lies one page width in. On a page
  // 12 wide, 0.5 becomes 12 + 6 = 18.
  double X(double x) const { return c.W + x * c.W; }

  // Here n is a slot among the picks, not a photo number. The returned box is meant to be adjusted
  // at once, before another box is added.
  album::PhotoBox& photo(size_t n, double x, double y, double wd, double h) {
    return c.photo(n, X(x), y * c.H, wd * c.W, h * c.H);
  }
  // Takes the photo's own number and uses it as an index without a check, so it has to come from
  // picks already checked. The reference points into the sheet's vector, and the next box pushed
  // may move it.
  album::PhotoBox& photoOf(int64_t id, double x, double y, double wd, double h) {
    c.s.boxes.push_back(boxIn(c.photos[static_cast<size_t>(id)], X(x), y * c.H, wd * c.W, h * c.H));
    return c.s.boxes.back();
  }
  // The size is a share of the page width, like wd, and not of the height. Looks that need the
  // height of a line must convert it by W / H.
  album::TextBox* text(std::string_view words, std::string_view font, std::string_view colour, double size, double x,
                       double y, double wd, double h, std::string_view align = "center") {
    return c.text(words, font, colour, size, X(x), y * c.H, wd * c.W, h * c.H, align);
  }
  // A gold rule or square; width and height in inches.
  void gold(double x, double y, double wd, double h) {
    album::Block& k = c.block(kGold, X(x), y * c.H, wd, h);
    k.opacity = 0.85;
    k.over = true;
  }
  void shade(double y, double h, std::string_view fade, double opacity) {
    // Unlike most helpers here, y and h are inches. The shade starts at the fold and runs on
    // through the outer bleed, so trimming leaves no bare strip at the edge.
    album::Block& k = c.block("#000000", c.W, y, c.W + c.b, h);
    k.opacity = opacity;
    k.over = true;
    k.fade = std::string(fade);
  }
  void texture(std::string_view name, double strength) {
    album::Texture t;
    t.name = std::string(name);
    t.strength = strength;
    c.s.texture = t;
  }
  void framed(album::PhotoBox& p, double border, std::string_view colour) {
    album::BoxFrame f;
    f.border = border;
    f.borderColour = std::string(colour);
    p.frame = f;
  }
  // The vintage divider: two rules either side of a small square.
  void divider(double y) {
    // The pieces are spaced evenly around 0.21, the middle of the text column: the rules cover
    // 0.135 to 0.195 and 0.225 to 0.285, and the square 0.204 to 0.216, which leaves 0.009 on
    // either side. The square is lifted a little because it is taller than the rules.
    const double t = 0.0022 * c.H;
    gold(0.135, y, 0.06 * c.W, t);
    gold(0.204, y - 0.005, 0.012 * c.W, 0.012 * c.W);
    gold(0.225, y, 0.06 * c.W, t);
  }

  bool draw(std::string_view id);
};

// Each branch lays one look by itself. An id that matches none returns false without touching the
// sheet, and the caller turns that into an error.
bool quietLook::draw(std::string_view id) {
  const double W = c.W, H = c.H, b = c.b;
  const std::string line = capitals(w.words.line);
  if (id == "vintage") {
    const std::string ink = darker(w.deep);
    const double t = 0.0022 * H;
    // The paper panel takes the left 0.42 of the page and the photo the other 0.58, so the two
    // meet without a gap. The panel starts above the page and ends below it to fill both bleeds.
    c.block(w.light, W, -b, 0.42 * W, H + 2 * b).texture = "paper";
    photo(0, 0.42, 0, 0.58, 1).tone = "sepia";
    text(capitals(w.words.story), kSmall, ink, 0.016, 0.03, 0.36, 0.36, 0.04);
    divider(0.425);
    text(capitals(w.first), kSerif, ink, capitalSize(m, w.first, 0.34, 0.075), 0.02, 0.45, 0.38, 0.09);
    // With a single name the ampersand and the second line are both left out, and the rest keeps
    // its place.
    if (!w.second.empty()) {
      text("&", kScript, kGold, scriptSize(m, "&", 0.1, 0.06), 0.02, 0.53, 0.38, 0.07);
      text(capitals(w.second), kSerif, ink, capitalSize(m, w.second, 0.34, 0.075), 0.02, 0.6, 0.38, 0.09);
    }
    divider(0.71);
    text(capitals(w.numeric), kSmall, ink, 0.016, 0.03, 0.74, 0.36, 0.04);
    gold(0.03, 0.03, 0.94 * W, t);
    gold(0.03, 0.97, 0.94 * W, t);
    gold(0.03, 0.03, t, 0.94 * H);
    // The right rule is longer by the thickness of a rule. The bottom rule ends at 0.97 + 0.0022 =
    // 0.9722 of H, and 0.03 + 0.9422 reaches the same point, which closes the corner.
    gold(0.97, 0.03, t, 0.9422 * H);
    // Short ticks inside the frame, mirrored left to right: one pair starts at 0.046, the other
    // ends at 0.904 + 0.05 = 0.954. The next loop does the same for the upright ticks.
    for (auto [x, y] : {std::pair{0.046, 0.046}, {0.904, 0.046}, {0.046, 0.954}, {0.904, 0.954}}) {
      gold(x, y, 0.05 * W, t);
    }
    for (auto [x, y] : {std::pair{0.046, 0.046}, {0.954, 0.046}, {0.046, 0.904}, {0.954, 0.904}}) {
      gold(x, y, t, 0.05 * H);
    }
  } else if (id == "stamp") {
    c.s.rightPaper = w.deep;
    texture("linen", 0.55);
    text("TALES OF", kSmall, kCream, 0.016, 0.1, 0.06, 0.8, 0.03);
    // The recased names are kept in a variable so that the text measured for its size is the very
    // text written.
    const std::string both = scriptCase(w.both);
    text(both, kScript, kCream, scriptSize(m, both, 0.55, 0.055), 0.1, 0.085, 0.8, 0.09);
    album::PhotoBox& p = photo(0, 0.27, 0.22, 0.46, 0.56);
    p.mask = "stamp";
    framed(p, 0.16, kCream);
    text(capitals(w.numeric), kSmall, kCream, 0.016, 0.1, 0.84, 0.8, 0.04);
  } else if (id == "half") {
    c.s.rightPaper = std::string(kWhite);
    photo(0, 0.48, 0, 0.52, 1);
    text(capitals(w.words.overFirst), kSmall, kTaupe, 0.016, 0.09, 0.355, 0.34, 0.03, "left");
    text(capitals(w.words.overSecond), kSmall, kTaupe, 0.016, 0.09, 0.38, 0.34, 0.03, "left");
    text(capitals(w.first), kSerif, kTaupe, capitalSize(m, w.first, 0.36, 0.13), 0.08, 0.41, 0.4, 0.12, "left");
    if (!w.second.empty()) {
      // The ampersand is joined on before measuring, so its width counts towards the size of the
      // second line.
      const std::string amp = "& " + w.second;
      text(capitals(amp), kSerif, kTaupe, capitalSize(m, amp, 0.36, 0.13), 0.08, 0.52, 0.4, 0.12, "left");
    }
    text(capitals(date), kSmall, kTaupe, 0.016, 0.09, 0.65, 0.34, 0.03, "left");
  } else if (id == "dark") {
    const album::PhotoBox box = photo(0, 0, 0, 1, 1);
    // Reaches from 0.4 of the height through the lower bleed, behind all the words that follow.
    shade(0.4 * H, 0.6 * H + b, "up", 0.6);
    // The words go to the side away from the faces.
    const double u = facesAcross(box, c.photos[static_cast<size_t>(pickAt(c.picks, 0))]) > 0.5 ? 0.06 : 0.5;
    text(line, kSmall, kCream, 0.016, u, 0.57, 0.44, 0.03, "left");
    text(capitals(w.first), kSerif, kCream, capitalSize(m, w.first, 0.42, 0.11), u - 0.01, 0.6, 0.46, 0.11, "left");
    if (!w.second.empty()) {
      const std::string amp = "& " + w.second;
      text(capitals(amp), kSerif, kCream, capitalSize(m, amp, 0.42, 0.11), u - 0.01, 0.7, 0.46, 0.11, "left");
    }
    text(capitals(date), kSmall, kCream, 0.016, u, 0.83, 0.44, 0.03, "left");
  } else if (id == "postcard") {
    c.s.rightPaper = std::string(kWhite);
    photo(0, 0.1, 0.09, 0.8, 0.6);
    // A measurer that cannot measure the hand gives nothing above zero, and the size then comes
    // from the fallback, which needs no measurer.
    double s = measuredSize(m, kHand, w.both, 0.8, 0.075);
    if (s <= 0) s = fitted(w.both, 0.8, 0.075);
    // Turns a size in page widths into a line height in page heights, with 1.2 for the leading. At
    // size 0.075 on a 12 × 10 page this is 1.2 × 0.075 × 1.2 = 0.108, so the date starts at 0.843.
    const double e = 1.2 * s * W / H;
    text(w.both, kHand, kCharcoal, s, 0.06, 0.725, 0.88, e);
    text(date, kHand, kCharcoal, 0.032, 0.1, 0.725 + e + 0.01, 0.8, 0.05);
  } else if (id == "weddingtop") {
    c.s.rightPaper = std::string(kWhite);
    // Must stay the first block this look adds: designQuietCover later finds the band as the front
    // block and widens it over the back page. It starts a bleed above the page and ends at 0.4 of
    // the height.
    c.block("#2F2B28", W, -b, W + b, 0.4 * H + b);
    text(capitals(w.words.title), kSerif, kWhite, capitalSize(m, w.words.title, 0.8, 0.16), 0.06, 0.05, 0.88, 0.16);
    photo(0, 0.22, 0.22, 0.56, 0.58);
    text(w.both, kSerif, kCharcoal, 0.024, 0.22, 0.82, 0.4, 0.04, "left");
    text(w.numeric, kSmall, kCharcoal, 0.017, 0.22, 0.86, 0.4, 0.03, "left");
    text(line, kSmall, kCharcoal, 0.016, 0.48, 0.83, 0.3, 0.03, "right");
  } else if (id == "double") {
    c.s.rightPaper = std::string(kWhite);
    const closeAndWide two = closestAndWidest(c.photos, c.picks);
    // The widest photo goes in first so that the closest one, added next, lies over it where they
    // overlap, between 0.5 and 0.7. Its tone is set before the next call, since adding a box may
    // invalidate this reference.
    album::PhotoBox& wide = photoOf(two.widest, 0, 0.5, 1, 0.5);
    wide.tone = "mono";
    album::PhotoBox& close = photoOf(two.closest, 0, 0, 1, 0.7);
    close.tone = "mono";
    close.fade = 0.35;
    close.melt = "down";
    const std::string t = scriptCase(w.both);
    const double s = scriptSize(m, t, 0.88, 0.12);
    const double e = 1.2 * s * W / H;
    // Centres the names on the middle of the page. The two shades below meet there: the upper ends
    // at top - 0.12 + 0.12 + e / 2 = 0.5, and the lower starts at 0.5 and fades the other way.
    const double top = 0.5 - e / 2;
    shade((top - 0.12) * H, (0.12 + e / 2) * H, "up", 0.55);
    shade(0.5 * H, (0.14 + e / 2) * H, "down", 0.55);
    text(line, kSmall, kWhite, 0.016, 0.1, top - 0.045, 0.8, 0.03);
    text(t, kScript, kWhite, s, 0.04, top, 0.92, e);
    text(capitals(date), kSmall, kWhite, 0.016, 0.1, top + e + 0.012, 0.8, 0.03);
  } else if (id == "fabric") {
    c.s.rightPaper = w.light;
    texture("linen", 0.4);
    const sizedText name = namesOnCloth(m, w.both, 0.8, 0.11);
    // Names set on two lines need twice the height, so the line count enters here.
    const double e = lineCount(name.text) * name.size * W * 1.2 / H;
    // A date of nothing but spaces counts as none. Its 0.05 then drops out of the block being
    // centred, and the names start 0.025 lower.
    const double d = core::trim_space(date).empty() ? 0 : 0.05;
    const double top = 0.46 - (e + d) / 2;
    text(name.text, kScript, w.deep, name.size, 0.06, top, 0.88, e);
    text(capitals(date), kSmall, w.deep, 0.016, 0.1, top + e + 0.02, 0.8, 0.03);
  } else if (id == "row") {
    c.s.rightPaper = std::string(kWhite);
    // The photos start at 0, 0.335 and 0.67 and are 0.33 wide, so the gaps are 0.005 and the last
    // one ends exactly at the page edge.
    for (size_t j = 0; j < 3; ++j) photo(j, 0.335 * static_cast<double>(j), 0.3, 0.33, 0.3).tone = "mono";
    text(capitals(w.both), kSmall, kCharcoal, 0.026, 0.1, 0.67, 0.8, 0.05);
    text(capitals(w.numeric), kSmall, kTaupe, 0.016, 0.1, 0.73, 0.8, 0.03);
  } else if (id == "strips") {
    c.s.rightPaper = w.light;
    texture("paper", 0.35);
    struct strip {
      double x, y, turn;
    };
    const strip strips[] = {{0.07, 0.07, -3}, {0.31, 0.13, 2}};
    for (size_t j = 0; j < 2; ++j) {
      const strip& st = strips[j];
      const double sx = X(st.x), sy = st.y * H, sw = 0.21 * W, sh = 0.8 * H;
      c.block(kWhite, sx, sy, sw, sh).rotate = st.turn;
      // The sine and cosine need radians, while the boxes keep their turn in degrees.
      const double a = st.turn * std::numbers::pi / 180;
      const double cx = sx + sw / 2, cy = sy + sh / 2, bw = 0.84 * sw, bh = 0.29 * sh;
      for (size_t k = 0; k < 3; ++k) {
        // Distance of the photo's centre from the strip's centre, along the strip: -0.315, 0.005
        // and 0.325 of its height. Photos are 0.29 tall and the step is 0.32, so 0.03 of white
        // shows between them.
        const double dd = (0.32 * static_cast<double>(k) - 0.315) * sh;
        // Turns that distance with the strip, so the photos stay in line on the tilted paper. For
        // the strip at -3 degrees the top photo moves up and slightly left; without this it would
        // slide off the strip's axis.
        const double px = cx - dd * std::sin(a), py = cy + dd * std::cos(a);
        // The first strip takes slots 0 to 2 and the second 3 to 5.
        c.photo(3 * j + k, px - bw / 2, py - bh / 2, bw, bh).rotate = st.turn;
      }
    }
    const std::string ink = darker(w.deep);
    text(line, kSmall, ink, 0.016, 0.56, 0.3, 0.38, 0.03);
    // A date that yields no year leaves this space empty. A year that is present must have at
    // least two characters, as substr(2) throws on a shorter one.
    if (!w.year.empty()) {
      // The century above, the year of it below.
      const std::string century = w.year.substr(0, 2), rest = w.year.substr(2);
      text(century, kSerif, ink, capitalSize(m, century, 0.3, 0.2), 0.56, 0.35, 0.38, 0.17);
      text(rest, kSerif, ink, capitalSize(m, rest, 0.3, 0.2), 0.56, 0.52, 0.38, 0.17);
    }
    text(capitals(w.both), kSmall, ink, 0.016, 0.56, 0.74, 0.38, 0.03);
  } else if (id == "grid4") {
    c.s.rightPaper = std::string(kWhite);
    texture("paper", 0.3);
    photo(0, 0.1, 0.16, 0.37, 0.27);
    photo(1, 0.5, 0.08, 0.38, 0.31);
    photo(2, 0.1, 0.46, 0.37, 0.3);
    photo(3, 0.5, 0.42, 0.38, 0.27);
    text(capitals(w.both), kSmall, kCharcoal, fitted(w.both, 0.7, 0.05), 0.1, 0.8, 0.8, 0.07);
    text(capitals(w.words.line + " \u00b7 " + w.numeric), kSmall, kTaupe, 0.016, 0.1, 0.87, 0.8, 0.03);
  } else if (id == "ghoststamp") {
    c.s.rightPaper = darker(w.deep);
    album::Backdrop behind;
    // The second pick goes behind, the first into the stamp; with one pick both show the same
    // photo.
    behind.photoId = pickAt(c.picks, 1);
    behind.page = "right";
    behind.blur = 0.35;
    behind.fade = 0.85;
    c.s.backdrop = behind;
    // The picks come checked, so the photo is the shoot's; the grain goes with the backdrop.
    (void)layBackdrop(c.s, c.photos, c.W, c.H, behind);
    album::PhotoBox& p = photo(0, 0.31, 0.26, 0.38, 0.45);
    p.mask = "stamp";
    framed(p, 0.13, kWhite);
    text(capitals(w.both), kSerif, kCream, 0.017, 0.52, 0.74, 0.4, 0.03, "left");
    text(w.numeric, kScript, kCream, 0.024, 0.52, 0.77, 0.4, 0.04, "left");
  } else if (id == "tiltstamp") {
    c.s.rightPaper = darker(w.deep);
    texture("mottled", 0.4);
    album::PhotoBox& p = photo(0, 0.29, 0.2, 0.42, 0.46);
    p.mask = "stamp";
    framed(p, 0.12, kCream);
    p.rotate = -12;
    p.tone = "mono";
    p.shadow = 0.4;
    text(capitals(w.both), kSmall, kCream, 0.016, 0.06, 0.06, 0.44, 0.03, "left");
    text(line, kSmall, kCream, 0.016, 0.5, 0.06, 0.44, 0.03, "right");
    const double r = W / H;
    const double t = 0.66 + 0.06 * r;
    // Height that keeps the drawing's proportions: its width in page widths, turned into page
    // heights by r and divided by its aspect.
    const double dh = 0.26 * r / ornament::Aspect("dove");
    const double sh = 0.3 * r / ornament::Aspect("sprig");
    auto art = [&](std::string_view name, double x, double y, double wd, double h, double turn, double opacity) {
      album::Ornament o;
      o.name = std::string(name);
      o.area = {X(x), y * H, wd * W, h * H};
      o.rotate = turn;
      o.colour = std::string(kCream);
      o.opacity = opacity;
      c.s.ornaments.push_back(std::move(o));
    };
    // The art starts at t unless it would then pass 0.9 of the height. On a 12 × 10 page t is
    // 0.732, so a dove 0.25 tall would end at 0.982 and is raised to start at 0.65.
    art("dove", 0.1, std::min(t, 0.9 - dh), 0.26, dh, -6, 0.95);
    art("sprig", 0.56, std::min(t + 0.55 * dh, 0.9 - sh), 0.3, sh, -4, 0.85);
    text(capitals(w.both) + "\n" + w.numeric, kSmall, kCream, 0.017, 0.5, t + 0.02, 0.42, 0.07);
  } else {
    return false;
  }
  return true;
}

}  // namespace

// Checks the picks, empties the sheet, draws the front, then the back. The order matters, because
// the back works on what the front left on the sheet.
core::Status designQuietCover(album::Album& a, int64_t index, std::string_view id, const std::vector<int64_t>& picks,
                              std::string_view title, std::string_view date, const occasion& words,
                              const measurer& m) {
  // Comes before everything else, since the code below indexes the album's photos by pick without
  // checking again.
  if (core::Status ok = checkPicks(a, picks); !ok) return ok;
  classicSheet c(a, index, picks);
  const classicWords w =
      classicWordsOf(title, date, words, a.photos[static_cast<size_t>(pickAt(picks, 0))]);
  // Clears what an earlier design left. Looks such as "half" set no texture of their own, so an
  // old one would show through.
  c.s.boxes.clear();
  c.s.pattern.reset();
  c.s.texture.reset();
  c.s.ornaments.clear();
  quietLook look{c, w, date, m};
  if (!look.draw(id)) return core::fail(core::errorf("unknown cover {}", core::quote(id)));
  if (id == "weddingtop" && !c.s.blocks.empty()) {
    // The band crosses the fold and runs over the back page into both bleeds.
    c.s.blocks.front().area.x = -c.b;
    // Starting one bleed left of the spread, this width ends one bleed right of it: -b + 2W + 2b =
    // 2W + b.
    c.s.blocks.front().area.width = 2 * c.W + 2 * c.b;
  }
  if (core::Status back = drawCoverBack(a, index, id, picks, title, date, w, m); !back) return back;
  // Set last, so the sheet takes the look's name only once both pages have been drawn.
  c.s.layoutName = "cover: " + std::string(id);
  return {};
}

}  // namespace covers

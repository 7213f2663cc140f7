// The neutral covers, which the cover frame draws itself, and the frame every catalogue design is
// drawn in.
#include <algorithm>
#include <map>

#include "album/rules.h"
#include "core/format.h"
#include "covers/cover_designs.h"
#include "covers/cover_groups.h"
#include "covers/cover_kit.h"
#include "covers/cover_neutral.h"
#include "covers/cover_photos.h"
#include "covers/held.h"

namespace covers {

namespace {

using neutral::addBlock;
using neutral::kSmallFont;
using neutral::kSmallSpacing;

// A thin rule drawn over the photos.
void hairline(album::Spread& s, std::string_view colour, double x, double y, double w, double h) {
  album::Block& b = addBlock(s, colour, x, y, w, h);
  b.opacity = 0.85;
  b.over = true;
}

// ---- the word-only neutral designs ----

void plain(cover& c) {
  const coverPage& F = c.front;
  c.paper(c.k.main);
  // The width keeps 3 % in hand within the 0.8 that the line is given. The size asked for is a
  // share of the page width in points: 0.12 × 10 × 72 = 86.4 on a 10 inch page.
  const titleFit t = fitTitle(*c.m, "Cormorant Garamond", c.named, 3, 0.8 * 0.97 * c.W, 0.3 * c.H, 0.12 * c.W * 72, 0,
                              0.8);
  // The height of title, gap and date together, as a page fraction. Half of it is taken off 0.5 to
  // find the top, so without a date the title alone is centred.
  double d = t.tall / c.H;
  if (!c.date.empty()) d += 0.025 + F.smallTall() / c.H;
  const double written =
      F.write(t.lines, t.points, t.tall, 0.1, 0.5 - d / 2, 0.8, "Cormorant Garamond", c.k.ink, "center", 0);
  // Placed by the height really written, because write may set the title smaller than it was
  // fitted.
  if (!c.date.empty()) F.small(c.date, c.k.ink, "center", 0.1, 0.5 - d / 2 + written + 0.025, 0.8);
}

void typeset(cover& c) {
  const coverPage& F = c.front;
  c.paper(c.k.main);
  c.texture("canvas", 0.4);
  const titleFit t =
      fitTitle(*c.m, "Outfit", capitals(c.named), 4, 0.84 * 0.97 * c.W, 0.62 * c.H, 0.3 * c.W * 72, 0, 1);
  F.write(t.lines, t.points, t.tall, 0.08, 0.1, 0.84, "Outfit", c.k.ink, "left", 0);
  // Hairlines are placed in spread inches, so the front page's W has to be added by hand. F.small
  // and F.write take page fractions and add it themselves.
  hairline(*c.sheet, c.k.ink, c.W + 0.08 * c.W, 0.85 * c.H, 0.12 * c.W, 0.0022 * c.H);
  F.small(c.date, c.k.ink, "left", 0.08, 0.87, 0.84);
  c.put(0, 0, 0, c.W, c.H);
}

void torn(cover& c) {
  const coverPage& F = c.front;
  const coverPage& B = c.back;
  c.paper("#F6F1E7");
  c.texture("paper", 0.35);
  // One band over both pages, reaching past the outer edge on each side by the bleed. It runs from
  // 0.2 to 0.78 of the height.
  album::Block& band = addBlock(*c.sheet, c.k.main, -c.bleed, 0.2 * c.H, 2 * c.W + 2 * c.bleed, 0.58 * c.H);
  band.torn = true;
  band.texture = "mottled";
  const titleFit t = fitTitle(*c.m, "Great Vibes", scriptCase(c.named), 2, 0.88 * 0.97 * c.W, 0.26 * c.H,
                              0.13 * c.W * 72, 0, 0.8);
  // Centres name, gap and date on 0.49, which is the middle of the band: 0.2 + 0.58 / 2.
  const double y = 0.49 - (F.smallTall() / c.H + t.tall / c.H + 0.02) / 2;
  const double written = F.write(t.lines, t.points, t.tall, 0.06, y, 0.88, "Great Vibes", c.k.accent, "center", 0);
  F.small(c.date, c.k.ink, "center", 0.1, y + written + 0.02, 0.8);
  const std::string initialsOfBoth = initials(c.both);
  // Names that give no initials are written out in small letters instead, so the back never stays
  // without words.
  if (!initialsOfBoth.empty()) {
    const titleFit i =
        fitTitle(*c.m, "Great Vibes", initialsOfBoth, 1, 0.6 * 0.97 * c.W, 0.14 * c.H, 0.11 * c.W * 72, 0, 0.8);
    B.write(i.lines, i.points, i.tall, 0.2, 0.42, 0.6, "Great Vibes", c.k.accent, "center", 0);
  } else {
    B.small(c.both, c.k.ink, "center", 0.1, 0.47, 0.8);
  }
  B.small(c.date, c.k.ink, "center", 0.1, 0.6, 0.8);
}

void onthisday(cover& c) {
  const coverPage& F = c.front;
  const coverPage& B = c.back;
  album::Spread& s = *c.sheet;
  const double W = c.W, H = c.H;
  c.paper(c.k.main);
  F.small(c.both, c.k.ink, "center", 0.1, 0.12, 0.8);
  // Thin across and long down, so this is an upright line. The last two sizes are both shares of
  // the height.
  hairline(s, c.k.ink, W + 0.5 * W, 0.18 * H, 0.0022 * H, 0.12 * H);
  const std::string_view dayWords[] = {"ON", "THIS", "DAY"};
  for (int j = 0; j < 3; ++j) {
    // Each word is sized to fill 0.6 of the page width, but never above 0.075 of the height, which
    // is 43.2 points on an 8 inch page. The limit stops a short word such as ON from towering over
    // the others.
    const double size = std::min(capitalSize(*c.m, dayWords[j], 0.6, 0.1) * W * 72, 0.075 * H * 72);
    writeWords(s, dayWords[j], "Cormorant Garamond", c.k.ink, "center", W + 0.2 * W, (0.33 + 0.1 * j) * H, 0.6 * W,
               size, 0, 0);
  }
  hairline(s, c.k.ink, W + 0.5 * W, 0.66 * H, 0.0022 * H, 0.12 * H);
  F.small(c.date, c.k.ink, "center", 0.1, 0.82, 0.8);
  hairline(s, c.k.ink, 0.5 * W, 0.2 * H, 0.0022 * H, 0.12 * H);
  std::string initialsOfBoth = initials(c.both);
  if (!initialsOfBoth.empty()) {
    // "A & B" stands as three lines: A, the ampersand, B.
    const size_t joint = initialsOfBoth.find(" & ");
    if (joint != std::string::npos) initialsOfBoth.replace(joint, 3, "\n&\n");
    // The joint " & " is three characters long and is swapped for line breaks, so a single initial
    // passes through unchanged as one line.
    writeWords(s, initialsOfBoth, "Cormorant Garamond", c.k.ink, "center", 0.3 * W, 0.35 * H, 0.4 * W,
               0.075 * H * 72 / 1.2, 0, 0);
  } else {
    B.small(c.both, c.k.ink, "center", 0.1, 0.47, 0.8);
  }
  hairline(s, c.k.ink, 0.5 * W, 0.68 * H, 0.0022 * H, 0.12 * H);
}

// The recipe of every neutral design.
const std::map<std::string_view, coverDraw>& neutralDraws() {
  // The ids must match the rows of neutralDesigns. A design listed there without a recipe here
  // ends as an unknown cover, and one found only here is looked for in the catalogue instead.
  static const std::map<std::string_view, coverDraw> draws = {
      {"plain", plain},
      {"band", neutral::band},
      {"window", neutral::window},
      {"mosaic", neutral::mosaic},
      {"film", neutral::film},
      {"polaroid", neutral::polaroid},
      {"tint", neutral::tint},
      {"circle", neutral::circle},
      {"typeset", typeset},
      {"blurframe", neutral::blurframe},
      {"sash", neutral::sash},
      {"arches", neutral::arches},
      {"panel", neutral::panel},
      {"contact", neutral::contact},
      {"fanned", neutral::fanned},
      {"upright", neutral::upright},
      {"scrapbook", neutral::scrapbook},
      {"poststamp", neutral::poststamp},
      {"label", neutral::label},
      {"torn", torn},
      {"onthisday", onthisday}};
  return draws;
}

bool isNeutral(std::string_view id) {
  const auto& rows = neutralDesigns();
  return std::any_of(rows.begin(), rows.end(), [&](const coverDesign& d) { return d.id == id; });
}

// Whether an item at that area is part of the page's group: its centre stands on the page and it
// does not fill the page.
bool inGroup(const album::Area& a, double left, double W, double H) {
  // The left edge counts as on the page and the right edge doesn't, so an item centred on the fold
  // belongs to the front only.
  const double centre = a.x + a.width / 2;
  // Both directions must be nearly full. A band as wide as the page but low still counts as part
  // of the group.
  const bool fills = a.width >= 0.9 * W && a.height >= 0.9 * H;
  return centre >= left && centre < left + W && !fills;
}

// Pulls a line's place (page fractions) inside the safe margin: its left edge and width across,
// and its top so that `tall` inches still fit above the bottom margin.
void keepInsideMargin(const coverPage& page, double& x, double& y, double& w, double tall) {
  const double margin = page.safe + 0.03;
  const double mx = margin / page.W;
  const double my = margin / page.H;
  if (x < mx) {
    // Takes off the width what the left edge moves in, so the right edge stays put: x = 0 and w =
    // 0.8 with a margin of 0.028 become 0.028 and 0.772.
    w -= mx - x;
    x = mx;
  }
  w = std::min(w, 1 - mx - x);
  // The top margin is applied last and wins. Words too tall for the page start at the top margin
  // and run over at the bottom.
  y = std::max(my, std::min(y, 1 - my - tall / page.H));
}

}  // namespace

// The flags steer what happens around the drawing: deep chooses the stronger of a photo's two
// colours in photoColour, and grouped has the finished pages centred down by centreDown.
const std::vector<coverDesign>& neutralDesigns() {
  static const std::vector<coverDesign> rows = {
      {.id = "plain", .name = "Plain", .featured = true},
      {.id = "band", .name = "Colour band", .deep = true},
      {.id = "window", .name = "Window", .deep = true, .grouped = true, .featured = true},
      {.id = "mosaic", .name = "Mosaic", .deep = true},
      {.id = "film", .name = "Film strip"},
      {.id = "polaroid", .name = "Polaroid", .over = true, .grouped = true},
      {.id = "tint", .name = "Tinted photo", .deep = true, .over = true},
      {.id = "circle", .name = "Circle", .grouped = true, .featured = true},
      {.id = "typeset", .name = "Big title", .deep = true},
      {.id = "blurframe", .name = "Photo on blur", .deep = true, .grouped = true},
      {.id = "sash", .name = "Sash", .deep = true, .over = true},
      {.id = "arches", .name = "Two arches", .grouped = true},
      {.id = "panel", .name = "Side panel", .deep = true},
      {.id = "contact", .name = "Contact sheet", .grouped = true},
      {.id = "fanned", .name = "Fanned prints", .grouped = true},
      {.id = "upright", .name = "Title down the side", .deep = true},
      {.id = "scrapbook", .name = "Scrapbook", .grouped = true},
      {.id = "poststamp", .name = "Postage stamp", .deep = true, .grouped = true},
      {.id = "label", .name = "Label", .deep = true, .over = true},
      {.id = "torn", .name = "Torn band", .deep = true},
      {.id = "onthisday", .name = "On this day", .deep = true},
  };
  return rows;
}

// ---- a cover page's words ----

double coverPage::write(std::string_view text, double size, double tall, double x, double y, double w,
                        std::string_view font, std::string_view colour, std::string_view align,
                        double spacing) const {
  // Changes this call's own copies of x, y and w, so the fitting below already works with the
  // width left inside the margin.
  keepInsideMargin(*this, x, y, w, tall);
  // The size given is an upper limit. It drops when the longest line wouldn't fit in 97 % of the
  // width, so the height returned can be less than `tall`.
  const double points = std::min(size, linesPoints(*m, font, text, w * W * 0.97, spacing));
  return writeWords(*sheet, text, font, colour, align, left + x * W, y * H, w * W, points, spacing, 0) / H;
}

double coverPage::small(std::string_view text, std::string_view colour, std::string_view align, double x, double y,
                        double w) const {
  // Raised to capitals before measuring, since capitals run wider than small letters.
  const std::string shown = capitals(text);
  keepInsideMargin(*this, x, y, w, smallTall());
  const double points = std::min(smallPoints(), linesPoints(*m, kSmallFont, shown, w * W * 0.97, kSmallSpacing));
  return writeWords(*sheet, shown, kSmallFont, colour, align, left + x * W, y * H, w * W, points, kSmallSpacing, 0) /
         H;
}

// Follows the short side between fixed limits: 10 inches gives 10.5 points, while 8 inches would
// give 8.4 and is held at 8.5.
double coverPage::smallPoints() const { return std::clamp(1.05 * std::min(W, H), 8.5, 14.0); }

double coverPage::smallTall() const { return wordsTall("X", smallPoints()); }

// The share of the height left below y once the bottom margin, one small line and the gap are set
// aside. It never falls under 0.03, so a picture given this height keeps a positive size.
double coverPage::room(double y, double gap) const {
  return std::max(0.03, 1 - (safe + 0.03) / H - y - (smallTall() / H + gap));
}

// ---- the frame ----

std::string photoColour(const std::vector<photo::Photo>& photos, int64_t photoID, std::string_view design) {
  // An id outside the list reads as a photo with no colour of its own.
  const photo::Photo none;
  const bool known = photoID >= 0 && photoID < static_cast<int64_t>(photos.size());
  const softAndDeep pair = palettePair(known ? photos[static_cast<size_t>(photoID)] : none);
  // The design's own row decides which of the two colours is used, so the same photo can give
  // different covers different grounds.
  return coverDesignOf(design).deep ? pair.deep : pair.soft;
}

void centreDown(album::Spread& spread, double left, double W, double H) {
  // Pointers into the spread's own lists, so nothing may be added to or removed from those lists
  // until the shift is done.
  std::vector<album::Area*> group;
  for (album::PhotoBox& b : spread.boxes) group.push_back(&b.area);
  for (album::TextBox& t : spread.texts) {
    // Only words written by a design move. Texts with another role stay where they are.
    if (t.role == "design") group.push_back(&t.area);
  }
  for (album::Block& b : spread.blocks) group.push_back(&b.area);
  for (album::Ornament& o : spread.ornaments) group.push_back(&o.area);
  std::erase_if(group, [&](const album::Area* a) { return !inGroup(*a, left, W, H); });
  // Starting from the wrong ends makes an empty group leave at the test below.
  double top = H, bottom = 0;
  for (const album::Area* a : group) {
    top = std::min(top, a->y);
    bottom = std::max(bottom, a->y + a->height);
  }
  if (top >= bottom) return;
  // Contents only ever move down, and only when it shows.
  const double shift = (H - (bottom - top)) / 2 - top;
  if (shift <= 0.02 * H) return;
  for (album::Area* a : group) a->y += shift;
}

// Fills in a cover for the spread, clears what was drawn there, works out the names, and hands
// over to the recipe for the id. The index must be a valid spread, as it isn't checked. Centring
// comes after the recipe because it needs the finished areas.
core::Status designNeutralCover(album::Album& a, int64_t index, std::string_view id, const std::vector<int64_t>& picks,
                                std::string_view title, std::string_view date, const measurer& m) {
  album::Spread& s = a.spreads[static_cast<size_t>(index)];
  // The page size is asked for this spread, not taken from the album, so the measures below are
  // those of the cover itself.
  const album::Spec spec = album::specOfSpread(a.spec, s);
  const double W = spec.pageWidth, H = spec.pageHeight;

  cover c;
  c.index = index;
  c.sheet = &s;
  c.W = W;
  c.H = H;
  c.bleed = spec.bleed;
  c.shortSide = std::min(W, H);
  c.wide = W / H;
  c.photos = &a.photos;
  c.front = {.sheet = &s, .left = W, .W = W, .H = H, .safe = spec.safeZone, .m = &m};
  c.back = {.sheet = &s, .left = 0, .W = W, .H = H, .safe = spec.safeZone, .m = &m};
  c.m = &m;
  c.picks = picks;
  // A colour that is not "#" and six hexadecimal digits counts as none chosen.
  const std::string colour = album::validColour(s.coverColour)
                                 ? s.coverColour
                                 : photoColour(a.photos, picks.empty() ? -1 : picks.front(), id);
  c.k = inksFor(colour);

  // Old items must go before the recipe runs, or centreDown would count them into the group.
  s.boxes.clear();
  s.blocks.clear();
  s.ornaments.clear();
  s.pattern.reset();
  s.backdrop.reset();
  s.texture.reset();

  const twoNames names = splitNames(flatWords(title));
  c.first = names.first;
  c.second = names.second;
  // A title without names still gives every recipe something to write: both becomes "Our & Story".
  if (c.first.empty()) {
    c.first = "Our";
    c.second = "Story";
  }
  c.both = c.second.empty() ? c.first : c.first + " & " + c.second;
  // The front title keeps the split as typed when there is one. Initials and the back page's words
  // go by c.both instead.
  const std::string typed = typedSplit(title);
  c.named = typed.empty() ? c.both : typed;
  c.date = std::string(date);

  coverDraw draw = nullptr;
  // Neutral ids are answered from this file's own table. Any other id takes its recipe from the
  // catalogue, and both are then called in the same way.
  if (isNeutral(id)) {
    auto it = neutralDraws().find(id);
    if (it != neutralDraws().end()) draw = it->second;
  } else {
    draw = coverDesignOf(id).draw;
  }
  if (!draw) return core::fail(core::errorf("unknown cover {}", core::quote(id)));
  draw(c);

  if (coverDesignOf(id).grouped) {
    // Each page is centred on its own, so the front and back may move by different amounts.
    centreDown(s, W, W, H);
    centreDown(s, 0, W, H);
  }
  // Comes after the centring, so it works on the final places.
  holdOn(s);
  s.layoutName = "cover: " + std::string(id);
  s.madeColour = c.k.main;
  return {};
}

}  // namespace covers

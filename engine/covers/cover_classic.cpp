// The seven plain classic fronts (the main photo, at most one block, the title and the date) and
// what every classic look shares: its words, its picks and the few things it draws with.
#include <algorithm>
#include <utility>

#include "album/safezone.h"
#include "core/format.h"
#include "core/text.h"
#include "covers/cover_classic.h"
#include "covers/cover_designs.h"
#include "covers/cover_photos.h"
#include "covers/occasion.h"

namespace covers {

// ---- what the looks share ----

int64_t pickAt(const std::vector<int64_t>& picks, size_t n) { return picks[std::min(n, picks.size() - 1)]; }

core::Status checkPicks(const album::Album& a, const std::vector<int64_t>& picks) {
  const bool known = std::all_of(picks.begin(), picks.end(), [&](int64_t id) {
    return id >= 0 && static_cast<size_t>(id) < a.photos.size();
  });
  // all_of holds for an empty list, so emptiness needs its own test. Without it pickAt would take
  // 1 from a size of 0, wrap round and read past the list.
  if (picks.empty() || !known) return core::fail("put a photo on this spread first");
  return {};
}

std::string classicYear(std::string_view date) {
  // A date that reads whole keeps its own century (14 June 1999 is 1999, not 2099).
  if (const auto d = readCoverDate(date)) return fmt::format("{:04d}", d->year);
  // Only a date that does not read whole gets here. Three parts ending in "25" give "2025"; "June
  // 2025" splits into two parts and gives no year.
  const std::vector<std::string> parts = stackedDate(date);
  if (parts.size() == 3 && charCount(parts[2]) == 2) return "20" + parts[2];
  return {};
}

classicWords classicWordsOf(std::string_view names, std::string_view date, const occasion& words,
                            const photo::Photo& first) {
  classicWords w;
  twoNames two = splitNames(names);
  if (two.first.empty()) two = {"Our", "Story"};
  w.first = two.first;
  w.second = two.second;
  w.both = w.second.empty() ? w.first : w.first + " & " + w.second;
  w.initials = initials(w.both);
  w.numeric = numericDate(date);
  w.year = classicYear(date);
  w.words = words;
  const softAndDeep pair = palettePair(first);
  w.light = pair.soft;
  w.deep = pair.deep;
  return w;
}

// The sheet holds references into the album, so the album must outlive it and its list of spreads
// must not grow or shrink meanwhile. The index is used as given, without a range check.
classicSheet::classicSheet(album::Album& a, int64_t index, std::vector<int64_t> picks)
    : s(a.spreads[static_cast<size_t>(index)]),
      spec(a.spec),
      photos(a.photos),
      picks(std::move(picks)),
      W(a.spec.pageWidth),
      H(a.spec.pageHeight),
      b(a.spec.bleed) {}

// A look may ask for more photos than were picked: with picks {5}, photo(2, ...) shows photo 5
// again. The next box added can move the list, so the returned reference must not be kept beyond
// that.
album::PhotoBox& classicSheet::photo(size_t n, double x, double y, double w, double h) {
  s.boxes.push_back(boxIn(photos[static_cast<size_t>(pickAt(picks, n))], x, y, w, h));
  return s.boxes.back();
}

album::Block& classicSheet::block(std::string_view colour, double x, double y, double w, double h) {
  album::Block& k = s.blocks.emplace_back();
  k.area = {x, y, w, h};
  k.colour = std::string(colour);
  return k;
}

album::TextBox* classicSheet::text(std::string_view words, std::string_view font, std::string_view colour,
                                   double size, double x, double y, double w, double h, std::string_view align) {
  // Whether addText added a line shows only in the count. Comparing it keeps the alignment from
  // landing on an earlier box, and callers must expect a null pointer.
  const size_t before = s.texts.size();
  addText(s, W, words, colour, font, x, y, w, h, size);
  if (s.texts.size() == before) return nullptr;
  s.texts.back().align = std::string(align);
  return &s.texts.back();
}

void classicSheet::words(std::string_view words, std::string_view colour, double size, double x, double y,
                         double w, double h) {
  addWords(s, spec, words, colour, x, y, w, h, size);
}

void addWords(album::Spread& spread, const album::Spec& spec, std::string_view words, std::string_view colour,
              double x, double y, double w, double h, double size) {
  if (core::trim_space(words).empty()) return;
  int64_t id = 0;
  // The new id is one above the highest on the spread, the user's own boxes included, so it cannot
  // clash: a lone box with id 7 makes this one 8, and an empty spread starts at 1.
  for (const album::TextBox& t : spread.texts) id = std::max(id, t.id);
  album::TextBox t;
  t.align = "center";
  t.role = "design";
  t.id = id + 1;
  t.area = {x, y, w, h};
  t.text = std::string(words);
  t.colour = std::string(colour);
  // Page widths become points at 72 to the inch: 0.03 on a 12 inch page is 0.03 * 12 * 72 = 25.92.
  t.size = size * spec.pageWidth * 72;
  const bool large = size >= 0.04;
  t.font = large ? "Bahnschrift" : "Century Gothic";
  t.bold = large;
  album::KeepWordsSafe(spec, t, spread.UsablePages());
  spread.texts.push_back(std::move(t));
}

// ---- the seven plain fronts ----

namespace {

using namespace classicInks;

// The dark block laid over the photo for the title to read on.
album::Block& overlay(classicSheet& c, double x, double y, double w, double h, std::string_view fade) {
  album::Block& k = c.block("#000000", x, y, w, h);
  k.opacity = 0.55;
  k.over = true;
  k.fade = std::string(fade);
  return k;
}

}  // namespace

// Draws in a fixed order: check the picks, work out the words, lay the front, then hand the same
// words to drawCoverBack. The picks must be checked first because picks[0] is read without a test
// of its own. A failure in the back returns with the front already changed.
core::Status designCover(album::Album& a, int64_t index, std::string_view id, const std::vector<int64_t>& picks,
                         std::string_view title, std::string_view date, const occasion& occasionWords,
                         const measurer& m) {
  if (core::Status ok = checkPicks(a, picks); !ok) return ok;
  classicSheet c(a, index, picks);
  const double W = c.W, H = c.H, b = c.b;
  const std::string T = capitals(title);
  const classicWords words =
      classicWordsOf(title, date, occasionWords, a.photos[static_cast<size_t>(picks[0])]);
  // The main photo over the whole front, unless the look gives it an area of its own.
  c.s.boxes.clear();
  // Drops every box on the spread before placing its own, so a look that calls it again replaces
  // the full-front photo instead of stacking a second one. For the same reason it must not run
  // after the back has added its photos.
  auto mainPhoto = [&](double x, double y, double w, double h) -> album::PhotoBox& {
    c.s.boxes.clear();
    return c.photo(0, x, y, w, h);
  };
  mainPhoto(W, 0, W, H);

  if (id == "book") {
    c.s.rightPaper = "#FFFFFF";
    mainPhoto(1.08 * W, 0.08 * H, 0.84 * W, 0.6 * H);
    c.words(T, kCharcoal, fitted(T, 0.84, 0.11), 1.06 * W, 0.73 * H, 0.88 * W, 0.12 * H);
    c.words(date, kCharcoal, 0.022, 1.06 * W, 0.86 * H, 0.88 * W, 0.04 * H);
  } else if (id == "date") {
    overlay(c, W, -b, 0.55 * W, H + b, "right");
    const std::vector<std::string> parts = stackedDate(date);
    // Rows start at 0.3, 0.5 and 0.7 of the height and are 0.2 tall, so three parts end at 0.9,
    // just where the title begins. An empty date has no parts and leaves the title alone.
    for (size_t i = 0; i < parts.size(); ++i) {
      c.words(parts[i], kWhite, 0.17, 1.05 * W, (0.3 + 0.2 * static_cast<double>(i)) * H, 0.34 * W, 0.2 * H);
    }
    c.words(T, kWhite, 0.03, 1.06 * W, 0.9 * H, 0.88 * W, 0.05 * H);
  } else if (id == "black") {
    c.s.rightPaper = "#0B0B0B";
    mainPhoto(W, 0.34 * H, W, 0.66 * H);
    // The block has the paper's colour and starts at the photo's top edge, 0.34 of the height, to
    // blend the two. Change the colour or the edge in one place and the other must follow.
    album::Block& k = c.block("#0B0B0B", W, 0.34 * H, W + b, 0.28 * H);
    k.over = true;
    k.fade = "down";
    c.words(T, kWhite, fitted(T, 0.88, 0.16), 1.06 * W, 0.1 * H, 0.88 * W, 0.16 * H);
    c.words(date, kWhite, 0.028, 1.06 * W, 0.25 * H, 0.88 * W, 0.05 * H);
  } else if (id == "clean") {
    c.s.rightPaper = "#F6F1E7";
    mainPhoto(W + 0.27 * W, 0.12 * H, 0.46 * W, 0.56 * H).mask = "arch";
    c.words(T, kCharcoal, 0.05, 1.06 * W, 0.74 * H, 0.88 * W, 0.08 * H);
    c.words(date, kCharcoal, 0.02, 1.06 * W, 0.84 * H, 0.88 * W, 0.04 * H);
  } else if (id == "names") {
    // Covers the lower half and runs past the page by the bleed at the outer edge and the foot;
    // both lines of words, from 0.68 to 0.91 of the height, lie on it.
    overlay(c, W, 0.5 * H, W + b, 0.5 * H + b, "up");
    c.words(T, kWhite, fitted(T, 0.88, 0.15), 1.06 * W, 0.68 * H, 0.88 * W, 0.16 * H);
    c.words(date, kWhite, 0.03, 1.06 * W, 0.86 * H, 0.88 * W, 0.05 * H);
  } else if (id == "plaque") {
    // The plaque spans 1.16 to 1.84 page widths and 0.68 to 0.9 of the height. The three lines
    // below are placed inside those bounds, so moving it means moving them too.
    album::Block& k = c.block(kWhite, 1.16 * W, 0.68 * H, 0.68 * W, 0.22 * H);
    k.opacity = 0.94;
    k.over = true;
    const std::string L = capitals(words.words.line);
    c.words(L, kCharcoal, fitted(L, 0.56, 0.065), 1.18 * W, 0.7 * H, 0.64 * W, 0.09 * H);
    c.words(T, kCharcoal, fitted(T, 0.6, 0.032), 1.18 * W, 0.79 * H, 0.64 * W, 0.05 * H);
    c.words(date, kCharcoal, 0.02, 1.18 * W, 0.845 * H, 0.64 * W, 0.04 * H);
  } else if (id == "magazine") {
    overlay(c, W, -b, W + b, 0.34 * H + b, "down");
    c.words(T, kWhite, fitted(T, 0.88, 0.2), 1.06 * W, 0.03 * H, 0.88 * W, 0.22 * H);
    c.words(date, kWhite, 0.028, 1.06 * W, 0.92 * H, 0.88 * W, 0.05 * H);
  }

  if (core::Status back = drawCoverBack(a, index, id, picks, title, date, words, m); !back) return back;
  // Named last, so a cover whose back failed does not carry the look's name.
  c.s.layoutName = "cover: " + std::string(id);
  return {};
}

}  // namespace covers

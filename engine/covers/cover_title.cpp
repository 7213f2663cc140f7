#include "covers/cover_title.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "core/text.h"
#include "covers/cover_designs.h"

namespace covers {

// ---- measuring ----

namespace {

// Widths kept at most; a long session that designs many covers starts again from empty rather
// than growing without end.
constexpr size_t kWidthsKept = 50000;

}  // namespace

double faceMeasurer::inchesAt100(std::string_view family, std::string_view text) const {
  if (text.empty()) return 0;
  std::lock_guard lock(mu_);
  auto known = widths_.find(family);
  if (known != widths_.end()) {
    if (auto it = known->second.find(text); it != known->second.end()) return it->second;
  }
  auto face = faces_.find(family);
  if (face == faces_.end()) {
    auto opened = fonts::Face(family, 100);
    // Not kept: a font that could not be had is asked for again next time.
    if (!opened) return 0;
    face = faces_.emplace(std::string(family), std::move(*opened)).first;
  }
  int64_t advance = 0;
  for (const fonts::Glyph& g : face->second->shape(text)) advance += g.advance;
  const double inches = static_cast<double>(advance) / 64 / 72;
  if (kept_ >= kWidthsKept) {
    widths_.clear();
    kept_ = 0;
  }
  widths_[std::string(family)].emplace(std::string(text), inches);
  ++kept_;
  return inches;
}

double emMeasurer::inchesAt100(std::string_view, std::string_view text) const {
  return 0.6 * static_cast<double>(charCount(text)) * 100 / 72;
}

const measurer& fontMeasurer() {
  // Never destroyed: a task may still measure while the program ends.
  static const faceMeasurer* m = new faceMeasurer;
  return *m;
}

// ---- sizes in page widths ----

namespace {

double lettersOf(std::string_view text) {
  return static_cast<double>(std::max<size_t>(1, charCount(core::trim_space(text))));
}

std::vector<std::string_view> linesOf(std::string_view text) {
  std::vector<std::string_view> out;
  size_t from = 0;
  while (true) {
    const size_t at = text.find('\n', from);
    out.push_back(text.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
    if (at == std::string_view::npos) break;
    from = at + 1;
  }
  return out;
}

// The same lines as linesOf, handed over one by one without a list.
template <typename F>
void forEachLine(std::string_view text, F&& each) {
  size_t from = 0;
  while (true) {
    const size_t at = text.find('\n', from);
    each(text.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
    if (at == std::string_view::npos) break;
    from = at + 1;
  }
}

}  // namespace

double fitted(std::string_view text, double room, double max) {
  return std::min(max, room / (0.62 * lettersOf(text)));
}

double fittedScript(std::string_view text, double room, double max) {
  return std::min(max, room / (0.42 * lettersOf(text)));
}

double textInches(const measurer& m, std::string_view font, std::string_view text) {
  return m.inchesAt100(font, text);
}

double measuredSize(const measurer& m, std::string_view font, std::string_view text, double room, double max) {
  double widest = 0;
  for (std::string_view line : linesOf(text)) widest = std::max(widest, textInches(m, font, line));
  if (widest <= 0) return 0;
  return std::min(max, 100 * room / (widest * 72));
}

double capitalSize(const measurer& m, std::string_view text, double room, double max) {
  const double s = measuredSize(m, "Cormorant Garamond", capitals(text), room, max);
  return s > 0 ? s : fitted(text, room, max) * 1.05;
}

double scriptSize(const measurer& m, std::string_view text, double room, double max) {
  const double s = measuredSize(m, "Great Vibes", text, room, max);
  return s > 0 ? s : fittedScript(text, room, max);
}

sizedText namesOnCloth(const measurer& m, std::string_view names, double room, double max) {
  const std::string text = scriptCase(names);
  const double size = scriptSize(m, text, room, max);
  const twoNames two = splitNames(text);
  if (size >= 0.7 * max || two.second.empty()) return {text, size};
  std::string broken = two.first + "\n& " + two.second;
  const double smaller = scriptSize(m, broken, room, max);
  return {std::move(broken), smaller};
}

// ---- fitting a title ----

namespace {

std::string joined(const std::vector<std::string>& words, size_t from, size_t to, std::string_view by) {
  std::string out;
  for (size_t i = from; i < to; ++i) {
    if (i > from) out += by;
    out += words[i];
  }
  return out;
}

// "&", "+" or "and" in any case: a word that joins and may neither stand alone nor end a line.
bool joiner(std::string_view w) {
  if (w == "&" || w == "+") return true;
  return w.size() == 3 && (w[0] == 'a' || w[0] == 'A') && (w[1] == 'n' || w[1] == 'N') && (w[2] == 'd' || w[2] == 'D');
}

size_t newlines(std::string_view text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

}  // namespace

std::string flatWords(std::string_view text) {
  // Words already joined by single spaces, as nearly every title and date is, stand as they are.
  bool plain = true;
  for (size_t i = 0; i < text.size() && plain; ++i) {
    const char c = text[i];
    if (c == ' ') {
      plain = i > 0 && i + 1 < text.size() && text[i + 1] != ' ';
    } else {
      plain = c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v';
    }
  }
  if (plain) return std::string(text);
  const std::vector<std::string> words = core::split_space(text);
  return joined(words, 0, words.size(), " ");
}

std::string typedSplit(std::string_view text) {
  if (text.find('\n') == std::string_view::npos) return {};
  std::vector<std::string> kept;
  for (std::string_view line : linesOf(text)) {
    std::string flat = flatWords(line);
    if (!flat.empty()) kept.push_back(std::move(flat));
  }
  if (kept.size() < 2) return {};
  return joined(kept, 0, kept.size(), "\n");
}

double lineInches(const measurer& m, std::string_view font, std::string_view line, double points, double spacing) {
  const double chars = static_cast<double>(charCount(line));
  const double at100 = textInches(m, font, line);
  const double plain = at100 > 0 ? at100 * points / 100 : 0.6 * chars * points / 72;
  return plain + chars * spacing * points / 72;
}

double linesPoints(const measurer& m, std::string_view font, std::string_view text, double width, double spacing) {
  double size = 1000;
  forEachLine(text, [&](std::string_view line) {
    const double w = lineInches(m, font, line, 100, spacing);
    if (w > 0) size = std::min(size, 100 * width / w);
  });
  return size;
}

std::optional<std::string> splitTitle(const measurer& m, std::string_view font, std::string_view text, int n,
                                      double spacing) {
  if (n < 1) return std::nullopt;
  if (n == 1) {
    if (text.empty()) return std::nullopt;
    return std::string(text);
  }
  std::vector<std::string> words = core::split_space(text);
  constexpr size_t kNoAmp = std::numeric_limits<size_t>::max();
  size_t amp = kNoAmp;
  if (text.find('\n') == std::string_view::npos) {
    const twoNames names = splitNames(text);
    if (!names.second.empty()) {
      words = core::split_space(names.first);
      amp = words.size();
      words.emplace_back("&");
      for (std::string& w : core::split_space(names.second)) words.push_back(std::move(w));
    }
  }
  const size_t count = words.size(), lines = static_cast<size_t>(n);
  if (count < lines) return std::nullopt;

  // A line of the words [a, b): the "&" of split names begins its line, a joining word never
  // stands alone, and only the last line may end with one.
  auto allowed = [&](size_t a, size_t b) {
    if (amp != kNoAmp && a < amp && amp < b) return false;
    if (b - a == 1 && joiner(words[a])) return false;
    if (b != count && joiner(words[b - 1])) return false;
    return true;
  };
  std::vector<double> widthOf(count * (count + 1), -1);
  std::string line;  // one buffer for every line measured
  auto width = [&](size_t a, size_t b) {
    double& w = widthOf[a * (count + 1) + b];
    if (w < 0) {
      line.clear();
      for (size_t i = a; i < b; ++i) {
        if (i > a) line += ' ';
        line += words[i];
      }
      w = lineInches(m, font, line, 100, spacing);
    }
    return w;
  };

  // narrowest[k][a]: the narrowest widest line of the words from a on in k lines. Each line is
  // measured once, so the work grows with the square of the words rather than with the number of
  // ways to cut them.
  constexpr double kNone = std::numeric_limits<double>::infinity();
  std::vector<double> table((lines + 1) * (count + 1), kNone);
  auto narrowest = [&](size_t k, size_t a) -> double& { return table[k * (count + 1) + a]; };
  for (size_t a = 0; a < count; ++a) {
    if (allowed(a, count)) narrowest(1, a) = width(a, count);
  }
  for (size_t k = 2; k <= lines; ++k) {
    for (size_t a = 0; a + k <= count; ++a) {
      double best = kNone;
      for (size_t b = a + 1; b + k - 1 <= count; ++b) {
        if (narrowest(k - 1, b) == kNone || !allowed(a, b)) continue;
        best = std::min(best, std::max(width(a, b), narrowest(k - 1, b)));
      }
      narrowest(k, a) = best;
    }
  }
  const double goal = narrowest(lines, 0);
  if (goal == kNone) return std::nullopt;

  // Of the breaks that reach it, the one with the shortest first line, then second, and so on:
  // the first that trying every break in that order would keep.
  std::vector<std::string> chosen;
  size_t a = 0;
  for (size_t k = lines; k > 1; --k) {
    for (size_t b = a + 1; b + k - 1 <= count; ++b) {
      if (allowed(a, b) && narrowest(k - 1, b) <= goal && width(a, b) <= goal) {
        chosen.push_back(joined(words, a, b, " "));
        a = b;
        break;
      }
    }
  }
  chosen.push_back(joined(words, a, count, " "));
  std::string out = joined(chosen, 0, chosen.size(), "\n");
  if (out.empty()) return std::nullopt;
  return out;
}

titleBreaks breakTitle(const measurer& m, std::string_view font, std::string_view text, int n, double width,
                       double spacing) {
  titleBreaks b;
  if (std::string typed = typedSplit(text); !typed.empty()) {
    b.typed = true;
    const double widest = linesPoints(m, font, typed, width, spacing);
    b.breaks.push_back({std::move(typed), widest});
    return b;
  }
  b.flat = flatWords(text);
  b.breaks.reserve(static_cast<size_t>(std::max(n, 1)));
  for (int i = 1; i <= std::max(n, 1); ++i) {
    std::optional<std::string> lines = splitTitle(m, font, b.flat, i, spacing);
    if (!lines) break;
    const double widest = linesPoints(m, font, *lines, width, spacing);
    b.breaks.push_back({std::move(*lines), widest});
  }
  return b;
}

titleBreaks::choice titleBreaks::fit(double height, double points, double prefer) const {
  if (typed) {
    const double count = static_cast<double>(newlines(breaks[0].lines) + 1);
    const double size = std::min({points, breaks[0].widest, height * 72 / (1.2 * count)});
    return {&breaks[0].lines, size, count * size / 72 * 1.2};
  }
  double largest = 0;
  for (size_t k = 0; k < breaks.size(); ++k) {
    const int i = static_cast<int>(k) + 1;
    largest = std::max(largest, std::min({points, breaks[k].widest, height * 72 / (1.2 * i)}));
  }
  for (size_t k = 0; k < breaks.size(); ++k) {
    const int i = static_cast<int>(k) + 1;
    const double size = std::min({points, breaks[k].widest, height * 72 / (1.2 * i)});
    if (size >= prefer * largest - 0.01) return {&breaks[k].lines, size, i * size / 72 * 1.2};
  }
  return {&flat, points, points / 72 * 1.2};
}

titleFit fitTitle(const measurer& m, std::string_view font, std::string_view text, int n, double width,
                  double height, double points, double spacing, double prefer) {
  const titleBreaks b = breakTitle(m, font, text, n, width, spacing);
  const titleBreaks::choice c = b.fit(height, points, prefer);
  return {*c.lines, c.points, c.tall};
}

double wordsTall(std::string_view text, double points) {
  const std::string trimmed = core::trim_space(text);
  if (trimmed.empty()) return 0;
  return static_cast<double>(newlines(trimmed) + 1) * points / 72 * 1.2;
}

std::string splitLike(const measurer& m, std::string_view model, std::string_view text) {
  const int n = static_cast<int>(newlines(core::trim_space(model)) + 1);
  const std::string flat = flatWords(text);
  // No font named: the lines are weighed in the font service's fallback face.
  if (std::optional<std::string> lines = splitTitle(m, "", flat, n, 0)) return *lines;
  return flat;
}

int64_t nextTextID(const std::vector<album::TextBox>& texts) {
  int64_t top = 0;
  for (const auto& t : texts) top = std::max(top, t.id);
  return top + 1;
}

double writeWords(album::Spread& sheet, std::string_view lines, std::string_view font, std::string_view colour,
                  std::string_view align, double x, double y, double width, double points, double spacing,
                  double turn) {
  std::string text = core::trim_space(lines);
  if (text.empty()) return 0;
  const double tall = static_cast<double>(newlines(text) + 1) * points / 72 * 1.2;
  // The strings are made before the list grows (the words may be read from one of its boxes);
  // the box itself is made in place, since moving one in costs more than filling it.
  std::string fontName(font), ink(colour), alignment(align);
  const int64_t id = nextTextID(sheet.texts);
  album::TextBox& t = sheet.texts.emplace_back();
  t.id = id;
  t.area = {x, y, width, tall};
  t.text = std::move(text);
  t.font = std::move(fontName);
  t.size = points;
  t.colour = std::move(ink);
  t.align = std::move(alignment);
  t.spacing = spacing;
  t.rotate = turn;
  t.role = "design";
  return tall;
}

}  // namespace covers

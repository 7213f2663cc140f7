// The cover kit's photos, paper, panels, shapes and ornaments, and the values designs write.
#include "covers/cover_kit.h"

#include <algorithm>
#include <cmath>

#include <utf8proc.h>

#include "covers/cover_designs.h"
#include "covers/cover_photos.h"
#include "covers/paper.h"

namespace covers {

namespace {

// Edges computed as fractions land a hair off 0 or 1 (0.9999999); they still reach the bleed.
constexpr double kEdge = 1e-9;

album::Area fractionArea(const coverPage& page, double x, double y, double w, double h) {
  return {page.left + x * page.W, y * page.H, w * page.W, h * page.H};
}

// A round block of diameter d centred on the point, in spread inches, made in place at the end
// of the list: a block is six strings, and moving one in is most of what a dot costs.
album::Block& roundBlock(std::vector<album::Block>& blocks, std::string_view colour, double cx, double cy, double d) {
  std::string ink(colour);  // before the list grows: the colour may be one of its blocks'
  album::Block& b = blocks.emplace_back();
  b.area = {cx - d / 2, cy - d / 2, d, d};
  b.colour = std::move(ink);
  b.round = true;
  return b;
}

bool asciiDigit(char c) { return c >= '0' && c <= '9'; }
bool wordByte(char c) {
  return asciiDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// The code points of UTF-8 text; a byte that starts no valid character stands as itself.
std::vector<utf8proc_int32_t> codePoints(std::string_view text) {
  std::vector<utf8proc_int32_t> out;
  const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  utf8proc_ssize_t left = static_cast<utf8proc_ssize_t>(text.size());
  while (left > 0) {
    utf8proc_int32_t c = 0;
    utf8proc_ssize_t n = utf8proc_iterate(p, left, &c);
    if (n <= 0) {
      c = *p;
      n = 1;
    }
    out.push_back(c);
    p += n;
    left -= n;
  }
  return out;
}

std::string encode(utf8proc_int32_t c) {
  utf8proc_uint8_t buf[4];
  const utf8proc_ssize_t n = utf8proc_encode_char(c, buf);
  if (n <= 0) return std::string(1, static_cast<char>(c & 0xFF));
  return std::string(reinterpret_cast<const char*>(buf), static_cast<size_t>(n));
}

}  // namespace

// ---- photos ----

int64_t cover::pick(int64_t n) const {
  if (picks.empty()) return -1;
  const auto last = static_cast<int64_t>(picks.size()) - 1;
  return picks[static_cast<size_t>(std::clamp<int64_t>(n, 0, last))];
}

bool cover::has(int64_t n) const { return n < 0 || static_cast<int64_t>(picks.size()) > n; }

album::PhotoBox& cover::put(int64_t n, double x, double y, double w, double h) {
  const int64_t id = pick(n);
  if (photos && id >= 0 && id < static_cast<int64_t>(photos->size())) {
    return addBoxIn(sheet->boxes, (*photos)[static_cast<size_t>(id)], x, y, w, h);
  }
  // Callers never hand in such a pick; a box that names it keeps the drawing whole.
  album::PhotoBox& b = sheet->boxes.emplace_back();
  b.photoId = id;
  b.area = {x, y, w, h};
  return b;
}

album::PhotoBox& cover::photo(const coverPage& page, int64_t n, double x, double y, double w, double h) {
  return put(n, page.left + x * page.W, y * page.H, w * page.W, h * page.H);
}

album::PhotoBox& cover::square(const coverPage& page, int64_t n, double x, double y, double size) {
  const double s = size * shortSide;
  return put(n, page.left + x * page.W - s / 2, y * page.H, s, s);
}

album::PhotoBox& cover::circle(const coverPage& page, int64_t n, double x, double y, double size) {
  album::PhotoBox& b = square(page, n, x, y, size);
  b.mask = "circle";
  return b;
}

album::PhotoBox& cover::spreadPhoto() { return put(0, 0, 0, 2 * W, H); }

// ---- paper ----

void cover::paper(std::string_view colour) {
  sheet->background = std::string(colour);
  sheet->rightPaper = std::string(colour);
}

void cover::texture(std::string_view name, double strength) {
  album::Texture t;
  t.name = std::string(name);
  t.strength = strength;
  sheet->texture = std::move(t);
}

bool cover::backdrop(int64_t n, std::string_view page, double blur) {
  if (!photos) return false;
  album::Backdrop b;
  b.photoId = pick(n);
  b.page = std::string(page);
  b.blur = blur;
  return layBackdrop(*sheet, *photos, W, H, std::move(b)).has_value();
}

// ---- blocks and shapes ----

album::Block& cover::block(const coverPage& page, std::string_view colour, double x, double y, double w, double h) {
  std::string ink(colour);  // before the list grows: the colour may be one of its blocks'
  album::Block& b = sheet->blocks.emplace_back();
  b.area = fractionArea(page, x, y, w, h);
  b.colour = std::move(ink);
  // Only the spread's outer edges run on into the bleed; the fold never does.
  if (x <= kEdge && page.left == 0) {
    b.area.x -= bleed;
    b.area.width += bleed;
  }
  if (x + w >= 1 - kEdge && page.left > 0) b.area.width += bleed;
  if (y <= kEdge) {
    b.area.y -= bleed;
    b.area.height += bleed;
  }
  if (y + h >= 1 - kEdge) b.area.height += bleed;
  return b;
}

album::Block& cover::shade(const coverPage& page, std::string_view colour, std::string_view fade, double x, double y,
                           double w, double h, double opacity) {
  album::Block& b = block(page, colour, x, y, w, h);
  b.over = true;
  b.opacity = opacity;
  b.fade = std::string(fade);
  return b;
}

album::Block& cover::across(const coverPage& page, std::string_view colour, double x, double y, double w,
                            double thickness, double opacity) {
  album::Block& b = block(page, colour, x, y, w, cq(thickness) / page.H);
  b.opacity = opacity;
  return b;
}

album::Block& cover::down(const coverPage& page, std::string_view colour, double x, double y, double h,
                          double thickness, double opacity) {
  const double t = cq(thickness) / page.W;
  album::Block& b = block(page, colour, x - t / 2, y, t, h);
  b.opacity = opacity;
  return b;
}

void cover::box(const coverPage& page, std::string_view colour, double x, double y, double w, double h,
                double thickness, double opacity) {
  const int64_t part = sheet->NewPart();
  const double t = cq(thickness);
  const double th = t / page.H;
  const double tw = t / page.W;
  const album::Area rules[] = {{x, y, w, th}, {x, y + h - th, w, th}, {x, y, tw, h}, {x + w - tw, y, tw, h}};
  for (const album::Area& r : rules) {
    album::Block& b = block(page, colour, r.x, r.y, r.width, r.height);
    b.opacity = opacity;
    b.part = part;
    // An outline keeps its left and top rules on the page; growth to the right or down stays.
    const album::Area plain = fractionArea(page, r.x, r.y, r.width, r.height);
    if (b.area.x < page.left - 0.001) {
      const double right = b.area.x + b.area.width;
      b.area.x = plain.x;
      b.area.width = right - plain.x;
    }
    if (b.area.y < -0.001) {
      const double bottom = b.area.y + b.area.height;
      b.area.y = plain.y;
      b.area.height = bottom - plain.y;
    }
  }
}

album::Block& cover::disc(const coverPage& page, std::string_view colour, double x, double y, double size) {
  return roundBlock(sheet->blocks, colour, page.left + x * page.W, y * page.H, size * shortSide);
}

void cover::ringLine(const coverPage& page, std::string_view ringColour, std::string_view insideColour, double x,
                     double y, double size, double width, double opacity) {
  const int64_t part = sheet->NewPart();
  album::Block& outer = disc(page, ringColour, x, y, size);
  outer.opacity = opacity;
  outer.over = true;
  outer.part = part;
  const double d = size * shortSide - 2 * cq(width);
  album::Block& inner = roundBlock(sheet->blocks, insideColour, page.left + x * page.W, y * page.H, d);
  inner.over = true;
  inner.part = part;
}

seeded::seeded(int64_t seed) : state(((seed % 233280) + 233280) % 233280) {}

double seeded::next() {
  // The state stays in 64 bits: s × 9301 passes 32 bits for the larger states.
  state = (state * 9301 + 49297) % 233280;
  return static_cast<double>(state) / 233280;
}

namespace {

// One dot of a scatter, before it is put on a page: its place in page fractions, its size draw
// and its colour's place in the list.
struct scattered {
  double x, y, size;
  int colour;
};

// The scatter of `count` dots from a seed, drawn away from `avoid`; it hangs on nothing else.
std::vector<scattered> scatter(int count, int64_t seed, const std::vector<double>& avoid) {
  seeded steps(seed);
  auto draw = [&steps] { return steps.next(); };
  auto inside = [&](double x, double y) {
    return avoid.size() == 4 && avoid[0] < x && x < avoid[2] && avoid[1] < y && y < avoid[3];
  };
  std::vector<scattered> out;
  out.reserve(static_cast<size_t>(std::max(count, 0)));
  for (int i = 0; i < count; ++i) {
    double x = 0.02 + 0.96 * draw();
    double y = 0.02 + 0.96 * draw();
    for (int again = 0; again < 50 && inside(x, y); ++again) {
      x = 0.02 + 0.96 * draw();
      y = 0.02 + 0.96 * draw();
    }
    const double size = draw();
    out.push_back({x, y, size, static_cast<int>(4 * draw()) % 4});
  }
  return out;
}

// The scatters drawn lately on this thread. Designs scatter with a handful of fixed counts and
// seeds, so a preview that draws them again draws each once; the list is bounded all the same.
const std::vector<scattered>& scatterOf(int count, int64_t seed, const std::vector<double>& avoid) {
  struct kept {
    int count;
    int64_t seed;
    std::vector<double> avoid;
    std::vector<scattered> dots;
  };
  constexpr size_t kKept = 16;
  thread_local std::vector<kept> known;
  for (const kept& k : known) {
    if (k.count == count && k.seed == seed && k.avoid == avoid) return k.dots;
  }
  if (known.size() >= kKept) known.clear();
  known.push_back({count, seed, avoid, scatter(count, seed, avoid)});
  return known.back().dots;
}

}  // namespace

void cover::confetti(const coverPage& page, int count, int64_t seed, const std::vector<double>& avoid) {
  const std::string* colours[] = {&k.deeper, &k.lighter, &k.accent, &k.ink};
  for (const scattered& s : scatterOf(count, seed, avoid)) {
    const double d = (1.8 * s.size + 0.7) / 50 * shortSide;
    roundBlock(sheet->blocks, *colours[s.colour], page.left + s.x * page.W, s.y * page.H, d);
  }
}

// ---- ornaments ----

album::Ornament& cover::drawing(const coverPage& page, std::string_view name, std::string_view colour, double x,
                                double y, double w, double h) {
  album::Ornament o;
  o.name = std::string(name);
  o.area = fractionArea(page, x, y, w, h);
  o.colour = std::string(colour);
  o.opacity = 1;
  sheet->ornaments.push_back(std::move(o));
  return sheet->ornaments.back();
}

// ---- values ----

std::string cover::onWhite() const { return lightHex(k.main) ? k.ink : k.main; }

std::string cover::number() const {
  auto start = std::find_if(both.begin(), both.end(), asciiDigit);
  if (start != both.end()) return std::string(start, std::find_if_not(start, both.end(), asciiDigit));
  return firstLetter(first);
}

std::string cover::letter(int n) const { return firstLetter(n == 1 ? second : first); }

std::string cover::initialsOr() const {
  std::string i = initials(both);
  return i.empty() ? firstLetter(first) : i;
}

std::string cover::year() const { return dateYear(date); }

std::string cover::shortYear() const {
  const std::string y = year();
  return charCount(y) == 4 ? y.substr(y.size() - 2) : std::string();
}

std::string cover::ringWords(int n) const {
  std::string once = capitals(both);
  if (!date.empty()) once += " • " + capitals(date);
  once += " • ";
  std::string out;
  for (int i = 0; i < std::max(n, 1); ++i) out += once;
  return out;
}

std::string readOn(std::string_view ground) {
  // Designs ask this of the same few grounds letter after letter; the answers of the last few
  // are kept on each thread.
  struct kept {
    std::string ground, reads;
  };
  constexpr size_t kKept = 8;
  thread_local std::vector<kept> known;
  for (const kept& k : known) {
    if (k.ground == ground) return k.reads;
  }
  std::string reads = lightHex(ground) ? mixHex(ground, "#141414", 0.8) : mixHex(ground, "#FFFFFF", 0.88);
  if (known.size() >= kKept) known.erase(known.begin());
  known.push_back({std::string(ground), reads});
  return reads;
}

std::string firstLetter(std::string_view text) {
  for (utf8proc_int32_t c : codePoints(text)) {
    const bool digit = c >= '0' && c <= '9';
    const bool cased = utf8proc_toupper(c) != c || utf8proc_tolower(c) != c;
    if (digit || cased) return encode(utf8proc_toupper(c));
  }
  return "";
}

std::string dateYear(std::string_view date) {
  // A whole word 19xx or 20xx, bounded as a regular expression's \b bounds it.
  for (size_t i = 0; i + 4 <= date.size(); ++i) {
    const bool century = (date[i] == '1' && date[i + 1] == '9') || (date[i] == '2' && date[i + 1] == '0');
    if (!century || !asciiDigit(date[i + 2]) || !asciiDigit(date[i + 3])) continue;
    const bool opens = i == 0 || !wordByte(date[i - 1]);
    const bool closes = i + 4 == date.size() || !wordByte(date[i + 4]);
    if (opens && closes) return std::string(date.substr(i, 4));
  }
  const std::vector<std::string> parts = stackedDate(date);
  if (parts.size() == 3 && charCount(parts[2]) == 2) return "20" + parts[2];
  return "";
}

std::string letters(std::string_view text) {
  std::string out;
  for (utf8proc_int32_t c : codePoints(capitals(text))) {
    if (c == ' ') continue;
    if (!out.empty()) out += '\n';
    out += encode(c);
  }
  return out;
}

}  // namespace covers

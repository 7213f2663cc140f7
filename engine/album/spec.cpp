// Album size names and the default spacing of a page size.
#include <charconv>
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "album/album.h"
#include "core/format.h"

namespace album {
namespace {

// Rounds to the nearest hundredth, halves away from zero. The products are formed in the order
// written (x first, then × 100), which is what makes 0.045 × 5 come out at 0.22.
double roundToHundredth(double x) { return std::round(x * 100) / 100; }

// The length of a white-space character at s[i] (ASCII or Unicode space), or 0.
size_t spaceAt(std::string_view s, size_t i) {
  auto b = static_cast<unsigned char>(s[i]);
  if (b == ' ' || (b >= '\t' && b <= '\r')) return 1;
  if (b < 0xC2) return 0;
  auto at = [&](size_t k) { return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0; };
  // U+0085 and U+00A0
  if (b == 0xC2 && (at(1) == 0x85 || at(1) == 0xA0)) return 2;
  // U+1680
  if (b == 0xE1 && at(1) == 0x9A && at(2) == 0x80) return 3;
  if (b == 0xE2) {
    // U+2000 … U+200A, U+2028, U+2029, U+202F
    if (at(1) == 0x80 && ((at(2) >= 0x80 && at(2) <= 0x8A) || at(2) == 0xA8 || at(2) == 0xA9 || at(2) == 0xAF)) {
      return 3;
    }
    // U+205F
    if (at(1) == 0x81 && at(2) == 0x9F) return 3;
  }
  // U+3000
  if (b == 0xE3 && at(1) == 0x80 && at(2) == 0x80) return 3;
  return 0;
}

// The text without white space at either end; Unicode spaces count, as users paste sizes from
// anywhere.
std::string_view trimSpace(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    size_t n = spaceAt(s, i);
    if (n == 0) break;
    i += n;
  }
  s.remove_prefix(i);
  for (;;) {
    bool cut = false;
    // The longest space character is 3 bytes; look back for one ending at the end.
    for (size_t n = 1; n <= 3 && n <= s.size(); ++n) {
      if (spaceAt(s, s.size() - n) == n) {
        s.remove_suffix(n);
        cut = true;
        break;
      }
    }
    if (!cut) return s;
  }
}

bool isPageName(std::string_view trimmed) {
  if (trimmed.size() < 4) return false;
  static constexpr std::string_view page = "page";
  for (size_t i = 0; i < 4; ++i) {
    char c = trimmed[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != page[i]) return false;
  }
  return true;
}

// One number of a size name: optional sign, decimal digits, fraction and exponent. Anything
// else, or a value out of range, is no number.
bool readNumber(std::string_view piece, double& out) {
  if (piece.empty()) return false;
  std::string_view body = piece;
  bool neg = false;
  if (body.front() == '+' || body.front() == '-') {
    neg = body.front() == '-';
    body.remove_prefix(1);
  }
  if (body.empty() || body.front() == '+' || body.front() == '-') return false;
  double v = 0;
  auto r = std::from_chars(body.data(), body.data() + body.size(), v, std::chars_format::general);
  if (r.ec != std::errc() || r.ptr != body.data() + body.size()) return false;
  out = neg ? -v : v;
  return true;
}

}  // namespace

Spec NewSpec(double pageWidth, double pageHeight, int64_t spreads) {
  double m = std::min(pageWidth, pageHeight);
  Spec s;
  s.pageWidth = pageWidth;
  s.pageHeight = pageHeight;
  s.spreads = spreads;
  s.margin = roundToHundredth(0.045 * m);
  s.gap = roundToHundredth(0.014 * m);
  s.gutter = 0.75;
  s.bleed = 0.125;
  s.safeZone = 0.5;
  s.maxCrop = 0;
  s.tidy = 0.05;
  s.layflat = true;
  s.fill = false;
  return s;
}

core::Result<std::pair<double, double>> parseTwoNumbers(std::string_view text) {
  std::string t;
  t.reserve(text.size());
  static constexpr std::string_view times = "\xC3\x97";  // ×
  for (size_t i = 0; i < text.size();) {
    if (text.substr(i, times.size()) == times) {
      t.push_back('x');
      i += times.size();
      continue;
    }
    char c = text[i++];
    if (c == 'X') {
      t.push_back('x');
    } else if (c != ' ') {
      t.push_back(c);
    }
  }
  size_t cut = t.find('x');
  if (cut == std::string::npos || t.find('x', cut + 1) != std::string::npos) {
    return core::fail(core::errorf("album size {}: write it like 12x12", core::quote(text)));
  }
  double a = 0;
  double b = 0;
  bool ok = readNumber(std::string_view(t).substr(0, cut), a) && readNumber(std::string_view(t).substr(cut + 1), b);
  // Not-a-number and infinite sizes are refused with the rest: no page can be that big, and
  // every spacing worked out from them would be garbage.
  if (!ok || !(a > 0) || !(b > 0) || !std::isfinite(a) || !std::isfinite(b)) {
    return core::fail(core::errorf("album size {}: both numbers must be positive", core::quote(text)));
  }
  return std::pair{a, b};
}

core::Result<Spec> SpecFromSizeName(std::string_view name, int64_t spreads) {
  std::string_view trimmed = trimSpace(name);
  bool page = isPageName(trimmed);
  std::string_view text = page ? trimSpace(trimmed.substr(4)) : name;
  auto nums = parseTwoNumbers(text);
  if (!nums) return core::fail(nums.error());
  if (spreads < 1) return core::fail(core::errorf("an album needs at least one spread, got {}", spreads));
  auto [a, b] = *nums;
  // Without "page" a name whose second number is at least twice the first names the open spread
  // (height × spread width), as labs write panoramic books.
  if (!page && b >= 2 * a) return NewSpec(b / 2, a, spreads);
  return NewSpec(a, b, spreads);
}

std::string shortNumber(double x) {
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x > 0 ? "+Inf" : "-Inf";
  // Fixed notation of a double needs at most 309 integer digits plus sign and fraction.
  char buf[512];
  auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed);
  return std::string(buf, r.ptr);
}

std::string Spec::SizeName() const { return shortNumber(pageWidth) + "\xC3\x97" + shortNumber(pageHeight); }

std::pair<double, double> Spec::RightPage() const {
  if (right) return {right->margin, right->gap};
  return {margin, gap};
}

bool Spec::RightFill() const { return right ? right->fill : fill; }

bool Spec::Even() const { return frames == "even"; }

double Spec::SpreadWidth() const { return 2 * pageWidth; }

}  // namespace album

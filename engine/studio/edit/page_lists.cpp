/*
 * Turns typed page lists into positions in the album's list of spreads. parsePages splits the text
 * at commas, pageRange reads each trimmed piece as the cover, a number or a range, and parseWhole
 * reads the numbers. They stay as typed until parsePages shifts them by its offset and checks them
 * against the spread count, and one bad piece or absent spread fails the whole list.
 */
#include "studio/edit/page_lists.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <fmt/format.h>

#include "core/format.h"

namespace studio {

namespace {

std::string_view trimmed(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// Setting bit 0x20 turns an ASCII capital into its small letter, so "Cover" and "COVER" match as
// well.
bool isCover(std::string_view s) {
  return s.size() == 5 && std::equal(s.begin(), s.end(), "cover", [](char a, char b) { return (a | 0x20) == b; });
}

core::Error badPiece(std::string_view piece) {
  return core::errorf("write pages like 1-5, 8 (not {})", core::quote(piece));
}

}  // namespace

core::Result<std::pair<int64_t, int64_t>> pageRange(std::string_view piece) {
  // Answered without asking whether the album has a cover; in an album without one, parsePages
  // turns the 0 into position -1 and refuses it.
  if (isCover(piece)) return std::pair<int64_t, int64_t>{0, 0};
  // The first dash splits the piece, so "-3" has an empty first half and is refused, and "2--4"
  // fails because -4 is below 2.
  size_t dash = piece.find('-');
  std::string_view first = trimmed(piece.substr(0, dash));
  auto from = parseWhole(first);
  if (!from) return core::fail(badPiece(piece));
  if (dash == std::string_view::npos) return std::pair{*from, *from};
  auto to = parseWhole(trimmed(piece.substr(dash + 1)));
  if (!to || *to < *from) return core::fail(badPiece(piece));
  return std::pair{*from, *to};
}

core::Result<std::vector<int>> parsePages(std::string_view text, const album::Album& a) {
  std::vector<int> positions;
  text = trimmed(text);
  if (text.empty()) return positions;
  // Without a cover "1-3" means positions 0, 1 and 2; with one it means 1, 2 and 3.
  const int64_t offset = !a.spreads.empty() && a.spreads[0].kind == "cover" ? 0 : 1;
  const int64_t count = static_cast<int64_t>(a.spreads.size());
  size_t start = 0;
  while (true) {
    size_t comma = text.find(',', start);
    std::string_view piece = trimmed(text.substr(start, comma == std::string_view::npos ? text.npos : comma - start));
    auto range = pageRange(piece);
    if (!range) return core::fail(range.error());
    // The first absent spread ends the loop, so a range running far past the end costs no more
    // steps than there are spreads.
    for (int64_t k = range->first; k <= range->second; ++k) {
      int64_t pos = k - offset;
      if (pos < 0 || pos >= count) return core::fail(core::errorf("there's no spread {} in this album", k));
      if (std::find(positions.begin(), positions.end(), pos) == positions.end()) positions.push_back(static_cast<int>(pos));
    }
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return positions;
}

std::optional<int64_t> parseWhole(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  // Read the digits as a magnitude so that the lowest number, whose magnitude is one past the
  // highest, still reads.
  uint64_t mag = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), mag);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  constexpr uint64_t kMax = static_cast<uint64_t>(INT64_MAX);
  if (negative) {
    if (mag > kMax + 1) return std::nullopt;
    // The lowest number is returned by name because its magnitude does not fit in int64_t and so
    // could not be negated there.
    return mag == kMax + 1 ? INT64_MIN : -static_cast<int64_t>(mag);
  }
  if (mag > kMax) return std::nullopt;
  return static_cast<int64_t>(mag);
}

}  // namespace studio

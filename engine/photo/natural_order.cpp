#include "photo/natural_order.h"

#include <cstddef>
#include <cstdint>

namespace photo {

namespace {

bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Lower case of the character whose code is the byte (a Latin-1 reading).
unsigned lowerLatin1(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c + 32u;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32u;
  return c;
}

// Compares two runs of digits by their value: -1, 0 or 1. Worked out on the digits
// themselves, so runs of any length compare by value without overflowing.
int compareRuns(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  while (i < a.size() && a[i] == '0') ++i;
  while (j < b.size() && b[j] == '0') ++j;
  size_t la = a.size() - i, lb = b.size() - j;
  if (la != lb) return la < lb ? -1 : 1;
  for (; i < a.size(); ++i, ++j) {
    if (a[i] != b[j]) return a[i] < b[j] ? -1 : 1;
  }
  return 0;
}

}  // namespace

bool countsBefore(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    auto ca = static_cast<unsigned char>(a[i]);
    auto cb = static_cast<unsigned char>(b[j]);
    if (isDigit(ca) && isDigit(cb)) {
      size_t ei = i, ej = j;
      while (ei < a.size() && isDigit(static_cast<unsigned char>(a[ei]))) ++ei;
      while (ej < b.size() && isDigit(static_cast<unsigned char>(b[ej]))) ++ej;
      int c = compareRuns(a.substr(i, ei - i), b.substr(j, ej - j));
      if (c != 0) return c < 0;
      i = ei;
      j = ej;
      continue;
    }
    if (ca == cb) {
      ++i;
      ++j;
      continue;
    }
    return lowerLatin1(ca) < lowerLatin1(cb);
  }
  return a.size() - i < b.size() - j;
}

}  // namespace photo

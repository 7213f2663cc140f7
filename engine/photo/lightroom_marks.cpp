/*
 * Pulls a photographer's marks and the capture time out of XMP text by searching for property
 * names, without parsing the XML. A file's first bytes go through one scan that demands the XMP
 * namespace, then collects rating, label and keywords, each independent of the others. The capture
 * time is a separate entry that takes the packet text directly and checks no namespace. Text is
 * stepped through by whole UTF-8 characters, so length limits do not cut a valid character in two.
 * Times end in a conversion that depends on the process's time zone setting.
 */
#include "photo/lightroom_marks.h"

#include <algorithm>
#include <ctime>

#include "core/format.h"

namespace photo {

namespace {

constexpr size_t kMarksWindow = 256 * 1024;
// The XMP 1.0 namespace without its scheme.
constexpr std::string_view kXmpNamespace = "ns.adobe.com/xap/1.0/";

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The length of the UTF-8 character at s[i]; a byte that starts no valid character counts as
// one character of its own.
size_t charLen(std::string_view s, size_t i) {
  // Unsigned, because a plain char may be negative and would then pass the test for ASCII. The
  // shifts read the lead byte's pattern: 0xC3 >> 5 is 6, so two bytes.
  auto c = static_cast<unsigned char>(s[i]);
  size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
  if (n == 1 || n > s.size() - i) return 1;
  return core::valid_utf8(s.substr(i, n)) ? n : 1;
}

// Where the value of a property starts: right after the name and either `="` or `>`.
// npos when the name at `at` is followed by neither.
size_t valueStart(std::string_view s, size_t at, std::string_view name) {
  // Single quotes, or a space before the equals sign, match neither form.
  size_t p = at + name.size();
  if (p + 2 <= s.size() && s[p] == '=' && s[p + 1] == '"') return p + 2;
  if (p < s.size() && s[p] == '>') return p + 1;
  return std::string_view::npos;
}

// The first value of a property whose bytes all satisfy `ok`, at least one of them and at
// most `maxChars` characters; the value stops at the first byte that does not. Empty when no
// occurrence has one.
template <class Ok>
std::string_view firstValue(std::string_view s, std::string_view name, size_t maxChars, Ok ok) {
  for (size_t at = s.find(name); at != std::string_view::npos; at = s.find(name, at + 1)) {
    size_t v = valueStart(s, at, name);
    if (v == std::string_view::npos) continue;
    size_t e = v, chars = 0;
    // The test sees only the first byte of a character and charLen steps over the rest, so a limit
    // of 20 characters can span more than 20 bytes.
    while (e < s.size() && chars < maxChars && ok(s[e])) {
      e += charLen(s, e);
      ++chars;
    }
    if (e > v) return s.substr(v, e - v);
  }
  return {};
}

// Includes the characters of fractions and zone offsets, so a value may run on past the seconds;
// the caller cuts it.
bool timeChar(char c) { return isDigit(c) || c == 'T' || c == ':' || c == '.' || c == '+' || c == 'Z' || c == '-'; }

// Fixed-width decimal field.
bool digits(std::string_view s, size_t at, size_t n, int& out) {
  // On failure the output is left untouched.
  if (at + n > s.size()) return false;
  int v = 0;
  for (size_t i = 0; i < n; ++i) {
    if (!isDigit(s[at + i])) return false;
    v = v * 10 + (s[at + i] - '0');
  }
  out = v;
  return true;
}

// "2006-01-02T15:04:05" (withSeconds) or "2006-01-02T15:04", nothing more or less.
bool parseXmpTime(std::string_view s, bool withSeconds, core::Time& out) {
  // The exact length is checked first, which keeps the fixed positions below within the text.
  if (s.size() != (withSeconds ? 19u : 16u)) return false;
  int y, mo, d, h, mi, sec = 0;
  if (!digits(s, 0, 4, y) || s[4] != '-' || !digits(s, 5, 2, mo) || s[7] != '-' || !digits(s, 8, 2, d) ||
      s[10] != 'T' || !digits(s, 11, 2, h) || s[13] != ':' || !digits(s, 14, 2, mi)) {
    return false;
  }
  if (withSeconds && (s[16] != ':' || !digits(s, 17, 2, sec))) return false;
  return localTime(y, mo, d, h, mi, sec, out);
}

bool isSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The result is a view into the caller's text and lives no longer than that text.
std::string_view trimSpace(std::string_view s) {
  while (!s.empty() && isSpace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && isSpace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  // A no-break space (from &nbsp;) is white space too.
  while (s.starts_with("\xC2\xA0")) s.remove_prefix(2);
  while (s.ends_with("\xC2\xA0")) s.remove_suffix(2);
  return s;
}

void appendUTF8(std::string& out, uint32_t cp) {
  // Zero, surrogates and values past the Unicode range become the replacement character, so the
  // output stays valid UTF-8.
  if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    // For example 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

bool localTime(int year, int month, int day, int hour, int min, int sec, core::Time& out) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month must be checked before it indexes the table of days.
  if (month < 1 || month > 12 || day < 1 || hour > 23 || min > 59 || sec > 59 || hour < 0 || min < 0 || sec < 0) {
    return false;
  }
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  int dim = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
  if (day > dim) return false;
  // The zone's offset at that wall-clock time: first guess with the offset at the wall time
  // read as UTC, then correct once with the offset at the moment that gives.
  int64_t wall = core::days_from_civil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 +
                 hour * 3600 + min * 60 + sec;
  auto offsetAt = [](int64_t unix) -> int32_t {
    std::time_t t = static_cast<std::time_t>(unix);
    std::tm tm{};
    if (localtime_r(&t, &tm) == nullptr) return 0;
    return static_cast<int32_t>(tm.tm_gmtoff);
  };
  // With a zone of UTC-5 and summer time from 2:00 on 10 March 2024, the wall time 03:30 read as
  // UTC is still the evening before, so the guess is -5 hours. That gives 08:30 UTC, after the
  // change, where the offset is -4 hours, and this one is used.
  int32_t off = offsetAt(wall);
  int32_t off2 = offsetAt(wall - off);
  if (off2 != off) off = off2;
  out = core::Time::from_civil(year, month, day, hour, min, sec, 0, off);
  return true;
}

foundTime xmpCaptureTime(std::string_view xmp) {
  // The order is the priority. Within one property just the first non-empty value is tried; if it
  // fails, the next property gets its turn.
  for (std::string_view name : {"exif:DateTimeOriginal", "photoshop:DateCreated", "xmp:CreateDate"}) {
    std::string_view v = firstValue(xmp, name, SIZE_MAX, timeChar);
    if (v.empty()) continue;
    core::Time t;
    // "2021-06-01T10:20+01:00" is long enough for the form with seconds but has a plus sign where
    // the colon belongs, so it fails here and is read by its first 16 characters.
    bool ok = v.size() >= 19 && parseXmpTime(v.substr(0, 19), true, t);
    if (!ok && v.size() >= 16) ok = parseXmpTime(v.substr(0, 16), false, t);
    if (ok && t.civil().year > 1900) return {t, true};
  }
  return {};
}

std::vector<std::string> xmpKeywords(std::string_view xmp) {
  constexpr std::string_view open = "<dc:subject>", close = "</dc:subject>";
  constexpr std::string_view li = "<rdf:li>", liEnd = "</rdf:li>";
  std::vector<std::string> out;
  size_t b = xmp.find(open);
  if (b == std::string_view::npos) return out;
  // A list without its closing tag, as when the window cuts it off, gives no keywords.
  size_t e = xmp.find(close, b + open.size());
  if (e == std::string_view::npos) return out;
  std::string_view block = xmp.substr(b + open.size(), e - b - open.size());
  for (size_t at = block.find(li); at != std::string_view::npos; at = block.find(li, at + 1)) {
    size_t v = at + li.size(), end = v, chars = 0;
    // Counting may reach 81, one past the limit, so that an overlong keyword is told from one of
    // exactly 80 and is dropped whole. Characters are counted before unescaping: "&amp;" counts as
    // five.
    while (end < block.size() && block[end] != '<' && chars <= 80) {
      end += charLen(block, end);
      ++chars;
    }
    if (chars < 1 || chars > 80 || block.substr(end, liEnd.size()) != liEnd) continue;
    // The string must be built in this same statement, since the trimmed view points into the
    // temporary that unescapeHTML returns.
    std::string word(trimSpace(unescapeHTML(block.substr(v, end - v))));
    // A keyword that is not UTF-8 is damaged, not a keyword.
    if (!word.empty() && core::valid_utf8(word)) out.push_back(std::move(word));
    // The loop searches from at + 1, which is then the byte right after the closing tag.
    at = end + liEnd.size() - 1;
  }
  return out;
}

lightroomMarks lightroomMarksIn(std::string_view bytes) {
  lightroomMarks m;
  if (bytes.size() > kMarksWindow) bytes = bytes.substr(0, kMarksWindow);
  if (bytes.find(kXmpNamespace) == std::string_view::npos) return m;

  constexpr std::string_view rating = "xmp:Rating";
  for (size_t at = bytes.find(rating); at != std::string_view::npos; at = bytes.find(rating, at + 1)) {
    size_t v = valueStart(bytes, at, rating);
    if (v == std::string_view::npos) continue;
    int value = 0;
    // A single digit is read, so "10" gives 1. A value that starts with neither a digit nor a
    // minus and a digit passes the search on to the next occurrence.
    if (v < bytes.size() && isDigit(bytes[v])) {
      value = bytes[v] - '0';
    } else if (v + 1 < bytes.size() && bytes[v] == '-' && isDigit(bytes[v + 1])) {
      value = -(bytes[v + 1] - '0');
    } else {
      continue;
    }
    // Clamping turns a negative rating into 0, so the rejection has to be taken from the unclamped
    // value.
    m.Rating = std::clamp(value, 0, 5);
    m.Rejected = value < 0;
    break;
  }

  std::string_view label = firstValue(bytes, "xmp:Label", 20, [](char c) { return c != '"' && c != '<'; });
  // The label keeps its character references as written; bytes that are not UTF-8 leave it empty.
  if (core::valid_utf8(label)) m.Label = std::string(label);

  m.Keywords = xmpKeywords(bytes);
  return m;
}

lightroomMarks readLightroomMarks(std::istream& file) {
  std::string buf(kMarksWindow, '\0');
  file.read(buf.data(), static_cast<std::streamsize>(buf.size()));
  // A file shorter than the window fills part of the buffer; without the cut, the zero bytes after
  // it would be scanned too.
  buf.resize(static_cast<size_t>(std::max<std::streamsize>(0, file.gcount())));
  return lightroomMarksIn(buf);
}

std::string unescapeHTML(std::string_view s) {
  static constexpr std::pair<std::string_view, uint32_t> named[] = {
      {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}, {"nbsp", 0xA0}};
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    if (s[i] != '&') {
      out += s[i++];
      continue;
    }
    size_t semi = s.find(';', i + 1);
    // A reference has at most 11 characters between the ampersand and the semicolon; beyond that
    // the ampersand is ordinary text.
    if (semi == std::string_view::npos || semi - i > 12) {
      out += s[i++];
      continue;
    }
    std::string_view ref = s.substr(i + 1, semi - i - 1);
    bool done = false;
    if (ref.size() >= 2 && ref[0] == '#') {
      bool hex = ref[1] == 'x' || ref[1] == 'X';
      std::string_view num = ref.substr(hex ? 2 : 1);
      uint32_t cp = 0;
      bool ok = !num.empty();
      for (char c : num) {
        int d = isDigit(c) ? c - '0' : (hex && c >= 'a' && c <= 'f') ? c - 'a' + 10 : (hex && c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
        if (d < 0) {
          ok = false;
          break;
        }
        // Capping just past the Unicode range keeps long numbers from wrapping round to a valid
        // character; appendUTF8 then writes the replacement character.
        cp = std::min<uint32_t>(cp * (hex ? 16 : 10) + static_cast<uint32_t>(d), 0x110000);
      }
      if (ok) {
        appendUTF8(out, cp);
        done = true;
      }
    } else {
      for (const auto& [name, cp] : named) {
        if (ref == name) {
          appendUTF8(out, cp);
          done = true;
          break;
        }
      }
    }
    if (done) {
      // Output is not scanned again, so "&amp;lt;" becomes "&lt;" and not "<".
      i = semi + 1;
    } else {
      // Just the ampersand is copied, so a reference starting inside the failed one is still
      // found: "&&amp;" gives "&&".
      out += s[i++];
    }
  }
  return out;
}

}  // namespace photo

#pragma once
// The photographer's marks in a file's XMP packet (star rating, colour label, rejection,
// keywords) and the XMP capture time. XMP packets can be hundreds of kilobytes, so the
// properties are found by plain scanning, never by a backtracking pattern engine.
#include <cstdint>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "core/timeval.h"

namespace photo {

struct lightroomMarks {
  int64_t Rating = 0;  // 0..5
  std::string Label;
  bool Rejected = false;  // the rating was negative
  std::vector<std::string> Keywords;
  bool operator==(const lightroomMarks&) const = default;
};

// Marks from the first 256 KiB of the file; empty marks when there is no XMP there.
lightroomMarks readLightroomMarks(std::istream& file);
// The same over bytes already read (only the first 256 KiB are looked at).
lightroomMarks lightroomMarksIn(std::string_view bytes);

// Keywords of the first subject list, in file order, with character references unescaped.
std::vector<std::string> xmpKeywords(std::string_view xmp);

// The capture time of an XMP packet, read in the computer's local zone (fractions and zone
// suffixes are ignored); found is false when no property gives a time after 1900.
struct foundTime {
  core::Time At;
  bool Found = false;
};
foundTime xmpCaptureTime(std::string_view xmp);

// HTML character references (&amp; &#38; &#x26; and the other common names) replaced by the
// characters they stand for; anything else is kept as it stands.
std::string unescapeHTML(std::string_view s);

// A moment given as civil fields in the computer's local zone; false when a field is out of
// range.
bool localTime(int year, int month, int day, int hour, int min, int sec, core::Time& out);

}  // namespace photo

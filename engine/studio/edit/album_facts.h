#pragma once
// Facts about an album that exports record and draw: its fingerprint, the labels of its spreads,
// the photo files on chosen spreads, and the message that stops an export while placed photos
// are missing.
#include <string>
#include <vector>

#include "album/album.h"

namespace studio {

// The first 16 hexadecimal digits of the SHA-256 digest of the JSON of the album's spreads,
// spec and style.
std::string albumFingerprint(const album::Album& a);

// The distinct photo file paths on the given spreads (all when the list is empty), in spread and
// box order.
std::vector<std::string> photosOn(const std::vector<int>& spreads, const album::Album& a);

// "Cover", "Opening page", "Closing page", else "Spread %d" counting ordinary spreads only.
std::vector<std::string> spreadLabels(const album::Album& a);

// The message that stops an export of the given spreads (all when empty) while placed photos
// are missing; "" when nothing is.
std::string missingProblem(const std::vector<int>& spreads, const album::Album& a);

// "a.jpg", "a.jpg and b.jpg", "a.jpg, b.jpg and c.jpg", "a.jpg, b.jpg, c.jpg, d.jpg and 3 more".
std::string namesInWords(const std::vector<std::string>& names);

// How far an album has come, as its library record shows it.
struct progressCounts {
  int spreads = 0;  // plain spreads: no cover, opening or closing page
  int photos = 0;   // different photos placed, a copy counting as the photo it repeats
};
progressCounts countProgress(const album::Album& a);

}  // namespace studio

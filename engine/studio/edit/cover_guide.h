#pragma once
// The lab's cover guide: a template picture the photographer lays over the cover while designing
// it, and the width of the book's spine. The album keeps the picture's path, and album files
// travel between computers, so the path is outside input: only a plain picture file is read.
#include <ctime>
#include <optional>
#include <string>

#include "album/album.h"

namespace studio {

// The spine width held to 0 to 4 inches; what is not a number counts as 0.
double guideSpine(double spine);

// The guide after a request: the spine held, the image cleared or replaced by a chosen one
// (empty: the picker was cancelled, the image stays).
album::CoverGuide changedGuide(const album::CoverGuide& now, double spine, bool clear, const std::string& chosen);

struct guidePicture {
  std::string bytes;
  std::string type;  // "image/jpeg" or "image/png", from the bytes
  std::time_t modified = 0;
};

// The guide picture: a regular file reached without a symbolic link, named ".jpg", ".jpeg" or
// ".png" in any letter case, whose first bytes are those of a JPEG or PNG. Anything else (a link,
// a FIFO, a device, a folder, another kind of file) is none, and is not opened.
std::optional<guidePicture> readGuidePicture(const std::string& path);

}  // namespace studio

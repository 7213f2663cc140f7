#pragma once
// Spread JPEG files: the print resolution in a JFIF header of the program's own and, unless the
// export keeps colours as they are, the sRGB profile, in front of the picture data from libvips
// or from the program's own 4:4:4 encoder. Labs read the same header from every file.
#include <string>
#include <string_view>

#include "core/error.h"
#include "jpeg444/jpeg444.h"
#include "picture/picture.h"

namespace printfile {

// The header for a file: the 18-byte JFIF APP0 with the density (clamped to 1..65535), then the
// sRGB profile in "ICC_PROFILE" APP2 chunks when wanted.
std::string spreadHeader(int dpi, bool withProfile);
// The same with any profile's bytes, cut into chunks of at most 65519 bytes.
std::string headerWith(int dpi, std::string_view profile);

// Writes the area of the canvas as a JPEG file: through a temporary file beside it that is
// renamed over the target only when the whole file was written, so a lab's file name never holds
// a cut file. The folder must be there. Errors: "creating <path>: …", or the encoder's.
core::Status saveJPEG(const picture::RGBA& canvas, picture::Rect area, const std::string& path, int quality, int dpi,
                      bool withProfile);

// libvips's JPEG bytes with their own APP0 (when whole) replaced by the header.
core::Status withHeader(jpeg444::Writer& to, std::string_view jpeg, std::string_view header);

// Puts the header right after the encoder's first two bytes (the start marker).
class withResolution : public jpeg444::Writer {
 public:
  withResolution(jpeg444::Writer& to, std::string header) : to_(to), header_(std::move(header)) {}
  core::Status Write(std::string_view bytes) override;

 private:
  jpeg444::Writer& to_;
  std::string header_;
  bool headerDone_ = false;
  int passed_ = 0;
};

}  // namespace printfile

#pragma once
// The camera's settings for a photo, from its decoded EXIF tags, and the kind of device a
// maker name stands for.
#include <cstdint>
#include <string>
#include <string_view>

namespace Exiv2 {
class ExifData;
}

namespace photo {

// Field names are the EXIF reader's keys ("Exif.Image.Model", "Exif.Photo.FNumber").

// The tag's text with trailing zero bytes removed and white space trimmed; empty when the tag
// is absent, not text, or not UTF-8 (a damaged text is no fact).
std::string exifText(const Exiv2::ExifData& exif, std::string_view field);
// The tag's first integer; 0 when absent or not an integer.
int64_t exifNumber(const Exiv2::ExifData& exif, std::string_view field);
// Numerator / denominator of the tag's first rational; 0 when absent, not rational, or the
// denominator is 0.
double exifRatio(const Exiv2::ExifData& exif, std::string_view field);

// Focal length in millimetres, the 35 mm equivalent when the file gives one.
double focalLength(const Exiv2::ExifData& exif);

struct cameraSettings {
  std::string Maker;
  std::string Lens;
  int64_t ISO = 0;
  bool Flash = false;
  double Focal = 0;
  double Aperture = 0;
};
cameraSettings readCameraSettings(const Exiv2::ExifData& exif);

// "drone", "phone" or empty, from the maker name.
std::string deviceKind(std::string_view maker);

}  // namespace photo

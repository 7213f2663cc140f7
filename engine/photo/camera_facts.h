#pragma once
// What a photo file says about itself through EXIF: its turn, capture time, camera, settings
// and embedded preview. Reading never fails: missing or damaged metadata leaves fields empty.
#include <cstdint>
#include <istream>
#include <string>
#include <string_view>

#include "core/timeval.h"
#include "photo/camera_settings.h"
#include "photo/lightroom_marks.h"

namespace Exiv2 {
class ExifData;
}

namespace photo {

// The camera's settings (maker, lens, focal length, aperture, ISO, flash) and what else the file
// says about itself.
struct cameraFacts : cameraSettings {
  int64_t Turn = 0;  // 0, 90, 180 or 270
  core::Time TakenAt;
  bool HasTime = false;
  std::string Preview;  // the EXIF preview JPEG, empty when absent
  std::string Camera;   // camera key

  bool sideways() const { return Turn == 90 || Turn == 270; }
};

// Reads the facts of a whole photo file from its start.
cameraFacts readCameraFacts(std::istream& file);

// The EXIF data (TIFF header first; empty when none) and the XMP packet (signature included;
// empty when none) of a file. Only a JPEG's segments before the image data are walked.
struct metadata {
  std::string Exif;
  std::string Xmp;
};
metadata metadataBlocks(std::istream& file);

// The EXIF capture time in the computer's local zone: "DateTimeOriginal", else
// "DateTimeDigitized", when it reads as a time after 1900.
foundTime exifCaptureTime(const Exiv2::ExifData& exif);
// Model (else make), plus " #" and the body serial number when there is one.
std::string cameraName(const Exiv2::ExifData& exif);
// Degrees clockwise that make the stored pixels upright; mirrored orientations count as their
// turned partners.
int64_t uprightTurn(const Exiv2::ExifData& exif);

// Decodes EXIF data (TIFF header first) into `out`. False when the data cannot be read as a
// whole: no TIFF header, an unreadable main directory or an unreadable EXIF sub-directory.
// A damaged GPS or interoperability directory does not count: they hold nothing that is read
// here, so losing them must not lose the turn, time and camera.
bool decodeExif(std::string_view tiff, Exiv2::ExifData& out);

}  // namespace photo

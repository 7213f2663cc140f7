// Photo files come from anywhere: whatever their metadata holds, reading it must end quickly,
// allocate little and give only well-formed facts.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "core/format.h"
#include "photo/camera_facts.h"
#include "photo/lightroom_marks.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

void checkFacts(const photo::cameraFacts& f, size_t inputSize) {
  check(f.Turn == 0 || f.Turn == 90 || f.Turn == 180 || f.Turn == 270);
  check(f.Preview.size() <= inputSize);
  check(core::valid_utf8(f.Camera) && core::valid_utf8(f.Maker) && core::valid_utf8(f.Lens));
  check(!f.HasTime || f.TakenAt.civil().year > 1900);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);

  // The input as a whole file.
  std::istringstream file(bytes);
  checkFacts(photo::readCameraFacts(file), size);

  // The input as the EXIF data of a JPEG, so that mutations reach the TIFF reader directly.
  if (size <= 65000) {
    size_t n = size + 8;
    std::string jpeg = std::string("\xFF\xD8\xFF\xE1", 4) + static_cast<char>(n >> 8) + static_cast<char>(n & 0xFF) +
                       std::string("Exif\0\0", 6) + bytes + std::string("\xFF\xD9", 2);
    std::istringstream in(jpeg);
    checkFacts(photo::readCameraFacts(in), jpeg.size());
  }

  photo::lightroomMarks m = photo::lightroomMarksIn(bytes);
  check(m.Rating >= 0 && m.Rating <= 5);
  check(m.Label.size() <= 80 && core::valid_utf8(m.Label));
  for (const auto& k : m.Keywords) check(!k.empty() && core::valid_utf8(k));
  photo::xmpCaptureTime(bytes);
  return 0;
}

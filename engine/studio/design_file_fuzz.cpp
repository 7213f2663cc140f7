// Design files come from other computers and from the online design service: any bytes read as a
// design or an error, a design that reads writes and reads back the same, and the album it makes
// over a few photos comes through the outside design's check.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "studio/design_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto f = studio::readDesignFile(text);
  if (!f) return 0;
  const std::string once = studio::designFileText(*f);
  auto again = studio::readDesignFile(once);
  if (!again) std::abort();
  if (studio::designFileText(*again) != once) std::abort();
  std::vector<photo::Photo> photos(3);
  for (size_t i = 0; i < photos.size(); ++i) {
    photos[i].ID = static_cast<int64_t>(i);
    photos[i].Path = "/shoot/IMG_000" + std::to_string(i) + ".JPG";
    photos[i].Width = 3000;
    photos[i].Height = 2000;
    photos[i].Aspect = 1.5;
  }
  auto a = studio::albumFrom(photos, *f);
  if (a) (void)studio::checkOutsideDesign(*a);
  return 0;
}

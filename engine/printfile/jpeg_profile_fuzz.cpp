// Arbitrary bytes as the start of a JPEG file: the profile search finds chunks or nothing, and
// never reads past the bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "printfile/colour.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  printfile::MemorySource src(std::string_view(reinterpret_cast<const char*>(data), size));
  if (auto bytes = printfile::jpegProfile(src)) (void)printfile::parseProfile(*bytes);
  return 0;
}

// Album files come from disk and from the online space: reading any bytes must end in an album
// or an error, and an album that reads must write and read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "album/json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto a = album::ReadAlbum(text);
  if (!a) return 0;
  std::string once = album::WriteAlbum(*a, 2);
  auto b = album::ReadAlbum(once);
  if (!b) std::abort();
  if (album::WriteAlbum(*b, 2) != once) std::abort();
  return 0;
}

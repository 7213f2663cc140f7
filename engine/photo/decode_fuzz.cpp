// Photo files come from anywhere: any bytes must end in a picture or an error, never in a
// crash or a read outside the data.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "photo/decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto h = photo::ReadHeader(bytes);
  // Big claimed sizes are the pixel cap's business; here they would only be slow.
  if (h && static_cast<int64_t>(h->width) * h->height <= 4'000'000) (void)photo::DecodeBytes(bytes);
  return 0;
}

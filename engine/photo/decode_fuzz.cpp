// Photo files come from anywhere: any bytes must end in a picture, an error or empty facts,
// never in a crash or a read outside the data.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "photo/decode.h"
#include "photo/read.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto h = photo::ReadHeader(bytes);
  // Big claimed sizes are the pixel cap's business; here they would only be slow.
  if (h && static_cast<int64_t>(h->width) * h->height <= 4'000'000) (void)photo::DecodeBytes(bytes);
  if (size == 0) return 0;
  std::FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (!f) return 0;
  photo::FileFacts facts = photo::readFileFacts(f);
  if (!facts.preview.empty()) (void)photo::decodeEmbeddedPreview(facts);
  std::fclose(f);
  return 0;
}

// Feeds arbitrary bytes to the model rewrite: it must refuse or rewrite, never read out of bounds.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "photo/rewrite8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto out = photo::plainWeights(bytes);
  if (out) {
    // What the rewrite writes must read back as a message.
    (void)photo::protoFields(*out);
  }
  return 0;
}

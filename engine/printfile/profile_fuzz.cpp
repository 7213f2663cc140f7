// Arbitrary bytes as a colour profile: understood or refused, never read out of bounds, and a
// profile that is understood converts pixels to numbers in range.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "printfile/colour.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto p = printfile::parseProfile(std::string_view(reinterpret_cast<const char*>(data), size));
  if (p) {
    for (const auto& curve : p->curves)
      for (float v : curve)
        if (!(v >= 0 && v <= 1)) __builtin_trap();
    uint8_t px[16] = {0, 0, 0, 255, 255, 255, 255, 255, 12, 200, 99, 0, 255, 0, 0, 1};
    p->toStandard(px, sizeof px);
  }
  return 0;
}

// The chapter order the photographer taught is read at every build: any bytes in
// chapter-order.json read as a list of chapter kinds or as none.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "studio/studio.h"

namespace {

studio::Studio& service() {
  static studio::Studio* s = [] {
    auto* st = new studio::Studio;
    std::string t = (std::filesystem::temp_directory_path() / "chapter-order-fuzz-XXXXXX").string();
    if (::mkdtemp(t.data()) == nullptr) std::abort();
    st->data = t;
    return st;
  }();
  return *s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  studio::Studio& s = service();
  std::ofstream(std::filesystem::path(s.data) / "chapter-order.json", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  std::vector<std::string> kinds = s.learnedChapterOrder();
  s.keepChapterOrder(kinds);
  if (s.learnedChapterOrder() != kinds) std::abort();
  return 0;
}

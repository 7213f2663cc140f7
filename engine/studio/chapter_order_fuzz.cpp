// The chapter order the photographer taught is read at every build: any bytes in
// chapter-order.json read as a list of chapter kinds or as none.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "studio/chapter_order.h"

namespace {

// The file keeps a reference to the folder's name, so the name lives as long as the run.
const std::string& folder() {
  static const std::string f = [] {
    std::string t = (std::filesystem::temp_directory_path() / "chapter-order-fuzz-XXXXXX").string();
    if (::mkdtemp(t.data()) == nullptr) std::abort();
    return t;
  }();
  return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const studio::chapterOrderFile order(folder());
  std::ofstream(std::filesystem::path(folder()) / "chapter-order.json", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  std::vector<std::string> kinds = order.learnedChapterOrder();
  order.keepChapterOrder(kinds);
  if (order.learnedChapterOrder() != kinds) std::abort();
  return 0;
}

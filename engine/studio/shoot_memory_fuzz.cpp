// A shoot's memory in the data folder spares a full reading of the folder: any bytes there read as
// a memory or as none, never a failure.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "studio/shoot.h"
#include "studio/studio.h"

namespace {

studio::Studio& service() {
  static studio::Studio* s = [] {
    auto* st = new studio::Studio;
    std::string t = (std::filesystem::temp_directory_path() / "shoot-memory-fuzz-XXXXXX").string();
    if (::mkdtemp(t.data()) == nullptr) std::abort();
    st->data = t;
    return st;
  }();
  return *s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  studio::Studio& s = service();
  const std::string folder = "/shoot";
  const std::filesystem::path path = studio::shootMemoryPath(s, folder);
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                               static_cast<std::streamsize>(size));
  studio::shootMemory m = studio::readShootMemory(s, folder);
  if (!m.ok && !m.photos.empty()) std::abort();
  return 0;
}

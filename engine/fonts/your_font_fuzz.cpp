// The user's own font folders may hold any file under a font's name: reading one gives its family
// and style or nothing, and a scan of a folder holding it never fails.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fonts/fonts.h"

namespace {

namespace fs = std::filesystem;

const fs::path& folder() {
  static const fs::path dir = [] {
    std::string t = (fs::temp_directory_path() / "fonts-fuzz-XXXXXX").string();
    if (::mkdtemp(t.data()) == nullptr) std::abort();
    return fs::path(t);
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fs::path file = folder() / "Yours-Regular.ttf";
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  auto font = fonts::readYourFont(file.string());
  if (font && (font->style < -1 || font->style > 3)) std::abort();
  for (const auto& family : fonts::findYourFonts({folder().string()}, [](std::string_view) { return false; })) {
    if (family.name.empty()) std::abort();
  }
  return 0;
}

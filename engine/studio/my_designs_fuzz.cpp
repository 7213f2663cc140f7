// The saved layouts file is read at every look at the list: any bytes in my-designs.json read as
// a list of layouts or as a damaged file, and the layouts of a list are offered without failing.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "studio/my_designs.h"

namespace {

const std::string& folder() {
  static const std::string dir = [] {
    std::string t = (std::filesystem::temp_directory_path() / "my-designs-fuzz-XXXXXX").string();
    if (::mkdtemp(t.data()) == nullptr) std::abort();
    return t;
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = studio::designsPath(folder());
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                               static_cast<std::streamsize>(size));
  studio::designsRead got = studio::readDesignsFile(path);
  if (got.damaged && !got.list.empty()) std::abort();
  for (int64_t count : {0, 1, 3, 12}) (void)studio::designsFor(got.list, count);
  return 0;
}

/*
 * Returns the first store that opens, so a caller can tell a fallback only from the log or the
 * store's path.
 */
#include "studio/library_file.h"

#include <filesystem>

#include "core/log.h"

namespace studio {

std::shared_ptr<projects::Store> openLibrary(const std::string& data) {
  std::filesystem::path dir(data);
  auto main = projects::Open((dir / "projects.json").string());
  // A missing file opens too, so a new folder stops here.
  if (main) return *main;
  core::logf("album library: {}; keeping the library in projects-new.json", main.error());
  auto fallback = projects::Open((dir / "projects-new.json").string());
  if (fallback) return *fallback;
  core::logf("album library: {}; the library is kept in memory only until the program ends", fallback.error());
  return projects::Store::inMemory();
}

}  // namespace studio

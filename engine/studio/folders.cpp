#include "studio/folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "folders/folders.h"

namespace studio {
namespace {

namespace fs = std::filesystem;

constexpr const char* kName = "Tessavine";
constexpr const char* kFormerName = "Corvelland";

bool exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

bool makeFolders(const fs::path& dir) {
  if (dir.empty() || exists(dir.string())) return true;
  if (!makeFolders(dir.parent_path())) return false;
  return ::mkdir(dir.c_str(), 0755) == 0 || errno == EEXIST;
}

}  // namespace

std::string movedAcross(const std::string& oldPath, const std::string& newPath) {
  if (exists(newPath) || !exists(oldPath)) return newPath;
  fs::path np(newPath);
  if (makeFolders(np.parent_path()) && ::rename(oldPath.c_str(), newPath.c_str()) == 0) {
    // Only an empty parent goes; rmdir refuses one that still holds something.
    ::rmdir(fs::path(oldPath).parent_path().c_str());
    return newPath;
  }
  return exists(newPath) ? newPath : oldPath;
}

std::string appFolder(const std::function<std::optional<std::string>()>& userBase, std::string_view leaf) {
  fs::path root(userBase().value_or(folders::temporaryFolder()));
  return movedAcross((root / kFormerName / leaf).string(), (root / kName / leaf).string());
}

Folders DefaultFolders() {
  Folders f;
  f.cacheRoot = appFolder(folders::userCacheFolder, "thumbnails");
  f.data = appFolder(folders::userDataFolder, "data");
  return f;
}

}  // namespace studio

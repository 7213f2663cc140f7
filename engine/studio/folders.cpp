#include "studio/folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

namespace studio {
namespace {

namespace fs = std::filesystem;

constexpr const char* kName = "Tessavine";
constexpr const char* kFormerName = "Corvelland";

std::optional<std::string> env(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr || *v == '\0') return std::nullopt;
  return std::string(v);
}

// An XDG folder: the variable when it holds an absolute path (relative ones are to be ignored),
// else the usual place under the home folder.
std::optional<std::string> xdgFolder(const char* var, const char* underHome) {
  if (auto v = env(var); v && v->front() == '/') return v;
  auto home = env("HOME");
  if (!home || home->front() != '/') return std::nullopt;
  return (fs::path(*home) / underHome).string();
}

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

std::optional<std::string> userCacheFolder() { return xdgFolder("XDG_CACHE_HOME", ".cache"); }
std::optional<std::string> userDataFolder() { return xdgFolder("XDG_DATA_HOME", ".local/share"); }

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
  std::string base;
  if (auto b = userBase()) {
    base = *b;
  } else {
    base = env("TMPDIR").value_or("/tmp");
  }
  fs::path root(base);
  return movedAcross((root / kFormerName / leaf).string(), (root / kName / leaf).string());
}

Folders DefaultFolders() {
  Folders f;
  f.cacheRoot = appFolder(userCacheFolder, "thumbnails");
  f.data = appFolder(userDataFolder, "data");
  return f;
}

}  // namespace studio

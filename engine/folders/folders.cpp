/*
 * Looks each user folder up in its own variable first and under HOME second, reading the
 * environment anew on every call.
 */
#include "folders/folders.h"

#include <cstdlib>
#include <filesystem>

namespace folders {
namespace {

// Testing the first character also turns away an empty value, whose first character is the closing
// zero.
std::optional<std::string> absoluteVariable(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr || v[0] != '/') return std::nullopt;
  return std::string(v);
}

std::optional<std::string> xdgFolder(const char* var, const char* underHome) {
  if (auto v = absoluteVariable(var)) return v;
  auto home = absoluteVariable("HOME");
  if (!home) return std::nullopt;
  // Joining as paths adds a slash only where one is missing: "/h" and "/h/" both give "/h/.cache".
  return (std::filesystem::path(*home) / underHome).string();
}

}  // namespace

std::optional<std::string> userCacheFolder() { return xdgFolder("XDG_CACHE_HOME", ".cache"); }
std::optional<std::string> userDataFolder() { return xdgFolder("XDG_DATA_HOME", ".local/share"); }
std::optional<std::string> userConfigFolder() { return xdgFolder("XDG_CONFIG_HOME", ".config"); }
std::optional<std::string> userPicturesFolder() { return xdgFolder("XDG_PICTURES_DIR", "Pictures"); }

std::string temporaryFolder() { return absoluteVariable("TMPDIR").value_or("/tmp"); }

}  // namespace folders

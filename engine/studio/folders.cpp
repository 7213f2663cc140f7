/*
 * Works out where the cache and the data live, and clears leftover temporaries from a folder.
 * DefaultFolders takes both paths from appFolder, which builds the former and the present path and
 * lets movedAcross choose or rename. clearStaleTemporaries walks a folder and removes what
 * ownTemporary knows by name once it is old enough. File system errors are not reported: a failed
 * move gives the old path, and an entry that can't be read is left.
 */
#include "studio/folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>

#include "atomicfile/atomicfile.h"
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
  // A plain file in the folder's place passes here too; the rename into it then fails, and
  // movedAcross keeps the old path.
  if (dir.empty() || exists(dir.string())) return true;
  if (!makeFolders(dir.parent_path())) return false;
  // EEXIST counts as success because another process may make the folder after the check above.
  return ::mkdir(dir.c_str(), 0755) == 0 || errno == EEXIST;
}

bool digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The six letters and digits that mkstemp and mkdtemp put in place of "XXXXXX", after a "-" that
// follows a name.
bool endsInSixRandom(std::string_view s) {
  // Eight is one character of name, the dash and six more: "a-Q1w2E3" passes, "-Q1w2E3" does not.
  if (s.size() < 8 || s[s.size() - 7] != '-') return false;
  return std::all_of(s.end() - 6, s.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

}  // namespace

bool ownTemporary(const fs::path& path, bool isFolder) {
  const std::string name = path.filename().string();
  std::string_view n = name;
  if (isFolder) return path.parent_path().filename() == "preview" && n.starts_with("work-") && endsInSixRandom(n);
  if (atomicfile::IsTemporaryName(n)) return true;
  if (n.ends_with(".new")) {
    n.remove_suffix(4);
    // "projects.json.1234567" splits at its last dot into a name and "1234567". A dot at the very
    // start leaves no name, so ".5.new" is refused.
    size_t dot = n.rfind('.');
    return dot != std::string_view::npos && dot > 0 && digits(n.substr(dot + 1));
  }
  if (n.ends_with(".part")) {
    n.remove_suffix(5);
    if (endsInSixRandom(n)) return true;
    // The dot is sought backwards from the last dash: "IMG_0001-1600.jpg.4242-7" gives "4242" and
    // "7", and the earlier dash plays no part.
    size_t dash = n.rfind('-'), dot = n.rfind('.', dash == std::string_view::npos ? 0 : dash);
    return dash != std::string_view::npos && dot != std::string_view::npos && dot > 0 && dot < dash &&
           digits(n.substr(dot + 1, dash - dot - 1)) && digits(n.substr(dash + 1));
  }
  return false;
}

void clearStaleTemporaries(const std::string& folder, std::chrono::seconds stale, const std::atomic<bool>& stop) {
  const auto before = fs::file_time_type::clock::now() - stale;
  std::error_code ec;
  fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
  for (; !ec && it != fs::recursive_directory_iterator() && !stop; it.increment(ec)) {
    const fs::directory_entry& e = *it;
    std::error_code kind;
    const fs::file_status st = e.symlink_status(kind);
    const bool isFolder = fs::is_directory(st), isFile = fs::is_regular_file(st);
    if (kind || !(isFolder || isFile) || !ownTemporary(e.path(), isFolder)) continue;
    std::error_code when;
    // The time is read first, since that call sets `when`; a file whose time can't be read stays.
    if (e.last_write_time(when) > before || when) continue;
    // Without this the walk would try to enter the folder just removed, and the error would end it
    // early.
    if (isFolder) it.disable_recursion_pending();
    std::error_code gone;
    fs::remove_all(e.path(), gone);
  }
}

std::string movedAcross(const std::string& oldPath, const std::string& newPath) {
  if (exists(newPath) || !exists(oldPath)) return newPath;
  fs::path np(newPath);
  if (makeFolders(np.parent_path()) && ::rename(oldPath.c_str(), newPath.c_str()) == 0) {
    // Only an empty parent goes; rmdir refuses one that still holds something.
    ::rmdir(fs::path(oldPath).parent_path().c_str());
    return newPath;
  }
  // Another process may have made the move meanwhile, so the new path is looked at once more.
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

#pragma once
// Where the system keeps its data and its cache: under the user's XDG folders, in a folder of
// the product's name. Folders left under the product's former name are moved across once.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace studio {

struct Folders {
  std::string cacheRoot;  // <cache>/Tessavine/thumbnails
  std::string data;       // <data>/Tessavine/data
};

// Found once at start-up and handed to New.
Folders DefaultFolders();

// <base>/Tessavine/<leaf>, moving <base>/Corvelland/<leaf> across first when only that one
// exists. Without a user base folder the base is the temporary folder ($TMPDIR, or /tmp).
std::string appFolder(const std::function<std::optional<std::string>()>& userBase, std::string_view leaf);

// Moves the old folder to the new path when only the old one exists; gives the path to use.
// A move that fails leaves the system working in the old place.
std::string movedAcross(const std::string& oldPath, const std::string& newPath);

// Whether a name is one that this program's writes give their temporaries while they run: files
// of whole-file writes (atomicfile::IsTemporaryName), "<name>.<digits>.new" (layered print files,
// and whole files of earlier versions), "<name>.<digits>-<digits>.part"
// and "<name>-XXXXXX.part" (pictures), and the spread pictures' work folders
// "work-<name>-XXXXXX" in a folder named "preview".
bool ownTemporary(const std::filesystem::path& path, bool isFolder);

// Nothing writes to a temporary for this long and then goes on with it.
inline constexpr std::chrono::minutes kStaleTemporary{10};

// Removes the temporaries under the folder that nothing has changed for `stale`: what writes cut
// off by a crash or a kill left behind. Links are neither followed nor removed; it stops early
// once `stop` is set.
void clearStaleTemporaries(const std::string& folder, std::chrono::seconds stale, const std::atomic<bool>& stop);

}  // namespace studio

#pragma once
// Where the system keeps its data and its cache: under the user's XDG folders, in a folder of
// the product's name. Folders left under the product's former name are moved across once.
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

}  // namespace studio

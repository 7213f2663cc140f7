#pragma once
// A client's selection on this computer: the listed names tidied, each listed photo found among
// a folder's files, and the selection folder, a folder inside the photo folder that holds exactly
// the chosen photos as hard links to the files, so that no photo is copied and the folder can
// become a new album's photo folder. Plain lists and the file system only.
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"

namespace selection {

// One listed photo.
struct Entry {
  std::string Name;  // as listed; after Clean only its last path element
  std::string Set;   // carried along; nothing fills or reads it
  int64_t Size = 0;  // the listed size in bytes; 0 or less: not said
  bool operator==(const Entry&) const = default;
};

// One file of a folder.
struct File {
  std::string Name;
  int64_t Size = 0;
  std::string Path;
  bool operator==(const File&) const = default;
};

// A listed photo whose file was found.
struct Hit {
  Entry entry;
  File file;
  std::string Note;  // empty, or which other files fitted too
};

// A listed photo whose chosen file has another size.
struct Mismatch {
  std::string Name;
  int64_t Listed = 0;
  int64_t Have = 0;
  bool operator==(const Mismatch&) const = default;
};

struct Matched {
  std::vector<Hit> hits;
  std::vector<std::string> missing;     // found nowhere
  std::vector<std::string> unreadable;  // every file refused by the photo test
  std::vector<Mismatch> mismatches;
};

// The marker that makes a folder one of ours, which a later Build may refresh.
inline constexpr std::string_view kMarkerName = ".tessavine-selection";
inline constexpr std::string_view kMarkerText =
    "A folder of photos picked from a Galvoren selection, made by Tessavine. Its photos are links to your originals.\n";
inline constexpr std::string_view kFolderPrefix = "Tessavine selection - ";

// Name rules.
bool hasEnding(std::string_view name);
std::string stemOf(std::string_view name);
int rank(std::string_view name);
bool isPhotoEnding(std::string_view name);
std::string safeName(std::string_view text);

// The entries with tidied names, without empty names and without repeats (letter case ignored).
std::vector<Entry> Clean(const std::vector<Entry>& entries);

using PhotoTest = std::function<bool(std::string_view name)>;
Matched Match(const std::vector<Entry>& entries, const std::vector<File>& files, const PhotoTest& isPhoto);

// A chosen photo that could not be put in the selection folder (its copy failed, say): it is
// left out and the others go on.
struct LeftOut {
  std::string Name;  // the entry's name, as listed
  int64_t Size = 0;  // its file's size
  std::string Why;
};

struct Built {
  std::string folder;
  int linked = 0;
  int copied = 0;
  int needCopy = 0;
  int64_t needCopyBytes = 0;
  std::vector<LeftOut> leftOut;
};
core::Result<Built> Build(const std::string& photoFolder, std::string_view selectionName, const std::vector<Hit>& hits,
                          bool allowCopy);

// The folder's own entries that are not folders and whose details can be read (sub-folders are
// not entered); a folder that cannot be listed gives none.
std::vector<File> filesIn(const std::string& folder);

// Copies one regular file through a temporary file of its own beside the target (a short name,
// whatever the target's), renamed onto the target once whole (mode 0666 less the umask).
core::Status copyFile(const std::string& source, const std::string& target);

// What Build makes its hard links with (link(2) by default); answers 0 or an errno. Tests put in
// one that refuses, as a volume without hard links does; an empty function restores the default.
using Linker = std::function<int(const std::string& from, const std::string& to)>;
void setLinker(Linker link);

}  // namespace selection

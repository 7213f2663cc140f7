#pragma once
// The photo files of an open album through their life: adding more photos to the shoot, finding
// an album's photos after their folder moved, editing photos in an outside editor and reading
// them again, and exporting the placed photos in album order.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "album/album.h"
#include "core/error.h"
#include "core/json.h"
#include "photo/record.h"
#include "projects/projects.h"
#include "studio/edit/saved_album.h"
#include "studio/http.h"
#include "studio/router.h"

namespace studio {

class Studio;


// ---- adding photos ----
// The answer of POST /api/album/add-photos. `notPhoto` counts chosen files without a photo's
// name; `leftOut` names, in the shoot's words, the photo files that could not be read as photos.
struct addedPhotos {
  std::string shootKey;
  int64_t added = 0;
  int64_t already = 0;
  int64_t notPhoto = 0;
  std::vector<std::string> leftOut;
  core::json::Value json() const;
};

// The photo files among chosen files and folders (a folder's own files, not its sub-folders'),
// each cleaned path once in order of first appearance, and the count of chosen files that are
// not photos (hidden files not counted).
struct chosenFiles {
  std::vector<std::string> photos;
  int64_t notPhoto = 0;
};
chosenFiles photoFilesIn(const std::vector<std::string>& paths);

// Both paths name one folder on the file system (same device and inode).
bool sameFolder(const std::string& a, const std::string& b);

// Where a photo from outside goes in the album folder: its own name, else "name (2).jpg",
// "name (3).jpg" … the first free one, or a file already there with the source's size and
// modification time (`identical`).
struct place {
  std::string path;
  bool identical = false;
};
// Past this many names the search gives up.
inline constexpr int kMostNames = 10000;
core::Result<place> placeFor(const std::string& folder, const std::string& source);

// Copies the file through the atomic writer's unique temporary, giving the copy the source's
// times, and renames it into place; no temporary stays behind on a failure.
core::Status copyPhotoFile(const std::string& source, const std::string& destination);

// The chosen photo files brought into the album folder: the paths to read into the shoot, and how
// many were part of the shoot already (`inShoot` holds the shoot's file names).
struct broughtIn {
  std::vector<std::string> toRead;
  int64_t already = 0;
};
core::Result<broughtIn> copyIntoFolder(const std::string& folder, const std::vector<std::string>& files,
                                       const std::set<std::string>& inShoot);

// Adds the photo files to the open shoot: copied into the album folder, read, merged and the
// album renumbered. The error's text is the refusal to show.
core::Result<addedPhotos> addPhotos(Studio& s, const std::vector<std::string>& paths);

// POST /api/album/choose-photos and /api/album/add-photos.
void addPhotoAddRoutes(Studio& s, Router& routes);

// ---- missing and moved photos ----
bool isFolder(const std::string& path);
// The path can be looked at and is no folder.
bool isFile(const std::string& path);

// Where a library album's photos are.
struct photosWhere {
  bool there = false;
  bool empty = false;
  std::string folder;
  std::string drive;
  bool driveHere = false;
  std::string foundAt;
  int64_t online = 0;
  core::json::Value json() const;
};
photosWhere lookForPhotos(Studio& s, const projects::Project& p);
// How many of the album's photos the online space keeps.
int64_t photosOnline(Studio& s, const std::string& albumID);
// The photo file names the folder's shoot memory remembers; none when it cannot be read.
std::vector<std::string> photoNamesOf(const Studio& s, const std::string& folder);
// The folder has photo files and, when names are given, at least half of them (letter case aside).
bool holdsThePhotos(const std::string& folder, const std::vector<std::string>& names);
// Points the album at the folder: its thumbnails and shoot memory move along, and the record's
// folder becomes the new one.
void usePhotosFrom(Studio& s, const std::string& folder, const projects::Project& p);

// GET and POST /api/projects/{id}/photos-where, registered with the library routes.
void addPhotosWhereRoutes(Studio& s, Router& routes);

// ---- editing and reading again ----
// A copy of the shoot photo that {id} names; none when the request was answered here.
std::optional<photo::Photo> photoFromPath(Studio& s, Response& w, const Request& r);
// The program and arguments that open the photo in the chosen editor: an executable file run
// with the photo, or a .desktop entry's Exec line; none for anything else.
std::optional<std::vector<std::string>> editorCommand(const std::string& editor, const std::string& photoPath);
// Starts the editor on the photo without waiting; a failure to start is ignored.
void openInEditor(const std::string& editor, const std::string& photoPath);
// Reads the photo file again and, while the shoot is still the one it came from, stores it;
// gives whether it was stored.
core::Result<bool> rereadPhoto(Studio& s, const std::string& folder, const photo::Photo& was);

void handleEditPhoto(Studio& s, Response& w, const Request& r);
void handleRefreshPhoto(Studio& s, Response& w, const Request& r);
void handleRefreshChanged(Studio& s, Response& w, const Request& r);

// ---- photo names and export ----
inline constexpr const char* kPhotoExportFolder = "Tessavine album photos";
// The ids in the album's boxes, each once, in spread and box order.
std::vector<int64_t> placedPhotos(const album::Album& a);
// Copies the bytes of one file; the copy is put in place whole, with the time of copying.
core::Status copyFile(const std::string& source, const std::string& destination);

void handlePhotoNames(Studio& s, Response& w, const Request& r);
void handleExportPhotos(Studio& s, Response& w, const Request& r);

}  // namespace studio

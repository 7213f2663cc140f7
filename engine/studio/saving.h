#pragma once
// Keeping the open album on disk: the auto-save file in the data folder, the copy in the photo
// folder, and the task that writes the album a moment after it changed.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

#include "album/album.h"
#include "core/error.h"
#include "core/thread.h"

namespace studio {

// The album's copy in its photo folder, and the name an older version gave it.
inline constexpr const char* kFolderCopyName = "tessavine-album.json";
inline constexpr const char* kOldFolderCopyName = "corvelland-album.json";

// Writes the album as compact JSON through a temporary file beside the path, renamed over it, so
// the file is never seen half written. Makes a missing folder (0755); an existing one keeps its mode.
core::Status writeAlbum(const std::string& path, const album::Album& a);
// Writes the album into the photo folder as tessavine-album.json, indented by two spaces, the same
// way; gives the path written.
core::Result<std::string> saveAlbum(const std::string& folder, const album::Album& a);

// <data folder>/albums/<key>.json
std::string autosavePath(const std::string& data, const std::string& key);

// The first 8 bytes of a SHA-1 digest of the text as 16 hexadecimal digits.
std::string shortHash(std::string_view text);

// A task that calls `tick` once a second until it is destroyed.
class autosaveTicker {
 public:
  explicit autosaveTicker(std::function<void()> tick);
  ~autosaveTicker();
  autosaveTicker(const autosaveTicker&) = delete;
  autosaveTicker& operator=(const autosaveTicker&) = delete;

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool stop_ = false;
  core::Thread thread_;
};

}  // namespace studio

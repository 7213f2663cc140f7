#pragma once
// The shelf picture: the front of an album's cover as the library shows it, rendered small from
// the album as last saved, once for each look of its cover, and kept in the data folder's shelf/
// folder under the album's id and that look.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "album/album.h"
#include "projects/projects.h"

namespace studio {

// A key of everything that shows on the album's cover with that photo folder: 16 lower-case
// hexadecimal digits, empty when the first spread is not a cover.
std::string coverLookOf(const std::string& folder, const album::Album& a);

// The shelf pictures of the library's albums, kept in the data folder's shelf/ folder. The
// service owns one (`Studio::shelf`); it needs no album lock.
class shelfPictures {
 public:
  // The path of the album's shelf picture under the data folder, rendered first when its cover
  // looks different from the picture kept; none when the saved album cannot be read, has no
  // cover or cannot be rendered. Photos come from their 1600-pixel copies in the thumbnail cache
  // under `cacheRoot`, each decoded no larger than its boxes need. Renders of one album take
  // turns, so the picture one leaves is never removed by another finishing later.
  std::optional<std::string> shelfCover(const std::string& data, const std::string& cacheRoot,
                                        const projects::Project& record);

 private:
  // The cover look of a saved album file, remembered while the file keeps its size and time, so
  // a picture already made is answered without reading the album again.
  struct savedLook {
    int64_t size = 0, seconds = 0, nanoseconds = 0;
    std::string folder;
    std::string look;  // empty: no picture (unreadable, pages without a size, no cover)
  };
  std::mutex& rendersOf(const std::string& id);
  // The saved album's look, and the album itself when it had to be read for it.
  std::pair<std::string, std::optional<album::Album>> lookOfSaved(const std::string& path, const std::string& folder);

  std::mutex mu_;
  std::map<std::string, std::unique_ptr<std::mutex>> renders_;  // one per album id; guarded by mu_
  std::map<std::string, savedLook> looks_;                       // by saved album file; guarded by mu_
};

}  // namespace studio

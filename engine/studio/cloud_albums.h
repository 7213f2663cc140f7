#pragma once
// Albums kept online, seen from the service: the bring-down job in the scan slot, opening an album
// from its online copies, the photos an export needs brought down, and a downloaded shoot memory
// taken in. The online work itself is the syncer's (cloudsync).
#include <string>
#include <vector>

#include "core/error.h"
#include "projects/projects.h"
#include "studio/jobs.h"

namespace studio {

class Studio;

// Takes a downloaded shoot memory in as the folder's own, every photo pointing into the folder.
// A file without photos, or with a photo whose name is not a plain file name, is refused.
core::Status shootFromCloud(Studio& s, const std::string& folder, const std::string& downloaded);
// Starts bringing the album down in the scan slot (stage "cloud") and opening it after; false
// when the slot is busy.
bool startFromCloud(Studio& s, const projects::Project& p, const std::string& token, bool fetchDesign);
// Opens an album whose photos are online only from its shoot memory and small copies; true when
// it did. Photos found back in the folder clear the album's "photos online" mark instead.
bool openFromCopies(Studio& s, const projects::Project& p);
// Brings down the photos of an album kept online that an export needs and that are not here.
core::Status fetchOriginals(Studio& s, const std::vector<std::string>& paths, const Report& progress,
                            const projects::Project& p);

}  // namespace studio

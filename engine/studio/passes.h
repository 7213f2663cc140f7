#pragma once
// The passes that follow opening a shoot: the photo AI looking closer at every photo, the faces
// found later on kept gray copies, and the camera clocks aligned again once the photo AI has
// looked. Each copies its inputs under the album lock, works without it, and merges only while
// the shoot key is still the one it started on.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "album/album.h"
#include "core/error.h"
#include "photo/faces.h"
#include "photo/record.h"
#include "studio/http.h"
#include "studio/router.h"
#include "studio/edit/session.h"
#include "studio/shoot.h"
#include "studio/edit/undo.h"

namespace studio {

class Studio;

// ---- new numbers for the shoot (studio/clocks.cpp) ----
// A shoot key: the short hash of the folder path followed by the time now in nanoseconds.
std::string newShootKey(const std::string& folder);
// The shoot becomes the photos under a new key; the AI cache and the remembered layouts, which
// name photos by id, are dropped. The caller holds the album lock.
void takeNewNumbers(Studio& s, std::vector<photo::Photo> photos);
// Installs a renumbered shoot: an untouched automatic album is built again, any other album
// follows its photos to their new ids. The caller holds the album lock.
void useNewOrder(Studio& s, std::vector<photo::Photo> photos);
// The album and every album of its undo history follow their photos (by path, then by file
// name) onto the renumbered shoot. The caller holds the album lock.
void renumberAlbum(Studio& s, const std::vector<photo::Photo>& photos);
// Puts every album of the history, earlier and later, through `remap`. History copies share
// photo lists: each remapped copy gets a list of its own (shared again only between copies whose
// new lists are equal), so no list another holder still sees is ever changed.
void remapHistory(history& h, const std::function<album::Album(const album::Album&)>& remap);
// Builds an automatic album again with its guidelines when nobody touched it since it was built;
// on success the history is emptied. True when it was rebuilt. The caller holds the album lock.
bool rebuildUntouched(Studio& s);
// Aligns the camera clocks of the shoot again; the shoot key afterwards (a new one only when the
// photos were renumbered). Takes the album lock.
std::string realignClocks(Studio& s, const std::string& key);

// ---- the look-closer pass (studio/look_closer.cpp) ----
inline constexpr const char* kPhotoAIFetchFailed =
    "Photo tools could not be downloaded. Check your internet connection.";
// Looked-at photos are merged in batches at most this often, keeping the album lock free.
inline constexpr std::chrono::milliseconds kMergeEvery{2000};

// Starts the pass in a task of its own and returns at once.
void startLookingCloser(Studio& s, const std::string& folder, const std::string& key);
// The pass: fetch the photo AI, look at every judged photo not looked at yet, merge, realign the
// clocks, remember the shoot.
void lookCloser(Studio& s, const std::string& folder, const std::string& key);
// Downloads the photo AI's missing files under the model fetch lock; the download's error.
core::Status fetchPhotoAI(Studio& s, const std::string& key);
// Copies of the judged photos the photo AI has not looked at; none when the key is stale.
std::vector<photo::Photo> photosToLookAt(Studio& s, const std::string& key);
// Looks at the photos with several workers and merges as they come; false when the shoot was
// closed or replaced first.
bool lookAt(Studio& s, const std::string& key, const std::vector<photo::Photo>& photos);
// Gathers results from `next` (none: the results are at an end) into batches handed to `merge`
// whenever at least `every` has passed on `now` since the batch was started, and once at the end.
// When a merge refuses, the remaining results are taken and dropped; gives false then.
bool collectBatches(const std::function<std::optional<photo::Photo>()>& next,
                    const std::function<bool(std::vector<photo::Photo>)>& merge,
                    const std::function<std::chrono::steady_clock::time_point()>& now,
                    std::chrono::steady_clock::duration every);
// Merges one batch; false when the key is no longer the session's.
bool mergeLooked(Studio& s, const std::string& key, const std::vector<photo::Photo>& batch);
bool stillOpen(Studio& s, const std::string& key);
// Applies the change to the session's progress while the key is still the session's.
void setAI(Studio& s, const std::string& key, const std::function<void(aiProgress&)>& change);
std::optional<std::vector<photo::Photo>> shootCopy(Studio& s, const std::string& key);
// A failed pass's folder and key, its progress reset to fetching; none when it had not failed.
std::optional<std::pair<std::string, std::string>> clearAIFailure(Studio& s);
// POST /api/photo-ai/retry, the last of the direct routes.
void addPhotoAIRoutes(Studio& s, Router& routes);

// ---- the faces-later pass (studio/faces_later.cpp) ----
using foundFaces = std::map<std::string, std::vector<photo::Face>>;
// Finds the faces on the kept copies, remembers them for the folder and hands them to the open
// shoot while it is still the one read.
void findFacesLater(Studio& s, const std::string& folder, const std::string& key, const fileStamps& stamps,
                    std::vector<photo::Photo> photos, std::vector<photo::FaceCopy> copies);
// The faces into the open shoot and album. The caller holds the album lock.
void useFaces(Studio& s, const foundFaces& found);
// The faces into the album's photo lists, and boxes nobody cropped focused on them. The caller
// holds the album lock.
void refocusOnFaces(Studio& s, const foundFaces& found);

}  // namespace studio

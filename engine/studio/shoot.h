#pragma once
// Opening a shoot: the scan job that reads a folder of photos, the shoot memory that lets a
// folder open again at once, the small copies of every photo, the pickers and the folder peek.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "atomicfile/atomicfile.h"
#include "core/error.h"
#include "core/json.h"
#include "core/json_fields.h"
#include "core/thread.h"
#include "core/timeval.h"
#include "photo/beauty.h"
#include "photo/decode.h"
#include "photo/faces.h"
#include "photo/record.h"
#include "photo/work_queue.h"
#include "studio/http.h"
#include "studio/router.h"

namespace studio {

class Studio;
struct session;
struct trayFacts;

// The photos on a spread a photographer asks for before an album is made: {"min", "max"}.
#define STUDIO_PER_SPREAD_ASKED_FIELDS(F) \
  F(int64_t, min, kept)                   \
  F(int64_t, max, kept)
struct perSpreadAsked {
  TV_DECLARE_FIELDS(STUDIO_PER_SPREAD_ASKED_FIELDS)
};
TV_WALK_FIELDS(perSpreadAsked, STUDIO_PER_SPREAD_ASKED_FIELDS)

struct fileStamp {
  int64_t size = 0;
  core::Time modified;
};
using fileStamps = std::map<std::string, fileStamp>;

// What opening a shoot hands on to the passes and album steps that follow it. Each is optional.
struct shootHooks {
  // Starts the look-closer pass for the folder and shoot key.
  std::function<void(Studio&, const std::string& folder, const std::string& shootKey)> lookCloser;
  // The faces-later pass, run in the "faces" task; it writes the shoot memory itself.
  std::function<void(Studio&, const std::string& folder, const std::string& shootKey, const fileStamps& stamps,
                     std::vector<photo::Photo> photos, std::vector<photo::FaceCopy> copies)>
      facesLater;
  // Under the album lock while the shoot is installed: the album's proof, then the album's own
  // steps (its saved album, an incoming design, its first build, its guidelines).
  std::function<void(Studio&)> loadProof;
  std::function<void(Studio&)> albumSteps;
  // The beauty model's bytes still to fetch, and its scorer; the photo package's own when empty.
  std::function<int64_t()> beautyToFetch;
  std::function<std::pair<std::vector<photo::Photo>, std::optional<core::Error>>(
      const std::vector<photo::Photo>&, const photo::lookProvider&, int workers,
      const std::function<void(int done, int total)>& progress, const std::function<bool()>& stop)>
      beautyScorer;
  // What the passes after opening ask of the photo package, which answers when these are empty:
  // the photo AI's bytes still to fetch and its download, one photo looked at closer, the faces
  // on kept copies, and the clock that times the look-closer merges.
  std::function<int64_t()> photoAIToFetch;
  std::function<core::Status(const std::function<void(int64_t done, int64_t total)>&)> fetchPhotoAI;
  std::function<std::pair<photo::Photo, std::optional<core::Error>>(const photo::Photo&)> lookCloserAt;
  std::function<std::map<std::string, std::vector<photo::Face>>(const std::vector<photo::FaceCopy>&)> findFaces;
  std::function<std::chrono::steady_clock::time_point()> passClock;
};

// The gray face copies that a reading keeps for the faces-later pass; readers on several
// threads keep into one collection.
class faceCopies {
 public:
  void keep(photo::FaceCopy c) {
    std::lock_guard lock(mu_);
    copies_.push_back(std::move(c));
  }
  std::vector<photo::FaceCopy> take() {
    std::lock_guard lock(mu_);
    return std::move(copies_);
  }

 private:
  std::mutex mu_;
  std::vector<photo::FaceCopy> copies_;
};

// ---- routes ----
// GET /api/state, the folder routes, the scan's stop and the photos' copies.
void addShootRoutes(Studio& s, Router& routes);

// ---- the scan job ----
// One download of machine-learning files at a time. Taken before the album lock or a slot's
// lock, never while either is held.
std::mutex& modelFetchLock();

// Starts reading the folder in the scan slot; false when a job already runs there. The album id
// is empty for a bare folder.
bool startScan(Studio& s, const std::string& folder, const std::string& albumID);
// Opens the folder's remembered shoot at once when that is allowed; true when it did.
bool openRemembered(Studio& s, const std::string& folder, const std::string& albumID);
struct shootMemory;
// The folder's memory when it may be reused.
std::optional<shootMemory> rememberedAndLooked(Studio& s, const std::string& folder);
// The photo AI's files are all here and it loads and works.
bool photoAIHereAndWorking();
// Inside the scan job: downloads the photo AI's files when some are missing; whether it works.
bool photoAIReady(Studio& s);
// Installs the photos as the open session, with the names of the folder's files its reading
// left out, and gives the new shoot key. Takes the album lock.
std::string openShoot(Studio& s, const std::string& folder, const std::string& albumID,
                      std::vector<photo::Photo> photos, std::vector<std::string> leftOut = {});
// When the name is a known album size, the next shoot is planned for it. Takes the album lock.
void useSizeForNextShoot(Studio& s, const std::string& sizeName);
// A folder holding "Tessavine order.txt" (a file or a folder) is a team order.
bool isTeamOrder(const std::string& folder);
int64_t lookedCount(const std::vector<photo::Photo>& photos);
// The album id, or the folder's short hash: names the album's proof and auto-save files.
std::string workKey(const session& sess);
// The same for the album's proof, but empty while no shoot is open.
std::string openAlbumID(const session& sess);
// The state answer; the caller holds the album lock. "leftOut" names the files that the
// folder's reading left out of the shoot; it is left out itself when there are none.
core::json::Value stateView(Studio& s);
// Forgets the cached spread preview pictures; failures are ignored.
void clearPreviews(Studio& s);

// ---- shoot memory ----
inline constexpr int64_t kShootMemoryVersion = 11;

std::string shootMemoryPath(const Studio& s, const std::string& folder);
// The whole file; none when it cannot be read.
inline std::optional<std::string> readWhole(const std::string& path) { return atomicfile::ReadWhole(path); }
// The size and modification time of every photo file directly inside the folder.
core::Result<fileStamps> folderStamps(const std::string& folder);
// Same names, sizes and modification instants (whatever zone each time was written in).
bool sameStamps(const fileStamps& a, const fileStamps& b);
// Writes the folder's memory; a failure only costs a full reading next time.
void rememberShoot(const Studio& s, const std::string& folder, const fileStamps& stamps,
                   const std::vector<photo::Photo>& photos);
// A folder's shoot memory read loosely: decoded, but without the version and file-stamp checks.
struct shootMemory {
  int64_t version = 0;
  fileStamps files;
  std::vector<photo::Photo> photos;
  bool ok = false;  // false: no file, or one that cannot be read or decoded (all else empty)
};
shootMemory readShootMemory(const Studio& s, const std::string& folder);
// The same for a shoot memory file wherever it lies (one downloaded, say).
shootMemory readShootMemoryFile(const std::string& file);
// The folder's memory when it is valid for the folder as it is now.
std::optional<shootMemory> validShootMemory(const Studio& s, const std::string& folder);
// The remembered photos when the memory is valid for the folder as it is now.
std::optional<std::vector<photo::Photo>> rememberedShootFor(const Studio& s, const std::string& folder);
// The stamped photo files that no photo of the shoot was read from, in name order: with the
// stamps of a folder whose memory holds, the files its reading left out.
std::vector<std::string> leftOutOf(const fileStamps& files, const std::vector<photo::Photo>& shoot);

// ---- thumbnail cache ----
inline constexpr int kTraySize = 360;
inline constexpr int kSpreadSize = 1600;

struct thumbCache {
  std::string root;

  // <root>/<hash of folder>/<size>/<hash of photo path>.jpg; makes the size folder.
  std::string path(const std::string& folder, const std::string& photoPath, int size) const;
  // The path of an up-to-date copy, made when needed; a stale copy when the photo cannot be read.
  core::Result<std::string> ensure(const std::string& folder, int size, const photo::Photo& p) const;
};
// Both files can be looked at and the photo changed after the copy was made.
bool outOfDate(const std::string& copy, const std::string& photoPath);
// Gives the copy the photo's modification time when that lies in the future.
void dateCopy(const std::string& copy, const std::string& photoPath);
// The scan's look callback: the copies from the pixels already decoded.
void saveTrayThumb(const thumbCache& cache, const std::string& folder, const photo::Image& look,
                   const photo::Photo& p);
// The tray copies of a scan written on threads of their own, so that the readers go on reading
// while the copies are shrunk and encoded. `put` takes the reader's decoded picture over without
// copying it; the queue is bounded, so a reader waits when the writers fall behind and at most
// twice `threads` pictures are held at once. `finish` (and the destructor) waits until every
// copy put is written.
class trayWriters {
 public:
  trayWriters(thumbCache cache, std::string folder, int threads);
  ~trayWriters();
  trayWriters(const trayWriters&) = delete;
  trayWriters& operator=(const trayWriters&) = delete;

  void put(const photo::Photo& p, photo::Image&& look);
  void finish();

 private:
  struct job {
    photo::Photo photo;  // only its path and turn: what the copies need
    photo::Image look;
  };
  void write();

  const thumbCache cache_;
  const std::string folder_;
  photo::WorkQueue<job> jobs_;
  std::vector<core::Thread> threads_;
};
// The writer threads beside a scan's readers: the processors the readers leave free, at least one.
int trayWriterCount(int readers);
// One tray view per photo, in photo order, each with its tray facts (none when the list is empty).
core::json::Value photoViews(const std::vector<photo::Photo>& photos, const std::vector<trayFacts>& facts);
// Serves a regular file whole as a JPEG copy; false (nothing written) when it is not one.
bool serveCopy(Response& w, const std::string& path, std::string_view cacheControl);

// ---- pickers and the folder peek ----
// The system dialogs; empty text when cancelled or when there is no dialog to show.
std::string chooseFolder(const std::string& start);
std::string chooseImage();
// What a dialog program printed, made into a path: trimmed, one trailing "/" dropped for a folder.
std::string pickedPath(std::string out, bool folder);
std::string chooseFolder(Studio& s);
std::string chooseImage(Studio& s);
std::string whereShootsLive(Studio& s);
// Names of the photo files directly inside the folder, sorted; empty when it cannot be listed.
std::vector<std::string> photoFiles(const std::string& folder);
int64_t countPhotos(const std::string& folder);

// ---- choosing a share by beauty ----
// N when the album uses N of these photos and they must be scored now; 0 otherwise.
int64_t choosesFrom(Studio& s, const std::string& albumID, const std::vector<photo::Photo>& photos);
std::string choosingOf(Studio& s, const std::string& albumID);
// The photos with beauty scores, or unchanged; the stop error only when the job was stopped.
core::Result<std::vector<photo::Photo>> scoreBeauty(Studio& s, const std::string& folder, int64_t n,
                                                    const std::string& mode, const std::vector<photo::Photo>& photos);
// The decoded 1600-pixel copy of a photo, for the scorer.
std::optional<photo::Image> spreadCopyOf(Studio& s, const std::string& folder, const photo::Photo& p);

}  // namespace studio

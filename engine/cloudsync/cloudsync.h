#pragma once
// Keeping the library's albums online: the online file list and fetches into local files, the
// sync loop and its passes, batches of uploads straight to the online storage, failing files with
// their back-off, and each album's online state. One `syncer` per process; the service hands it
// what it needs through `Ties` and keeps the routes itself.
//
// The online layout of an album is "albums/<id>/" followed by album.json (the library record),
// design.json (the saved design), shoot.json (the shoot memory), copies/360/<photo name>.jpg and
// copies/1600/<photo name>.jpg (small copies) and photos/<photo name>.
//
// sync-sent.json (online path → stamp of the copy last sent or fetched), sync-seen.json and
// sync-put.json live in the data folder; every read-change-write of them goes through a lock of
// the syncer.
#include <chrono>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/error.h"
#include "core/json.h"
#include "core/timeval.h"
#include "online/caller.h"
#include "online/online.h"
#include "projects/projects.h"

namespace cloudsync {

using Clock = std::chrono::system_clock;

// One online file as the online service lists it.
struct cloudFile {
  std::string path;
  int64_t size = 0;
  core::Time at;
};
using cloudList = std::map<std::string, cloudFile>;
core::Result<cloudFile> cloudFileFrom(const core::json::Value& v);

// The stamp of a file on disk: its size and its modification time in nanoseconds since 1970,
// both decimal, one space between.
std::string stampOf(int64_t size, int64_t modifiedNs);
// The size and stamp of a regular file; none when it is missing or not a regular file.
struct fileFacts {
  int64_t size = 0;
  std::string stamp;
};
std::optional<fileFacts> factsOf(const std::string& path);

// The stamp of a library record: the record without its opening time, as compact JSON; its
// length followed directly by the short hash of it.
std::string detailsStamp(const projects::Project& p);

// The sync modes as app.json keeps them.
inline const std::string ModeOff = "";
inline const std::string ModeAuto = "auto";
inline const std::string ModeManual = "manual";

// What the syncer reads of app.json.
struct appView {
  std::string token;
  std::string mode;
};

// A remembered shoot's photo, with only what the sync needs of it.
struct keptPhoto {
  int64_t id = 0;
  std::string path;
  int64_t turn = 0;
  int64_t width = 0, height = 0;
};

// One file of an album's online copy.
struct syncFile {
  std::string path;   // online path
  std::string local;  // the file on disk; empty for a file sent from memory
  std::string data;   // the bytes of a file sent from memory
  int64_t size = 0;
  std::string stamp;
  std::string album;  // the album's name, shown while the file is sent
  int step = 0;       // 0: records, 1: small copies, 2: photos
  std::string id;     // the album's id
};

// A file that failed to reach the online space.
struct badFile {
  std::string Name;
  int Tries = 0;
  Clock::time_point Until;
  std::string Why;
};

// One album's online counts.
struct albumOnline {
  int64_t Left = 0;
  int64_t Total = 0;
  int64_t Photos = 0;
  int64_t PhotosOnline = 0;
  bool Stuck = false;
  bool Full = false;
};

// The answer of every sync route.
struct syncStatus {
  std::string mode;
  std::string state;
  int64_t done = 0;
  int64_t total = 0;
  std::string album;
  int64_t used = 0;
  int64_t limit = 0;
  std::string message;
  core::Time syncedAt;
  std::vector<std::string> kept;
  int64_t own = 0;
  int64_t stuck = 0;
};
core::json::Value toJSON(const syncStatus& s);

// Texts of the status.
inline constexpr const char* kFullMessage = "Your online space is full: new photos wait. Designs and small copies still sync.";
inline constexpr const char* kOfflineMessage = "Paused: no internet. It carries on when you're back online.";
inline constexpr const char* kSignInMessage = "Sign in to keep your albums online.";
inline constexpr const char* kSignInAgainMessage = "Sign in again to keep your albums online.";
inline constexpr const char* kNotYetMessage = "Online copies aren't switched on yet.";
inline constexpr const char* kInsecureStorage = "the online storage address isn't a secure one";
inline constexpr const char* kOtherFiles = "the online service answered for other files";
inline constexpr const char* kRefusedFile = "the online space doesn't keep a file like that";

// "Couldn't send a, b, c and 2 more. It will try again."; empty when nothing is stuck.
std::string stuckMessage(const std::vector<std::string>& names, int64_t count);

// The wait after the n-th failure in a row (n from 1): 1 min doubled up to six times, at most
// 1 h, and at least `least`.
std::chrono::minutes backOff(int tries, std::chrono::minutes least);

// An album's counts as the library shows them: "state", "percent", "photos", "online"; none
// when the album does not sync or has no counts.
std::optional<core::json::Value> onlineView(const projects::Project& p, const std::string& mode,
                                            const std::optional<albumOnline>& counts);

// Whether an album syncs under the mode.
bool syncs(const projects::Project& p, const std::string& mode);

// Whether the online path is a record file that another computer may write as well (an album's
// design or library record): its online copy is judged before this computer's goes.
bool twoSided(const std::string& path);

// What the syncer is handed by the service that owns it.
struct Ties {
  std::string data;  // the data folder
  // The host of the maker's web site, named when there is no online service.
  std::string siteHost;
  std::function<std::shared_ptr<projects::Store>()> library;
  // The online calls as the service makes them now (base address empty: no online service).
  std::function<online::Caller()> online;
  // The client of the online storage.
  std::function<online::Client()> storage;
  std::function<appView()> app;
  // The shoot memory file of a photo folder.
  std::function<std::string(const std::string& folder)> shootFile;
  // The photos of a folder's shoot memory read loosely; none when it cannot be read.
  std::function<std::optional<std::vector<keptPhoto>>(const std::string& folder)> readShoot;
  // The thumbnail cache's place of a photo's small copy, and the copy made there.
  std::function<std::string(const std::string& folder, const std::string& photo, int size)> copyPlace;
  std::function<core::Result<std::string>(const std::string& folder, const keptPhoto& photo, int size)> makeCopy;
  // Notes online files as seen by this computer: the confirmed files of a batch, and paths
  // fetched (looked up online). Unset: nothing is noted.
  std::function<void(const std::vector<cloudFile>&)> noteSeen;
  std::function<void(const std::string& token, const std::vector<std::string>& paths)> noteSeenOnline;
  // Whether this computer's copy of a record file may be sent. Unset: it may.
  std::function<bool(const std::string& token, const cloudList& online, const syncFile& f)> ourSideGoes;
  // Whether the open album is this library album, with a design; asked under the album lock.
  // Unset: no album is open.
  std::function<bool(const std::string& id)> albumOpen;
  // The folder albums brought down are kept in; empty when this computer has none.
  std::function<std::string()> cloudHome;
  // A name that can stand as a file or folder name.
  std::function<std::string(std::string_view)> safeName;
  // Takes a downloaded shoot memory in as the folder's own, its photos pointing into the folder
  // (`shootFromCloud`). Its error is a sentence for the photographer.
  std::function<core::Status(const std::string& folder, const std::string& downloaded)> takeShoot;
};

// The sentence for a failed bring-down step: the action phrase says what could not be done.
core::Error albumCloudOpenError(std::string_view action, const online::onlineError& e);

inline constexpr const char* kNotReached = "Your online albums could not be reached.";
inline constexpr const char* kPhotoDetailsMessage = "This album's photo details couldn't be downloaded. Try again.";

// The sync switch of an album restored onto its online copies: "off" becomes "on", "on" stays,
// any other becomes "on" when the sync mode is Off and stays otherwise.
std::string restoredSwitch(const std::string& sync, const std::string& mode);

// A name that may stand alone in a folder: not empty, not "." or "..", no "/" and no NUL.
bool plainName(std::string_view name);

// The album being brought down now, as the list of albums coming shows it.
struct restoreStep {
  std::string name;
  std::atomic<int64_t> done{0};
  std::atomic<int64_t> files{0};
};

class syncer {
 public:
  syncer() = default;
  // Stops the loop: ends any wait, cancels transfers and waits for the turn under way.
  ~syncer();
  syncer(const syncer&) = delete;
  syncer& operator=(const syncer&) = delete;

  void tie(Ties ties);

  // ---- the status ----
  void set(const std::function<void(syncStatus&)>& change);
  syncStatus now() const;
  // The status as answered: the mode from app.json, "own" while Off, "waiting" in place of an
  // empty or "off" state when something syncs, "notYet" with no online service.
  syncStatus syncNow();
  // Library albums not deleted and switched on by themselves.
  int64_t ownOnline();

  // ---- the loop ----
  // Starts the loop as the named background work "sync"; the caller starts it once.
  void syncLoop();
  // Wakes the loop without waiting; a wake while one waits already is dropped.
  void wake();
  // Forgets the remembered shoots (the library or the account changed).
  void forgetShoots();
  // One turn: reads the mode, runs a pass or waits for a wake, then waits as the mode says.
  void turn();
  // Waits for a wake or the pause (none: only a wake); false when the syncer closes.
  bool waitForWake(std::optional<std::chrono::milliseconds> pause);
  // The pauses after a pass that went well and one that did not, and before a listing is
  // tried again.
  std::chrono::milliseconds wellPause{std::chrono::seconds(180)};
  std::chrono::milliseconds badPause{std::chrono::seconds(60)};
  std::chrono::milliseconds listRetry{350};
  // At most this many uploads at once and files asked for at once.
  int workers = 4;
  static constexpr size_t kBatch = 20;
  // How many passes have ended (read by tests and the benchmark).
  int64_t passes() const;

  // ---- a pass ----
  bool syncRound();
  std::vector<syncFile> syncFiles(const std::string& mode);
  std::vector<syncFile> albumFiles(const projects::Project& p);
  std::vector<keptPhoto> shootForSync(const std::string& folder);
  std::string smallCopy(const std::string& folder, const keptPhoto& p, int size);
  std::vector<syncFile> stillKept(const std::vector<syncFile>& files, const std::string& mode);
  void pruneRemovedPhotos(const std::string& token, cloudList& online, const std::string& mode);
  void forgetSwitchedOff(const std::string& token, const cloudList& online);
  void switchOffRemoved(const std::vector<std::string>& removed);
  void forgetOnline(const std::string& token, const std::string& id);
  // The same, the sent record changed at once and the online service told in a task of its own.
  void forgetOnlineLater(const std::string& token, const std::string& id);
  // Ends a pass on a failed call; whether the pass still went well.
  bool syncStopped(const online::onlineError& e);

  // ---- the sent record ----
  std::map<std::string, std::string> readSyncSent();
  void writeSyncSent(const std::map<std::string, std::string>& sent);
  // Reads, changes and writes the record as one step under the record lock.
  void changeSyncSent(const std::function<void(std::map<std::string, std::string>&)>& change);

  // ---- listing and fetching ----
  core::Result<cloudList> cloudFiles(const std::string& token, online::onlineError* failed = nullptr);
  // A failed call leaves its status in `failed` when given (0 for no answer or a failed download).
  core::Status fetchFromCloud(const std::string& token, const std::map<std::string, std::string>& wanted,
                              const std::map<std::string, core::Time>* times,
                              const std::function<void(int64_t done, int64_t total)>& progress,
                              online::onlineError* failed = nullptr);
  core::Status download(const std::string& address, const std::string& local);

  // ---- a batch ----
  struct batchEnd {
    std::optional<online::onlineError> failed;
    bool full = false;
  };
  batchEnd syncBatch(const std::string& token, const std::vector<syncFile>& files,
                     std::map<std::string, std::string>& sent);
  core::Status putFile(const std::string& address, const syncFile& f);
  // A record file of both computers goes from memory, noted in sync-put.json first.
  core::Status putRecord(const std::string& address, const syncFile& f);

  // ---- failing files and album states ----
  void markBad(const std::string& why, std::chrono::minutes least, const syncFile& f, Clock::time_point at);
  bool isBad(const std::string& path, Clock::time_point at) const;
  void clearBad(const std::string& path);
  std::pair<std::vector<std::string>, int64_t> stuck(Clock::time_point at) const;
  void setAlbums(std::map<std::string, albumOnline> albums);
  void sentBytes(const std::string& id, int64_t bytes);
  std::optional<albumOnline> albumNow(const std::string& id) const;
  std::map<std::string, albumOnline> albumHealth(const std::vector<syncFile>& files,
                                                 const std::map<std::string, bool>& pending, const cloudList& online,
                                                 bool full);
  void refreshHealth(const std::string& token, const std::vector<syncFile>& files, bool full);
  // ---- two computers on one album ----
  // sync-seen.json: online path → the "at" of the online copy as this computer last saw it.
  std::map<std::string, std::string> readSyncSeen();
  void noteSeen(const std::vector<cloudFile>& files);
  void noteSeenOnline(const std::string& token, const std::vector<std::string>& paths);
  // sync-put.json: online path → what this computer last put there (size, SHA-256 in hex and the
  // stamp it was sent with), from just before the upload until the online service confirmed it.
  // An answer lost on the way back leaves the note, so that the next pass knows its own copy.
  struct putNote {
    int64_t size = 0;
    std::string digest;
    std::string stamp;
    bool operator==(const putNote&) const = default;
  };
  std::map<std::string, putNote> readSyncPut();
  void changeSyncPut(const std::function<void(std::map<std::string, putNote>&)>& change);
  // Whose copy a record file's online copy newer than the one last seen is: this computer's own
  // upload (then noted as seen and sent), another computer's, or not known now (it could not
  // be fetched).
  enum class upload { ours, theirs, unknown };
  upload whoseUpload(const std::string& token, const cloudFile& there);
  // Whether this computer's copy of a record file may go online; gives way to the other
  // computer's copy when only that one changed.
  bool ourSideGoes(const std::string& token, const cloudList& online, const syncFile& f);
  void takeTheirDesign(const std::string& token, const syncFile& f);
  void takeTheirDetails(const std::string& token, const syncFile& f);
  // Keeps the other computer's design as a new library album; false when that failed.
  bool keepTheirDesign(const std::string& token, const syncFile& f, const core::Time& today);
  // Lets a newer design of another computer take the saved design's place before the album opens.
  void takeNewerDesign(const projects::Project& p);

  // ---- albums kept online ----
  // The ids of albums kept only online, newest first; ids that cannot name a file are passed over.
  std::vector<std::string> cloudOnly(const cloudList& online);
  // Those not set aside in this run.
  std::vector<std::string> waitingIDs(const cloudList& online);
  // The online details of these albums, in the service's order; none when the call fails.
  std::optional<core::json::Value> waitingAlbums(const std::string& token, const std::vector<std::string>& ids);
  // Library albums whose photos are online only and whose bringing down has not completed.
  std::vector<projects::Project> unfinished();
  // GET /api/cloud-albums: what is coming, what waits, and the album being brought down.
  core::json::Value cloudAlbums();
  // The online file list when the online service and the sign-in allow it.
  core::Result<cloudList> reachOnline(std::string* token);
  // Takes on the waiting albums (all when `ids` is empty) and starts bringing them; gives how
  // many albums are coming.
  int64_t restoreCloudAlbums(const cloudList& online, const std::vector<std::string>& ids);
  // A bring pass; one at a time, a request during one gives it one more round.
  void bringCloudAlbums(bool asked);
  // The same in a new task "cloud albums".
  void startBringing(bool asked);
  void bringRound();
  void shelveCloudAlbums(const std::string& token, const cloudList& online, const std::string& mode);
  core::Result<projects::Project> cloudDetails(const std::string& token, const cloudList& online, const std::string& id);
  core::Result<std::string> cloudFolderFor(const projects::Project& p);
  void fetchCover(const std::string& token, const cloudList& online, const projects::Project& p);
  // Brings an album down under its own lock: its design when asked, its shoot memory when the
  // folder has none, and its missing small copies. The error is a sentence for the photographer.
  core::Status bringDown(const std::string& token, bool fetchDesign,
                         const std::function<void(int64_t done, int64_t total)>& progress, const projects::Project& p);
  // Bring passes started and bring rounds run (read by tests).
  int64_t bringPasses() const { return bringPasses_.load(); }
  int64_t bringRounds() const { return bringRounds_.load(); }
  // Waits until no bring task runs.
  void waitForBringing();

  // The "online" member of an album in the library list, under the mode read once for the list.
  std::optional<core::json::Value> onlineOf(const projects::Project& p, const std::string& mode) const;

 private:
  struct keptShoot {
    int64_t modifiedNs = 0;
    std::vector<keptPhoto> photos;
  };
  bool pass();
  online::OnlineStatus call(std::string_view method, std::string_view path, const std::string& token,
                            const core::json::Value* body, core::json::Value* reply);

  Ties ties_;
  mutable std::mutex mu_;
  syncStatus status_;
  std::map<std::string, keptShoot> shoots_;
  std::map<std::string, badFile> bad_;
  std::map<std::string, albumOnline> albums_;
  int64_t passes_ = 0;

  // Serialises every read-change-write of the records in the data folder.
  std::mutex recordMu_;
  // Record files a batch is putting online, by online path, from when they are handed out until
  // their confirmation was asked for (under recordMu_). A judgement made meanwhile (an album
  // opened during the pass) leaves their note in sync-put.json: it is the only thing that tells
  // the next pass this computer's own copy when the confirmation's answer is lost.
  std::map<std::string, int> putting_;
  std::mutex seenMu_;

  // Albums kept online being brought back.
  std::atomic<bool> bringing_{false};
  std::atomic<bool> restoreAsked_{false};
  std::atomic<int64_t> restoreTotal_{0};
  std::atomic<int64_t> bringPasses_{0};
  std::atomic<int64_t> bringRounds_{0};
  mutable std::mutex bringMu_;
  std::set<std::string> arriving_;
  std::set<std::string> restoreSkipped_;
  std::map<std::string, std::shared_ptr<std::mutex>> albumLocks_;
  std::shared_ptr<restoreStep> step_;
  std::shared_ptr<std::mutex> albumLock(const std::string& id);
  // Runs the work in a new named task that the syncer waits for before it goes.
  void go(std::string name, std::function<void()> work);
  void forgetArriving();

  // The loop's gate: the one-slot wake and the closing.
  struct gate {
    std::mutex mu;
    std::condition_variable cv;
    bool woken = false;
    bool closing = false;
    bool busy = false;
    int tasks = 0;  // bring tasks running
  };
  std::shared_ptr<gate> gate_ = std::make_shared<gate>();
  std::stop_source stop_;
};

}  // namespace cloudsync

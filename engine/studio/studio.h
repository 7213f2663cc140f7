#pragma once
// The one service object of the application: the state that every route, job and background loop
// works on, and its lifecycle. The open album under the album lock, the four job slots, the data
// and cache folders, the library, the online service's address and the callbacks of the desktop
// shell. It lives until the process ends. Routes are not members: each topic file registers its
// own (studio/routes.h), and topics with state of their own are member objects.
//
// The service's files (the album operations beneath it are the edit layer, studio/edit):
// - the request pipeline and routes: http.*, router.*, routes.h, answers.*, pipeline.cpp,
//   change_labels.cpp (undo words), routes_album.cpp, routes_spread.cpp and one <topic>_routes.cpp
//   per edit topic (box_edits_routes.cpp calls edit/box_edits.*, and so on), each route a few
//   lines over an edit function; joining_routes.cpp, page_routes.cpp (texts, page kinds, the
//   fonts, grains and ornament pictures, looked up by name in the program's own lists),
//   people_routes.cpp, design_routes.cpp (saved layouts and drawn frames), album_settings_routes.cpp,
//   cover_routes.cpp (cover words, cover picks, designing a spread by name, design previews, the
//   cover's own colour, the lab's cover guide);
// - sign-in and the account: sign_in.cpp, account_data.cpp (a shared computer's albums handed
//   over with undo, its journal kept in hand-over.json and settled by `settleHandOver` at the
//   start; check-in, sign-out), account_tasks.*, app_state.* and app_routes.cpp
//   (app.json), house.cpp, picture.* (`profilePicture`), online.* (the online calls);
// - shoot intake and the passes after it: shoot.*, scan_job.cpp, shoot_memory.cpp,
//   thumb_cache.cpp (the scan's copies written by `trayWriters` beside the readers), pickers.cpp,
//   beauty_share.cpp, passes.h with look_closer.cpp, faces_later.cpp and clocks.cpp (run in
//   `passWork`, which the service waits for);
// - the library: library.h with library_routes.cpp, library_shelf.cpp, library_resize.cpp,
//   library_progress.cpp (`libraryProgress`), library_file.*, folders.*, cloud_albums.* (albums
//   kept online: their routes, the bring-down job in the scan slot, opening from copies and the
//   photos an export fetches);
// - building: plan_build.* (plan and build routes, `buildAndWarm`), first_build.cpp (parked
//   first-build choices), chapter_order.* (`chapterOrderFile`), saved_layouts.* (`savedLayouts`,
//   my-designs.json under its own lock, taken after `mu`, an unreadable file kept as
//   my-designs.json.bad);
// - photo files: photo_files.h with add_photos.cpp, photos_where.cpp, photo_edit.cpp (an outside
//   editor run without a shell), export_photos.cpp;
// - pictures and output: spread_pictures.*, spread_cutouts.* (one piece of a spread drawn alone
//   for the canvas), spread_copies.cpp (`fromSpreadCopies`, the one photo
//   loader for screen renders; `warming`, the copy workers after a build), shelf_cover.* (the
//   library's picture of a cover's front, `coverLookOf`), static_file.*,
//   print_files.*, design_file_routes.cpp, design_service.* (designs from the design service,
//   checked and clamped before `openAlbumSteps` installs them);
// - the selection hand-off: selection_routes.cpp (the routes over `galvoren` and
//   `selectionWait`, the handoff package's objects; `matchSelection`);
// - orders: orders_routes.cpp (placing one, its actions and the order list over `orders`, the
//   `orders::Orders` object);
// - client proofs: proof_routes.cpp (the routes over `proofs`, the `proof::Proofs` object; a note
//   that came through the browser door is the client's);
// - jobs, the door and the web files: jobs.*, failure.*, door.cpp (the browser door;
//   `showInFiles`), proofserver.*, webfiles.*;
// - updates and the bell: update_routes.cpp (over `updates`, the `updates::updater` object),
//   notices.* (the notices, the "news" task and notices-seen.json).
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "accounts/api.h"
#include "cloudsync/cloudsync.h"
#include "core/error.h"
#include "core/json.h"
#include "guide/guide.h"
#include "handoff/connection.h"
#include "handoff/waiting.h"
#include "pick/pick.h"
#include "printfile/photo_cuts.h"
#include "orders/orders.h"
#include "proof/proofs.h"
#include "safego/group.h"
#include "projects/projects.h"
#include "studio/edit/analysis.h"
#include "studio/edit/build.h"
#include "studio/edit/context.h"
#include "studio/app_state.h"
#include "studio/http.h"
#include "studio/chapter_order.h"
#include "studio/jobs.h"
#include "studio/library.h"
#include "studio/notices.h"
#include "studio/online.h"
#include "studio/picture.h"
#include "studio/router.h"
#include "studio/saved_layouts.h"
#include "studio/saving.h"
#include "studio/edit/session.h"
#include "studio/shelf_cover.h"
#include "studio/shoot.h"
#include "updates/updater.h"

namespace studio {

class Studio {
 public:
  Studio() = default;
  // Waits for the jobs and passes that reach into the service (asking the jobs to stop first).
  ~Studio();
  Studio(const Studio&) = delete;
  Studio& operator=(const Studio&) = delete;

  // ---- fields, in the order the service declares them ----
  std::atomic<int32_t> autosaveSeconds{0};
  // Signed in; read by the sign-in gate without a lock.
  std::atomic<bool> hasAccount{false};
  // The album lock. Not re-entrant. What it guards is marked "guarded by mu"; route handlers
  // reach it through the album wrappers (studio/routes.h) or take it themselves.
  std::mutex mu;
  session sess;            // guarded by mu, with everything reached through it
  // Held while the shoot's AI cache is made outside the album lock, so that one making serves
  // every request that asked meanwhile. Taken before `mu`, never while `mu` is held.
  std::mutex aiCacheMu;
  backgroundJob scan;      // reading a photo folder; bringing an album down
  backgroundJob printing;  // print files; photo export
  backgroundJob proofing;  // updating a client's proof page
  // The client proofs: every album's proof folder, the open album's proof (guarded by mu) and
  // the sending of rounds.
  proof::Proofs proofs{mu};
  std::string cacheRoot;   // root of the thumbnail cache
  std::string data;        // the data folder
  // The album library, opened by New; never null (kept in memory when no file can be opened).
  std::shared_ptr<projects::Store> library;
  std::string online;      // the online service's base address; empty: no online service
  backgroundJob sending;   // sending an order or a design job
  // The orders placed with the online service: their files, actions and the list kept on disk.
  orders::Orders orders;
  // The loopback browser door's address ("http://127.0.0.1:7420"), set by the shell once it
  // listens, before the window exists.
  std::string browserAddress;
  // What the cover engine tells the shoot's analysis (the couple, occasions); none: the default answers.
  std::shared_ptr<const coverAnswers> cover;
  // Callbacks of the desktop shell, set once before the window's event loop runs.
  std::function<bool()> fullscreenToggle;
  std::function<void()> closeApp;
  std::function<std::string(const std::string& start)> pickFolder;
  std::function<std::string()> pickPicture;
  std::function<std::string()> pickProgram;
  std::function<core::Result<std::vector<std::string>>(const std::string& start)> pickPhotos;
  // What opening a shoot starts afterwards; set before the first shoot opens.
  shootHooks afterShoot;
  std::once_flag syncStarted;
  // First builds planned for new library albums, by album id. Guarded by mu.
  std::map<std::string, firstPlan> firstBuild;

  // The HTTP clients of the online calls: the ordinary one (20 s) and the upload one (600 s).
  online::Client ordinaryClient;
  online::Client uploadClient;
  // The client of the online storage that keeps the albums online (no overall limit).
  online::Client storageClient;
  // The client of the application's downloads (HTTP/1.1, no overall limit, ended by a stall).
  online::Client releaseClient;
  // The public web site's base address (a setting of the build).
  std::string site;
  // The account operations: the local account service from New, the online client after
  // UseOnlineAccounts. Never null.
  std::shared_ptr<accounts::API> accounts;
  // What the sync and update loops hang on the account hand-over and the check-in; unset until
  // those loops exist.
  std::function<void()> forgetSyncedShoots;
  std::function<void()> wakeLoops;

  // ---- start-up ----
  // Sets the online service's base address, pins the online clients to its host and makes the
  // online account client answer the account operations.
  void UseOnlineAccounts(std::string base);

  // ---- account data on a shared computer ----
  // Makes the data folder hold that account's items, putting the present owner's aside.
  core::Status adoptDataOf(const std::string& id);
  // Where the items of an account that does not own the data folder wait; an id that cannot
  // name a folder safely is refused.
  core::Result<std::string> stashFolder(const std::string& id) const;
  // Reads the album library again after its file changed under it.
  void reloadLibrary();
  // Where albums and selections brought from outside are placed; empty when no home is known.
  std::string cloudHomeFolder() const;
  // Tests the stored sign-in again (the computer woke, the network came back); never waits.
  void CheckIn();
  // The check-in's question to the account service, on the caller's thread.
  void checkInNow(const std::string& token);
  // Forgets the sign-in on this computer; gives the cleared state.
  appState signOutHere(appState st);

  // ---- the application state (app.json) ----
  // Reads app.json afresh; never fails: a missing, unreadable or foreign file is the empty state.
  appState loadAppState();
  // Writes the whole state; on success the signed-in flag follows the token.
  core::Status saveAppState(const appState& s);
  // Reads, edits and writes app.json as one step. Every change of a setting goes this way, so
  // that changes made at the same moment never undo one another.
  core::Status changeAppState(const std::function<void(appState&)>& edit);
  // Enciphers a plain app.json left by an older version (run once by New).
  void lockOldPrefs();
  // Keeps an app.json that cannot be read as app.json.old (run before each write).
  void keepAside();
  // This computer's persistent id and its host name.
  std::pair<std::string, std::string> thisComputer();

  // ---- the request pipeline ----
  // A new route table with every route group, behind the failure guard, the change-label layer
  // and the sign-in gate.
  HTTPHandler Handler();
  // The browser door: the full handler behind a door that lets through only the client proof
  // page, its files and its calls, and only from this computer.
  HTTPHandler BrowserHandler();
  // The three wrappers over a route table of the caller's.
  HTTPHandler handlerWith(std::shared_ptr<const Router> routes);

  // ---- saving ----
  // Settles the auto-save interval from the stored one and starts the auto-save task.
  void keepSaving(int storedSeconds);
  // Writes the open album to its auto-save file when it has unsaved changes; takes the lock.
  core::Status autosaveNow();
  // The same for a caller that holds the album lock.
  core::Status writeOpenAlbum();
  // The newest saved album file for a key and photo folder; empty when there is none.
  std::string latestSavedAlbum(const std::string& key, const std::string& folder, bool hasRecord) const;
  // The newest saved album of the open shoot; the caller holds the album lock.
  std::string savedAlbumFile() const;

  // ---- job slots ----
  // Answers 409 and gives true when a proof or an export job runs.
  bool refuseIfBusy(Response& w);

  // ---- online calls ----
  // The online calls as they stand now: base address, clients and application headers.
  online::Caller caller() const;
  // The authenticated JSON call: `path` (query included) goes after `online` as it stands; build
  // it from escaped segments (`escapeSegment`). Fills `reply` from a good answer when given.
  OnlineStatus callOnline(std::string_view method, std::string_view path, std::string_view token,
                          std::istream* body, core::json::Value* reply);
  OnlineStatus callOnlineVia(const online::Client& client, std::string_view method, std::string_view path,
                             std::string_view token, std::istream* body, core::json::Value* reply);
  // The running application's version; empty until updates are enabled.
  std::string appVersion() const;
  // ---- updates ----
  // Starts the update loop for the running version, with what quits the program for an install.
  void EnableUpdates(std::string version, std::function<void()> quit);
  // On quitting, after the open album was saved: a version that is ready goes in, without reopening.
  void InstallUpdateOnClose();
  // The application headers of an online request.
  void sayWhichApp(Headers& h) const;

 private:
  // What every successful save of app.json sets.
  void noteSavedState(const appState& s);

 public:
  // ---- the topics with state of their own ----
  // The profile picture of an account: its file here and its copy online.
  profilePicture pictures{*this};
  // The chapter order the photographer taught (chapter-order.json).
  chapterOrderFile chapterOrder{data};
  // The photographer's saved layouts (my-designs.json), under their own lock.
  savedLayouts layouts{data};
  // Carrying on with a saved album, and the progress the open album leaves on its record.
  libraryProgress progress{*this};
  // The library's pictures of each album's cover front (shelf/ in the data folder).
  shelfPictures shelf;

  // The account tasks that run beside the routes (check-in, log-out, picture transfers); their
  // end is awaited before anything they read goes away.
  safego::Group accountWork;
  // The passes after opening a shoot (the photo AI, faces later), awaited the same way.
  safego::Group passWork;
  // Set when the service starts going away: work that only prepares for later (the warming of
  // copies) lets the rest of its list go rather than hold the close up.
  std::atomic<bool> goingAway{false};
  // The selection service's connection and a client's selection waiting for the photographer;
  // their tasks are awaited when the service goes away.
  handoff::galvorenConnection galvoren;
  handoff::waitingSelection selectionWait{galvoren};
  // The workers making the spread-size copies after a build (warmSpreadThumbs), awaited the same
  // way.
  safego::Group warming;
  // The auto-save task. Declared last so that it stops before anything it reads goes away.
  std::unique_ptr<autosaveTicker> autosaver;
  // Keeping the library's albums online: the sync loop, its status and the albums' online
  // state. Declared after the auto-save task so that its loop ends first of all.
  cloudsync::syncer syncing;
  // The news of the notices bell (clients' answers, orders) and its counter.
  noticeNews notices;
  // The application update: the "updates" loop, its status, the release notes and installing.
  // Declared last so that its loop ends before anything it reads goes away.
  updates::updater updates;
};

// What the album operations read beyond the open session: the open album's library record, the
// cover engine's answers and the taught chapter order. The caller holds the album lock.
editContext editContextOf(const Studio& s);
// Brings a stale AI cache up to date without holding the album lock while it is made: the lock is
// taken only to copy what it is made from and to put it in place, and only when the shoot is still
// the one it was made from. Routes that read the cache call it before they take the lock, so that
// the readers find the cache ready. The caller does not hold the album lock.
void warmAICache(Studio& s);

// Makes the service over the cache root and the data folder. It never fails.
std::unique_ptr<Studio> New(std::string cacheRoot, std::string dataFolder);

// Whether a request may be served before sign-in.
bool openBeforeSignIn(const Request& r);
// Whether a request is one of the calls of the client proof page.
bool clientPageCall(const Request& r);
// Whether a request comes from a page of this computer's loopback server.
bool fromThisComputer(const Request& r);
// Whether a request asks for one of the client page's files or calls.
bool forTheClientPage(const Request& r);

// Hands an address to the user's browser, or a folder to the file manager, without waiting.
void OpenInBrowser(const std::string& address);
// A file is shown selected in its folder, or its folder is opened when no file manager can.
void showInFiles(const std::string& path);
// What OpenInBrowser and showInFiles run: the system's open command by default.
void setOpener(std::function<void(const std::string&)> open);
// What shows a file in the file manager, true when one did: the desktop's file manager service by
// default.
void setRevealer(std::function<bool(const std::string&)> reveal);
// Starts the program (found on PATH when the name has no "/") with the arguments, never through
// a shell, without waiting; false when it could not start.
bool startProgram(const std::vector<std::string>& argv);

// The public web site pages that may be opened.
bool isSitePage(std::string_view name);

// The embedded web interface: "GET /" over the web folder.
void serveWebFiles(Response& w, const Request& r);

}  // namespace studio

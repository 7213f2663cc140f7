#pragma once
// What a route group needs, and the list of route groups. Each topic file registers its own
// routes through its group function and keeps its handlers as free functions beside them:
//
//   void handleMoveSpread(Studio& s, Response& w, const Request& r, int64_t index) {
//     moveBody body;
//     if (!readJSON(w, r, body)) return;
//     s.sess.remember(r.changeLabel);
//     answer(s, w, moveSpread(s.sess, index, body.to));
//   }
//
//   void addSpreadRoutes(Studio& s, Router& routes) {
//     routes.add("POST /api/spreads/{index}/move", withSpread(s, handleMoveSpread), spreadLabel("Moved %s"));
//   }
//
// The router matches once. The album wrappers take the album lock, work out the matched route's
// label under that same hold, note it on the request as `changeLabel`, and run the handler; an
// edit handler stores its undo step with it before it tries the change.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/error.h"
#include "core/json.h"
#include "studio/http.h"
#include "studio/router.h"

namespace studio {

class Studio;
struct session;

using StudioHandler = std::function<void(Studio&, Response&, const Request&)>;
using SpreadHandler = std::function<void(Studio&, Response&, const Request&, int64_t index)>;

// A route that needs the service but not the album lock held for it (it takes the lock itself
// for as long as it reads the open album).
HandlerFunc withStudio(Studio& s, StudioHandler h);
// Runs the handler under the album lock when an album is open; else 404 "Create an album first.".
HandlerFunc withAlbum(Studio& s, StudioHandler h);
// A per-spread route: reads {index} (400 when it is no whole number), takes the album lock and
// answers 404 "There is no spread with that number." unless the open album has that spread.
HandlerFunc withSpread(Studio& s, SpreadHandler h);
// A route whose edit reads the shoot's AI cache (people, moments, chapters): the cache is brought
// up to date first, before the route's own wrapper takes the album lock, so that a stale cache is
// never made under the lock. `when`, if given, says from the request whether the edit reads it.
HandlerFunc withAICacheWarm(Studio& s, HandlerFunc h, std::function<bool(const Request&)> when = {});

// The reply of an edit: 400 with the refusal, else the album view. The caller holds the lock.
void answer(Studio& s, Response& w, const core::Status& err);

// The words that the request's route gives its change; empty when the route has no rule or the
// label layer did not look at the request. The caller holds the album lock: the album wrappers
// call it; a handler that takes the lock itself calls it under that same hold.
std::string labelFor(const session& s, const Request& r);

// ---- label rules and the words they are made of ----
// "%s" replaced by the words of the {index} spread: spreadLabel("Moved %s") → "Moved spread 2".
LabelRule spreadLabel(std::string pattern);
// spreadLabel's words, but with more than one id in the body's "photoIds" the several pattern,
// given the count and the spread's words: photosLabel("Took a photo off %s", "Took {} photos off {}").
LabelRule photosLabel(std::string pattern, std::string severalPattern);
// spreadLabel's words, but "every spread" in place of the spread's when the body's "all" is true.
LabelRule everySpreadLabel(std::string pattern);
// The name of the body's "design" (labelOfDesign), " on " and the spread's words; none for an
// unknown design.
LabelRule designLabel();
// severalWords of the operation and the body.
LabelRule severalLabel(std::string op);
// How labels name a spread: "the cover", "the opening page", "the closing page", or "spread %d"
// counting plain spreads only; outside the open album "spread %d" with the number plus 1.
std::string spreadWords(const session& s, int64_t index);
// The words of a several-spread change ("Moved 3 spreads") from the body's "spreads" and "keys";
// empty for an operation that has none.
std::string severalWords(std::string_view op, const core::json::Value& body);
// The first "%s" of the pattern replaced by the words.
std::string fill(std::string_view pattern, std::string_view words);

// ---- route groups, in the order Handler registers them ----
// The people group: people and faces, moments and shoot kinds, alike photos, moving chapters.
void addPeopleRoutes(Studio& s, Router& routes);
void addSpreadRoutes(Studio& s, Router& routes);
// POST /api/spreads/several/delete, /duplicate, /move, /shuffle and /background: several spreads
// of the overview's selection at once, each request one undo step.
void addSeveralSpreadRoutes(Studio& s, Router& routes);
void addAlbumRoutes(Studio& s, Router& routes);
//   Parts of the album group registered from their own topic files:
void addSavedMarkRoutes(Studio& s, Router& routes);  // GET /api/album/saved
void addUndoRoutes(Studio& s, Router& routes);       // POST /api/undo and /api/redo
// POST /api/album/cover-words, GET /api/cover/picks, POST /api/spreads/{index}/design, GET
// /api/spreads/{index}/design-previews, POST /api/spreads/{index}/cover-colour, POST
// /api/album/cover-guide and GET /api/album/cover-guide/image
void addCoverRoutes(Studio& s, Router& routes);
// The export routes: POST and GET /api/print-files, POST /api/print-files/open.
void addPrintRoutes(Studio& s, Router& routes);
void addAccountRoutes(Studio& s, Router& routes);
//   Parts of the account group registered from their own topic files:
void addAppViewRoute(Studio& s, Router& routes);   // GET /api/app
void addSignInRoutes(Studio& s, Router& routes);   // sign-up to log-out everywhere, profile, password
void addPictureRoutes(Studio& s, Router& routes);  // GET, POST, DELETE /api/account/picture
// POST /api/album/save-now, which goes with the account routes.
void addSavingRoutes(Studio& s, Router& routes);
void addSpreadToolRoutes(Studio& s, Router& routes);
//   Part of the spread tool group registered from its own topic file:
// The saved layouts (GET /api/designs, save-, apply- and update-design, rename and delete) and
// the drawn frames (slots, fill-slot).
void addSavedLayoutRoutes(Studio& s, Router& routes);
// Texts, page kinds, the cover and the closing page, and the fonts, grain tiles and ornament
// pictures the editor shows (those take no lock and need no album).
void addPageRoutes(Studio& s, Router& routes);
// The desktop bridges: opening pages and folders, the window's own calls.
void addDirectRoutes(Studio& s, Router& routes);
// GET /api/history and POST /api/history/go, registered among the direct routes.
void addHistoryRoutes(Studio& s, Router& routes);
// GET and PUT /api/house: the account-wide settings kept by the online service.
void addHouseRoutes(Studio& s, Router& routes);
// The client proofs: the proof view, sending a round, notes, verdict, round pictures, the client
// page and sharing it, and GET /proof.
void addProofRoutes(Studio& s, Router& routes);
// Orders: POST /api/orders (registered by Handler itself), the actions on an order (prices, pay,
// the design to review, the finished files) and its tracking (the list, approve, changes).
void handlePlaceOrder(Studio& s, Response& w, const Request& r);
void addOrderActionRoutes(Studio& s, Router& routes);
void addOrderTrackingRoutes(Studio& s, Router& routes);
// The design service: GET /api/send-for-design, POST /api/designs/refresh,
// POST /api/projects/{id}/use-design and POST /api/album/design-file.
void addDesignServiceRoutes(Studio& s, Router& routes);
// Keeping albums online: GET and POST /api/sync, POST /api/sync/now and /api/sync/kept-seen.
void addSyncRoutes(Studio& s, Router& routes);
// The selection service's connection (selection_routes.cpp); addSelectionRoutes calls it first.
void addGalvorenRoutes(Studio& s, Router& routes);
// A client's waiting selection: pending, use, dismiss, download.
void addSelectionRoutes(Studio& s, Router& routes);
// Albums kept online: GET /api/cloud-albums and its restore, an album's sync switch, moving an
// album onto its online copies, and the open album's missing photos restored from online.
void addCloudAlbumRoutes(Studio& s, Router& routes);
// GET /api/notices and POST /api/notices/seen (notices.cpp).
void addNoticeRoutes(Studio& s, Router& routes);

// The box edit, shape, dock and reset routes, all under /api/spreads/{index}/.
void addBoxEditRoutes(Studio& s, Router& routes);
//   Parts of that group registered from their own topic files:
void addFrameShapeRoutes(Studio& s, Router& routes);  // POST /api/spreads/{index}/shape
void addDockRoutes(Studio& s, Router& routes);        // POST /api/spreads/{index}/dock
void addResetRoutes(Studio& s, Router& routes);       // the resets and recentring
// The add, remove, send, to-page, replace, link and arrange routes of a spread.
void addJoiningRoutes(Studio& s, Router& routes);
// GET /api/spreads/{index}/layouts and POST /api/spreads/{index}/layout.
void addLayoutRoutes(Studio& s, Router& routes);
// POST /api/spreads/{index}/shuffle and /page-shuffle, with the fit and spacing groups.
void addShuffleRoutes(Studio& s, Router& routes);
void addFitRoutes(Studio& s, Router& routes);      // POST /api/spreads/{index}/fit
void addSpacingRoutes(Studio& s, Router& routes);  // POST /api/spreads/{index}/spacing
// POST /api/spreads/{index}/move-row.
void addPhotoRowRoutes(Studio& s, Router& routes);
// GET and POST /api/spreads/{index}/prints.
void addPrintFinishRoutes(Studio& s, Router& routes);
// POST /api/spreads/{index}/split and /join-next.
void addSplitJoinRoutes(Studio& s, Router& routes);
// The paper routes of a spread and GET /api/patterns.
void addPaperRoutes(Studio& s, Router& routes);
// POST /api/album/design-file, behind the album wrapper: writes the open album's design file into
// its photo folder and answers {"path"}.
void handleSaveDesignFile(Studio& s, Response& w, const Request& r);

}  // namespace studio

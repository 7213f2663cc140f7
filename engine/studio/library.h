#pragma once
// The photographer's library as the web interface works on it: the album shelf, opening and
// closing albums, Recently deleted, the shelf's first-page picture, the client link, and the
// progress that a saved album leaves on its record.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "album/album.h"
#include "core/error.h"
#include "core/json.h"
#include "core/json_fields.h"
#include "core/timeval.h"
#include "projects/projects.h"
#include "studio/edit/album_facts.h"
#include "studio/edit/resized_copy.h"
#include "studio/edit/saved_album.h"
#include "studio/http.h"
#include "studio/router.h"

namespace studio {

class Studio;
struct session;

// ---- the shelf ----
// One album as the library shows it (without the online sync state).
core::json::Value viewOf(const Studio& s, const projects::Project& p);
// Every live album, newest opened first.
core::json::Value liveViews(const Studio& s);
// Opens a library album: its remembered shoot at once, else a scan of its folder. Answers the
// opened view with "ready", or the error.
void openProject(Studio& s, Response& w, const projects::Project& p);

// ---- Recently deleted ----
inline constexpr int64_t kDaysKept = 30;
// Whole days left before the deleted album goes for good; at least 1.
int64_t daysLeft(const core::Time& deletedAt, const core::Time& now);
// Deletes for good every album whose days in Recently deleted are over.
void clearOldDeleted(Studio& s, const core::Time& now);
// Removes the record, its saved album, its proof folder and, when no other album uses the folder,
// its thumbnails. Nothing is reported.
void deleteForGood(Studio& s, const projects::Project& p);
void dropPreviewCopies(Studio& s, const projects::Project& p);
// Closes the album's online proof link, when it has one, without waiting.
void takeLinkOffline(Studio& s, const std::string& albumID);

// ---- the first page and the client link ----
struct firstPageBox {
  double x = 0, y = 0, w = 0, h = 0;
};
struct firstPageView {
  double aspect = 0;
  std::string paper;
  std::vector<firstPageBox> boxes;
  std::vector<album::PhotoBox> from;  // the photo boxes the view's boxes were made from
};
// The first right-hand page with photos of the album saved as albums/<id>.json; none when there
// is no such page (or no readable album).
std::optional<firstPageView> firstPage(const Studio& s, const std::string& albumID);

struct albumLinkInfo {
  std::string clientLink;
  std::string albumName;
  int64_t version = 0;
};
albumLinkInfo albumLink(Studio& s, const std::string& albumID);

// ---- progress ----
// Carrying on with the album saved for the open shoot, and the progress the open album leaves on
// its library record.
class libraryProgress {
 public:
  explicit libraryProgress(Studio& s) : s_(s) {}
  libraryProgress(const libraryProgress&) = delete;
  libraryProgress& operator=(const libraryProgress&) = delete;

  // Installs the album saved for the open shoot, with an empty history and nothing unsaved;
  // nothing changes when there is none or it cannot be read. The caller holds the album lock.
  void carryOnSavedAlbum();
  // Notes the open album's spreads, photos, size, status and cover photo on its library record.
  // The caller holds the album lock.
  void noteProgress();
  // A new record's folder was worked on before it had one: its auto-save becomes the album's.
  void adoptOldAutosave(const projects::Project& p);

 private:
  Studio& s_;
};

// One client's answer to a proof, as the news check fetches it.
// id: the client link's id.
#define STUDIO_CLIENT_NEWS_FIELDS(F) \
  F(std::string, id, kept)           \
  F(std::string, album, kept)        \
  F(int64_t, round, kept)            \
  F(std::string, status, kept)       \
  F(std::string, approvedBy, kept)   \
  F(core::Time, answeredAt, kept)
struct clientNews {
  TV_DECLARE_FIELDS(STUDIO_CLIENT_NEWS_FIELDS)
};
TV_WALK_FIELDS(clientNews, STUDIO_CLIENT_NEWS_FIELDS)

// What the client proofs tell about the albums that are not open.
struct proofShelf {
  // Client link id → library album id.
  std::function<std::map<std::string, std::string>()> albumsByLink;
  // The number of the album's last proof round (0 without rounds); none when its proof cannot
  // be read.
  std::function<std::optional<int64_t>(const std::string& albumID)> lastRound;
};
// Notes the clients' answers on the records of albums that are not open; gives how many records
// changed, for the notices to report.
int64_t noteClientAnswers(Studio& s, const std::vector<clientNews>& news, const proofShelf& proofs);

// The library status of a proof round's status.
std::string libraryStatus(std::string_view roundStatus);
// A record's new status: "print files made" holds over "designing" and "approved".
std::string keptStatus(const std::string& recorded, const std::string& next);

// ---- routes ----
// The {id} of the path when it is in the library's own form of id; else it has answered the
// plain 404, so that nothing else reaches the file system.
std::optional<std::string> projectIDOf(Response& w, const Request& r);
// The plain not-found answer, as when no route matches.
void pageNotFound(Response& w);
// Copies albums/<from>.json to albums/<to>.json byte for byte (0644).
core::Status copyAlbumFile(Studio& s, const std::string& fromKey, const std::string& toID);
// GET /api/projects, after clearing the albums whose days in Recently deleted are over.
void handleProjects(Studio& s, Response& w, const Request& r);
void handleDeleteProject(Studio& s, Response& w, const Request& r);
void handleAlbumLink(Studio& s, Response& w, const Request& r);
void handleResizeCopy(Studio& s, Response& w, const Request& r);

// The library routes, then Recently deleted, the first page and the client link.
void addProjectRoutes(Studio& s, Router& routes);
void addDeletedRoutes(Studio& s, Router& routes);
void addFirstPageRoutes(Studio& s, Router& routes);

}  // namespace studio

// The album shelf: listing, making, opening, renaming, copying and closing albums, and the
// picture that stands for an album on the shelf.
#include <algorithm>
#include <filesystem>

#include "core/text.h"
#include "atomicfile/atomicfile.h"
#include "core/json_fields.h"
#include "core/log.h"
#include "album/json.h"
#include "studio/answers.h"
#include "studio/cloud_albums.h"
#include "studio/edit/analysis.h"
#include "studio/edit/cover_words.h"
#include "studio/library.h"
#include "studio/photo_files.h"
#include "studio/plan_build.h"
#include "studio/routes.h"
#include "studio/saving.h"
#include "studio/shelf_cover.h"
#include "studio/shoot.h"
#include "studio/studio.h"

namespace studio {

namespace fs = std::filesystem;

namespace {

// The album-wide spacing asked for a new album.
#define STUDIO_NEW_SPACING_FIELDS(F) \
  F(double, margin, kept)             \
  F(double, gap, kept)
struct newSpacing {
  TV_DECLARE_FIELDS(STUDIO_NEW_SPACING_FIELDS)
};
TV_WALK_FIELDS(newSpacing, STUDIO_NEW_SPACING_FIELDS)

#define STUDIO_NEW_PROJECT_BODY_FIELDS(F)           \
  F(std::string, name, kept)                        \
  F(std::string, client, kept)                      \
  F(std::string, folder, kept)                      \
  F(std::string, sizeName, kept)                    \
  F(std::string, kind, kept)                        \
  F(std::string, borders, kept)                     \
  F(std::string, frames, kept)                      \
  F(std::string, choosing, kept)                    \
  F(std::string, story, kept)                       \
  F(int64_t, spreads, kept)                         \
  F(int64_t, use, kept)                             \
  F(double, corner, kept)                           \
  F(double, shadow, kept)                           \
  F(std::optional<double>, bleed, omit)             \
  F(perSpreadAsked, perSpread, kept)                \
  F(std::optional<newSpacing>, spacing, omit)       \
  F(std::optional<album::PageRules>, rules, omit)
struct newProjectBody {
  // Bleed, spacing and rules are optional so that a request which leaves them out can be told from
  // one that asks for zero.
  TV_DECLARE_FIELDS(STUDIO_NEW_PROJECT_BODY_FIELDS)
};
TV_WALK_FIELDS(newProjectBody, STUDIO_NEW_PROJECT_BODY_FIELDS)

#define STUDIO_RENAME_BODY_FIELDS(F) \
  F(std::string, name, kept)         \
  F(std::string, client, kept)
struct renameBody {
  TV_DECLARE_FIELDS(STUDIO_RENAME_BODY_FIELDS)
};
TV_WALK_FIELDS(renameBody, STUDIO_RENAME_BODY_FIELDS)

void handleNewProject(Studio& s, Response& w, const Request& r) {
  // Works in a fixed order: check the request, create the record, store the accepted wishes, adopt
  // an older autosave, plan the first build, then open. A refused folder or name returns before
  // anything is planned or opened.
  newProjectBody body;
  if (!readJSON(w, r, body)) return;
  // The spread count of 1 is a placeholder, as only the validity of the size name is asked here.
  // An unknown name such as "13x99x" falls back to 12x12 and is not an error.
  if (!album::SpecFromSizeName(body.sizeName, 1)) body.sizeName = "12x12";
  const std::string folder = core::trim_space(body.folder);
  if (!isFolder(folder)) {
    sendError(w, 400, "This photo folder can't be found.");
    return;
  }
  auto made = s.library->Create(body.name, body.client, folder, body.sizeName);
  if (!made.second) {
    sendError(w, 400, made.second.error().message());
    return;
  }
  projects::Project record = std::move(made.first);
  const std::string id = record.id;
  // Applies each edit twice, to the stored record and to the local one. openProject below answers
  // from the local record, so an edit made in the library alone would be absent from that answer.
  auto note = [&](const std::function<void(projects::Project&)>& edit) {
    (void)s.library->Update(id, [&](projects::Project& p) { edit(p); });
    edit(record);
  };
  // This and the following wishes are stored only when their value is recognised; anything else is
  // dropped silently and the record keeps its default. The match is exact, so "Wedding" does not
  // pass for "wedding".
  if (findShootKind(body.kind)) {
    note([&](projects::Project& p) { p.kind = body.kind; });
  }
  if (body.borders == "edge" || body.borders == "mix") note([&](projects::Project& p) { p.borders = body.borders; });
  if (body.story == "time") note([](projects::Project& p) { p.story = "time"; });
  if (body.frames == "even") note([](projects::Project& p) { p.frames = "even"; });
  // A range needs a positive minimum and a maximum no smaller than it: 2 to 2 is stored, 3 to 2 is
  // ignored.
  if (body.perSpread.min > 0 && body.perSpread.max >= body.perSpread.min) {
    note([&](projects::Project& p) {
      p.perSpread = {static_cast<int>(body.perSpread.min), static_cast<int>(body.perSpread.max)};
    });
  }
  // A limit counts only when it leaves photos out. In a folder of 200, asking for 199 is stored,
  // while 200 is ignored. The way of choosing is stored along with the limit and so is dropped
  // without one.
  if (body.use > 0 && body.use < static_cast<int64_t>(photoFiles(folder).size())) {
    note([&](projects::Project& p) {
      p.use = static_cast<int>(body.use);
      p.choosing = body.choosing == "balanced" ? "balanced" : "";
    });
  }
  // Must come before openProject, so that work saved earlier for this folder is already under the
  // new album's id when the album is opened.
  s.progress.adoptOldAutosave(record);
  album::Style style;
  style.corner = body.corner;
  style.shadow = body.shadow;
  std::optional<album::PageSpacing> spacing;
  if (body.spacing) spacing = album::PageSpacing{.margin = body.spacing->margin, .gap = body.spacing->gap};
  // The plan is keyed by album id and has to be in place before openProject, because opening can
  // start the scan that leads to the first build.
  planFirstBuild(s, id, body.spreads, spacing, style, body.bleed, body.rules);
  openProject(s, w, record);
}

void handleOpenProject(Studio& s, Response& w, const Request& r) {
  auto id = projectIDOf(w, r);
  if (!id) return;
  auto record = s.library->Get(*id);
  if (!record) {
    sendError(w, 404, "That album isn't in your library any more.");
    return;
  }
  // A zero deletedAt marks a live album; any other time means it is in Recently deleted, and it
  // has to be restored before it can be opened.
  if (!record->deletedAt.is_zero()) {
    sendError(w, 409, "This album is in Recently deleted. Restore it first.");
    return;
  }
  openProject(s, w, *record);
}

// The names on a renamed album's cover follow the new names: on the open album (an undo step),
// else in its saved file.
void rewordRenamedCover(Studio& s, const std::string& id, const std::string& oldNames, const std::string& newNames) {
  if (oldNames.empty() || oldNames == newNames) return;
  // Held to the end of the function, through the file branch too, so code that takes this lock to
  // change the session waits until the saved cover has been rewritten.
  std::lock_guard lock(s.mu);
  if (s.sess.design && s.sess.projectID == id) {
    const auto& spreads = s.sess.design->spreads;
    if (!spreads.empty() && spreads.front().kind == "cover") {
      // Remembered before the words change, so that undo brings back the old names.
      s.sess.remember("Renamed the album");
      (void)rewordRenamed(*s.sess.design, oldNames, newNames);
    }
    // Updated even when the album has no cover spread, so the session goes on with the new names.
    s.sess.designNames = newNames;
    return;
  }
  // The id becomes part of a path: only one the library could have made is let through.
  if (!projects::validID(id)) return;
  const std::string path = autosavePath(s.data, id);
  const auto text = atomicfile::ReadWhole(path);
  if (!text) return;
  auto a = album::ReadAlbum(*text);
  // An unreadable album, or one where no words changed, leaves the file as it was.
  if (!a || !rewordRenamed(*a, oldNames, newNames)) return;
  // The rename has already been stored in the library by now, so a failed write is logged and does
  // not turn the request into an error.
  if (auto st = writeAlbum(path, *a); !st) {
    core::logf("rename: the cover of album {} keeps its old names: {}", id, st.error().message());
  }
}

void handleRenameProject(Studio& s, Response& w, const Request& r) {
  auto id = projectIDOf(w, r);
  if (!id) return;
  renameBody body;
  if (!readJSON(w, r, body)) return;
  const std::string name = core::trim_space(body.name);
  if (name.empty()) {
    sendError(w, 400, "Give the album a name.");
    return;
  }
  const std::string client = core::trim_space(body.client);
  // Read before the update, because the old names are needed to find the words on the cover. With
  // an unknown id there is no record before or after, the cover step is skipped, and the caller
  // still gets the list.
  const auto before = s.library->Get(*id);
  (void)s.library->Update(*id, [&](projects::Project& p) {
    p.name = name;
    p.client = client;
  });
  if (const auto after = s.library->Get(*id); before && after) {
    rewordRenamedCover(s, *id, namesOf(*before), namesOf(*after));
  }
  handleProjects(s, w, r);
}

void handleDuplicateProject(Studio& s, Response& w, const Request& r) {
  auto id = projectIDOf(w, r);
  if (!id) return;
  auto old = s.library->Get(*id);
  if (!old) {
    sendError(w, 404, "That album isn't in your library any more.");
    return;
  }
  // A copy of the open album holds its latest edits.
  (void)s.autosaveNow();
  // The suffix is added each time, so duplicating "Ana (copy)" gives "Ana (copy) (copy)".
  auto [copy, created] = s.library->Create(old->name + " (copy)", old->client, old->folder, old->sizeName);
  if (!created) {
    sendError(w, 400, created.error().message());
    return;
  }
  (void)copyAlbumFile(s, old->id, copy.id);
  (void)s.library->Update(copy.id, [&](projects::Project& p) {
    // Kind, counts and cover are carried over so the shelf can show the copy before it is opened.
    // Layout wishes such as borders are not carried, unlike in handleResizeCopy.
    p.kind = old->kind;
    p.spreads = old->spreads;
    p.photos = old->photos;
    p.coverPath = old->coverPath;
    p.coverId = old->coverId;
  });
  handleProjects(s, w, r);
}

void handleProjectCover(Studio& s, Response& w, const Request& r) {
  auto id = projectIDOf(w, r);
  if (!id) return;
  // The shelf picture of the cover comes first; the tray copy of the cover photo stands in for
  // an album without one.
  auto record = s.library->Get(*id);
  // The shelf picture needs both the data folder and the cache folder. If there is none, or
  // serveCopy cannot send it, control falls through to the tray copy. The "no-cache" value lets a
  // browser keep the picture but makes it ask again before using it.
  if (record && !s.data.empty() && !s.cacheRoot.empty()) {
    auto shelf = s.shelf.shelfCover(s.data, s.cacheRoot, *record);
    if (shelf && serveCopy(w, *shelf, "no-cache")) return;
  }
  if (record && !record->coverPath.empty() && !s.cacheRoot.empty()) {
    thumbCache cache{s.cacheRoot};
    if (serveCopy(w, cache.path(record->folder, record->coverPath, kTraySize), "no-cache")) return;
  }
  pageNotFound(w);
}

void handleCloseAlbum(Studio& s, Response& w, const Request&) {
  (void)s.autosaveNow();
  {
    // The session is replaced after the autosave above; the other way round, edits not yet in the
    // file would be gone before they could be saved.
    std::lock_guard lock(s.mu);
    s.sess = freshSession();
  }
  w.status = 204;
}

}  // namespace

void pageNotFound(Response& w) { httpError(w, 404, "404 page not found"); }

// Sends the 404 itself when the id is missing or malformed, so a caller just returns on an empty
// result. Handlers go through this before the id reaches a file path. Sixteen lowercase hex digits
// pass; capitals or fifteen digits do not.
std::optional<std::string> projectIDOf(Response& w, const Request& r) {
  auto it = r.params.find("id");
  if (it == r.params.end() || !projects::validID(it->second)) {
    pageNotFound(w);
    return std::nullopt;
  }
  return it->second;
}

// Albums past their days in Recently deleted are cleared before the list is made. Rename,
// duplicate and delete finish here too, so their answer is the refreshed shelf.
void handleProjects(Studio& s, Response& w, const Request&) {
  clearOldDeleted(s, core::Time::now());
  sendJSON(w, liveViews(s));
}

// Copies the bytes without parsing them, so even an album file that lacks fields arrives
// unchanged. Both keys become parts of paths and are therefore checked first.
core::Status copyAlbumFile(Studio& s, const std::string& fromKey, const std::string& toID) {
  if (!projects::validID(fromKey) || !projects::validID(toID)) {
    return core::fail(core::Error("an album id is not valid"));
  }
  auto bytes = readWhole(autosavePath(s.data, fromKey));
  if (!bytes) return core::fail(core::Error("the album file cannot be read"));
  // The data folder holds the photographer's sign-in and library: private, whoever makes it first.
  if (auto made = atomicfile::MakeFolders(s.data, 0700); !made) return made;
  // The data folder already exists by now, so the 0755 given here does not decide its mode. The
  // copy gets 0644 whatever the mode of its source.
  return atomicfile::Write(autosavePath(s.data, toID), *bytes, 0644, 0755);
}

// Shared by the live list, the deleted list and the answer to opening an album. Optional keys are
// left out when they have no value, so their absence carries meaning for the page.
core::json::Value viewOf(const Studio&, const projects::Project& p) {
  core::json::Value v = core::json::Value::object();
  v["id"] = p.id;
  v["name"] = p.name;
  v["client"] = p.client;
  v["folder"] = p.folder;
  v["sizeName"] = p.sizeName;
  v["createdAt"] = core::format_rfc3339(p.createdAt);
  v["openedAt"] = core::format_rfc3339(p.openedAt);
  v["status"] = p.status;
  v["spreads"] = p.spreads;
  v["photos"] = p.photos;
  v["hasCover"] = !p.coverPath.empty() || !p.coverLook.empty();
  if (!p.coverLook.empty()) v["coverLook"] = p.coverLook;
  if (!p.designStatus.empty()) v["design"] = p.designStatus;
  if (!p.deletedAt.is_zero()) v["deletedAt"] = core::format_rfc3339(p.deletedAt);
  // Looked up on disk for each view, since the folder can move or vanish while the record stays
  // the same.
  v["photosThere"] = isFolder(p.folder);
  if (p.photosOnline) v["photosOnline"] = true;
  if (!p.sync.empty()) v["sync"] = p.sync;
  return v;
}

core::json::Value liveViews(const Studio& s) {
  core::json::Value out = core::json::Value::array();
  // Loaded once before the loop and used for every album in the list.
  const std::string mode = loadAppStateAt(s.data).sync;
  for (const auto& p : s.library->All()) {
    if (!p.deletedAt.is_zero()) continue;
    core::json::Value v = viewOf(s, p);
    if (auto online = s.syncing.onlineOf(p, mode)) v["online"] = std::move(*online);
    out.push_back(std::move(v));
  }
  return out;
}

// Answers with ready true when the photos could be taken from copies or a remembered shoot, and
// ready false when a download or scan has been started. The folder is checked before openedAt is
// set, so a failed opening of a moved album leaves its time alone.
void openProject(Studio& s, Response& w, const projects::Project& p) {
  if (!isFolder(p.folder)) {
    sendError(w, 404, "The photo folder for this album has moved or been deleted: " + p.folder);
    return;
  }
  (void)s.library->Update(p.id, [](projects::Project& rec) { rec.openedAt = core::Time::now(); });
  useSizeForNextShoot(s, p.sizeName);
  auto opened = [&](bool ready) {
    core::json::Value v = viewOf(s, p);
    v["ready"] = ready;
    sendJSON(w, v);
  };
  // An album whose photos are online and whose shoot is not yet remembered here has to be fetched,
  // which needs the service address and a sign-in token. This branch returns in every case, so no
  // local scan follows it.
  if (p.photosOnline) {
    std::error_code ec;
    // The error_code form does not throw; a path that cannot be examined counts as not there.
    if (!fs::exists(shootMemoryPath(s, p.folder), ec)) {
      const std::string token = s.loadAppState().token;
      if (s.online.empty() || token.empty()) {
        sendError(w, 503, "This album is still downloading.");
        return;
      }
      // True when this computer has no saved file for the album; an existing file is left out of
      // the request.
      const bool design = !fs::exists(autosavePath(s.data, p.id), ec);
      if (startFromCloud(s, p, token, design)) {
        opened(false);
        return;
      }
      sendError(w, 409, "Photos are still loading.");
      return;
    }
  }
  // A design changed on another computer since this one last saw it takes the saved one's place first.
  s.syncing.takeNewerDesign(p);
  // Tried from the quickest source to the slowest: copies, the remembered shoot, then a fresh
  // scan. All of them come after takeNewerDesign, so that they start from the newest saved design.
  if (p.photosOnline && openFromCopies(s, p)) {
    opened(true);
    return;
  }
  if (openRemembered(s, p.folder, p.id)) {
    opened(true);
    return;
  }
  // A false result means the scan could not start, for example because another one is still
  // running. The caller gets a 409 and can try again.
  if (startScan(s, p.folder, p.id)) {
    opened(false);
    return;
  }
  sendError(w, 409, "Photos are still loading.");
}

// The {id} part of a pattern arrives in the request's params, where projectIDOf reads it. The
// delete route stands here because it works on live albums; the routes for albums already deleted
// are added by addDeletedRoutes.
void addProjectRoutes(Studio& s, Router& routes) {
  routes.add("GET /api/projects", withStudio(s, handleProjects));
  routes.add("POST /api/projects", withStudio(s, handleNewProject));
  routes.add("POST /api/projects/{id}/open", withStudio(s, handleOpenProject));
  routes.add("POST /api/projects/{id}/rename", withStudio(s, handleRenameProject));
  routes.add("POST /api/projects/{id}/duplicate", withStudio(s, handleDuplicateProject));
  routes.add("POST /api/album/resize-copy", withStudio(s, handleResizeCopy));
  routes.add("POST /api/projects/{id}/delete", withStudio(s, handleDeleteProject));
  routes.add("GET /api/projects/{id}/cover", withStudio(s, handleProjectCover));
  routes.add("POST /api/close", withStudio(s, handleCloseAlbum));
  addDeletedRoutes(s, routes);
  addFirstPageRoutes(s, routes);
  routes.add("GET /api/projects/{id}/client-link", withStudio(s, handleAlbumLink));
  addPhotosWhereRoutes(s, routes);
}

}  // namespace studio

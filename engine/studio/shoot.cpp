// The shoot routes: the state the web interface polls while a shoot opens, opening and stopping,
// the folder peek and preview, and the photos' copies.
#include <algorithm>
#include <filesystem>

#include "core/text.h"
#include "photo/camera_clocks.h"
#include "photo/read.h"
#include "core/json_fields.h"
#include "studio/answers.h"
#include "studio/routes.h"
#include "studio/shoot.h"
#include "studio/studio.h"

namespace studio {

namespace fs = std::filesystem;

namespace {

// Turns web requests into calls on the shared Studio. addShootRoutes ties each path to a handler,
// which checks its input, answers an error and returns early, or sends JSON or a picture. The open
// session is guarded by s.mu: handlers that read it take the lock, while stateView expects its
// caller to hold it. Opening a folder only starts a scan job, so a client follows the reading
// through the state answer.
constexpr auto kStopWait = std::chrono::seconds(20);

// The list feeds both the struct's members and the walk over them, so a field added here reaches
// both.
#define STUDIO_OPEN_BODY_FIELDS(F) \
  F(std::string, folder, kept)     \
  F(std::string, sizeName, kept)
struct openBody {
  TV_DECLARE_FIELDS(STUDIO_OPEN_BODY_FIELDS)
};
TV_WALK_FIELDS(openBody, STUDIO_OPEN_BODY_FIELDS)

struct peekBody {
  std::string folder;
  // Zero or less means no wish: handlePeek then advises on the suggested count.
  int64_t spreads = 0;
  std::string sizeName;
  // Read from the nested "perSpread" object; both limits stay 0 when it is absent or null.
  int64_t perSpreadMin = 0;
  int64_t perSpreadMax = 0;
  int64_t use = 0;
};

// Fields are read one by one because "perSpread" is nested in the JSON but flat in peekBody. The
// first field that fails ends the reading.
core::Status readInto(const core::json::Value& v, peekBody& out) {
  if (auto s = core::json::get(v, "folder", out.folder); !s) return s;
  if (auto s = core::json::get(v, "spreads", out.spreads); !s) return s;
  if (auto s = core::json::get(v, "sizeName", out.sizeName); !s) return s;
  if (auto s = core::json::get(v, "use", out.use); !s) return s;
  if (const core::json::Value* per = core::json::find(v, "perSpread"); per && !per->is_null()) {
    if (!per->is_object()) return core::fail(core::Error("perSpread: a " + std::string(per->type_name()) + " is not an object"));
    if (auto s = core::json::get(*per, "min", out.perSpreadMin); !s) return s;
    if (auto s = core::json::get(*per, "max", out.perSpreadMax); !s) return s;
  }
  return {};
}

void handleState(Studio& s, Response& w, const Request&) {
  // stateView takes no lock itself, so this one must last until the view is built.
  std::lock_guard lock(s.mu);
  sendJSON(w, stateView(s));
}

void handleOpenFolder(Studio& s, Response& w, const Request& r) {
  openBody body;
  if (!readJSON(w, r, body)) return;
  if (body.folder.empty()) {
    sendError(w, 400, "Choose a folder of photos first.");
    return;
  }
  // The size must be set before the scan starts, so that the shoot this scan opens is planned for
  // it.
  useSizeForNextShoot(s, body.sizeName);
  if (!startScan(s, body.folder, "")) {
    sendError(w, 409, "Photos are still being read. Wait for that to finish.");
    return;
  }
  // 202 because the reading has only begun; it goes on in the scan slot after this answer.
  w.status = 202;
}

void handleStopScan(Studio& s, Response& w, const Request&) {
  s.scan.stop(kStopWait);
  sendJSON(w, core::json::Value::object());
}

void handleChooseFolder(Studio& s, Response& w, const Request&) {
  // An empty folder in the answer means that the dialog was cancelled or could not be shown.
  sendJSON(w, core::json::Value{{"folder", chooseFolder(s)}});
}

void handlePeek(Studio&, Response& w, const Request& r) {
  peekBody body;
  if (!readJSON(w, r, body)) return;
  const int64_t photos = countPhotos(core::trim_space(body.folder));
  // With 300 photos, a "use" of 120 gives 120; a "use" of 0, 300 or 500 gives all 300.
  const int64_t using_ = body.use > 0 && body.use < photos ? body.use : photos;
  const int64_t suggested = guide::SuggestSpreads(using_, body.sizeName);
  // A spread count asked for replaces the suggestion in the advice only; "suggestedSpreads" still
  // carries the suggestion.
  guide::Advice advice = guide::Advise(using_, body.spreads > 0 ? body.spreads : suggested, body.sizeName,
                                       body.perSpreadMin, body.perSpreadMax);
  core::json::Value v = core::json::Value::object();
  v["advice"] = guide::ToJSON(advice);
  v["photos"] = photos;
  v["suggestedSpreads"] = suggested;
  v["using"] = using_;
  sendJSON(w, v);
}

void handleFolderPreview(Studio& s, Response& w, const Request& r) {
  const std::string folder = core::trim_space(r.queryValue("folder").value_or(""));
  const auto at = pathNumberFromQuery(r, "at");
  // An empty folder name gives an empty list, so the range check below answers 404 for it too.
  std::vector<std::string> names = folder.empty() ? std::vector<std::string>{} : photoFiles(folder);
  // "at" is a zero-based place in the sorted names: with 5 photos, 0 to 4 are valid and 5 is not.
  if (!at || *at < 0 || *at >= static_cast<int64_t>(names.size())) {
    sendError(w, 404, "There is no photo there.");
    return;
  }
  std::string path = (fs::path(folder) / names[static_cast<size_t>(*at)]).string();
  std::error_code ec;
  // The folder need not be the open shoot, so the photo record is read from the file here, not
  // taken from the session.
  auto p = fs::is_regular_file(path, ec) ? photo::Read(path) : core::Result<photo::Photo>(core::fail("not a file"));
  if (!p) {
    sendError(w, 404, "That photo could not be opened.");
    return;
  }
  auto copy = thumbCache{s.cacheRoot}.ensure(folder, kTraySize, *p);
  // serveCopy writes nothing when it returns false, so an error can still be sent.
  if (!copy || !serveCopy(w, *copy, "max-age=3600")) sendError(w, 500, "That photo could not be opened.");
}

void handlePhotos(Studio& s, Response& w, const Request&) {
  // Held until the answer is built, because the known people and moments are used through a
  // reference, not a copy.
  std::lock_guard lock(s.mu);
  const peopleCache& known = moments(s.sess, editContextOf(s));
  sendJSON(w, photoViews(s.sess.shoot, trayFactsFor(s.sess.shoot, known.partners, known.people, known.inMoments,
                                                    known.chapters)));
}

// The photo record a thumbnail request names: the shoot's photo at that id, else the album's own
// photo marked missing. A copy of a photo in the album shows its original.
std::optional<photo::Photo> albumPhoto(const session& sess, int64_t id) {
  // CopyOf holds the original's id plus one, with 0 for no copy: a CopyOf of 8 turns the id into
  // 7.
  if (sess.design) {
    for (const photo::Photo& p : sess.design->photos) {
      if (p.ID == id && p.CopyOf > 0) {
        id = p.CopyOf - 1;
        break;
      }
    }
  }
  // A shoot photo's id is its index in the list.
  if (id >= 0 && id < static_cast<int64_t>(sess.shoot.size())) return sess.shoot[static_cast<size_t>(id)];
  if (sess.design) {
    // Only ids outside the shoot get this far, and only a photo marked missing is given back for
    // them.
    for (const photo::Photo& p : sess.design->photos) {
      if (p.ID == id && p.Missing) return p;
    }
  }
  return std::nullopt;
}

void handleThumb(Studio& s, Response& w, const Request& r) {
  auto id = pathNumber(w, r, "id");
  if (!id) return;
  std::optional<photo::Photo> p;
  std::string folder;
  {
    // The record and the folder are copied out under the lock, so that decoding and serving below
    // do not hold up other requests.
    std::lock_guard lock(s.mu);
    p = albumPhoto(s.sess, *id);
    folder = s.sess.folder;
  }
  if (!p) {
    sendError(w, 404, "There is no photo with that number.");
    return;
  }
  // Anything but exactly "spread", a missing value included, gives the tray size.
  const int size = r.queryValue("size") == "spread" ? kSpreadSize : kTraySize;
  const thumbCache cache{s.cacheRoot};
  // A missing photo has no original to make a copy from, so only a copy already in the cache can
  // be served. "no-store" keeps the browser from holding on to it after the photo comes back.
  if (p->Missing) {
    if (!serveCopy(w, cache.path(folder, p->Path, size), "no-store")) {
      sendError(w, 404, "This photo is no longer in the album's folder.");
    }
    return;
  }
  auto copy = cache.ensure(folder, size, *p);
  if (!copy) {
    sendError(w, 500, "That photo could not be opened: " + copy.error().message());
    return;
  }
  if (!serveCopy(w, *copy, "max-age=86400")) sendError(w, 500, "That photo could not be opened: not a file");
}

}  // namespace

core::json::Value aiProgress::json() const {
  core::json::Value v = core::json::Value::object();
  v["stage"] = stage;
  v["done"] = done;
  v["total"] = total;
  v["looked"] = looked;
  // Sent only when there is an error, so a reader can test for the key itself.
  if (!error.empty()) v["error"] = error;
  return v;
}

core::json::Value stateView(Studio& s) {
  const session& sess = s.sess;
  core::json::Value v = core::json::Value::object();
  v["folder"] = sess.folder;
  v["teamOrder"] = isTeamOrder(sess.folder);
  v["shootKey"] = sess.shootKey;
  v["photoCount"] = static_cast<int64_t>(sess.shoot.size());
  v["scan"] = s.scan.progress().json();
  v["guidelines"] = guide::ToJSON(sess.guidelines);
  v["recommended"] = guide::ToJSON(sess.recommended);
  v["hasAlbum"] = bool(sess.design);
  v["savedAlbum"] = !s.savedAlbumFile().empty();
  v["projectId"] = sess.projectID;
  // The fixes are worked out from the shoot on each call, and the key is left out when there are
  // none.
  if (auto fixes = photo::ClockFixes(sess.shoot); !fixes.empty()) {
    core::json::Value list = core::json::Value::array();
    // to_text gives JSON text, so it is parsed back into a value that can sit in the list.
    for (const auto& f : fixes) list.push_back(*core::json::parse(core::json::to_text(f)));
    v["clockFixes"] = std::move(list);
  }
  if (auto warnings = photo::ClockWarnings(sess.shoot); !warnings.empty()) {
    core::json::Value list = core::json::Value::array();
    for (const auto& c : warnings) list.push_back(*core::json::parse(core::json::to_text(c)));
    v["clockWarnings"] = std::move(list);
  }
  // Left out when false, so a reader must take a missing key as no.
  if (sess.facesPending) v["facesPending"] = true;
  v["photoAI"] = sess.photoAI.json();
  return v;
}

void addShootRoutes(Studio& s, Router& routes) {
  routes.add("GET /api/state", withStudio(s, handleState));
  routes.add("POST /api/folder/choose", withStudio(s, handleChooseFolder));
  routes.add("POST /api/scan/stop", withStudio(s, handleStopScan));
  routes.add("POST /api/folder/open", withStudio(s, handleOpenFolder));
  routes.add("POST /api/folder/peek", withStudio(s, handlePeek));
  routes.add("GET /api/folder/preview", withStudio(s, handleFolderPreview));
  routes.add("GET /api/photos", withStudio(s, handlePhotos));
  // The name in braces must stay "id", which is the name handleThumb asks for.
  routes.add("GET /api/photos/{id}/thumb", withStudio(s, handleThumb));
}

}  // namespace studio

/*
 * Answers the local routes of the design service and carries a finished design from the service
 * into the open album. The work has two halves that meet in a file: handleUseDesign downloads the
 * design, saves it at incomingDesignPath and opens the album, while useIncomingDesign reads that
 * path and puts the design in the session. orderSteps reads the service's job list for both the
 * refresh route and designSentAt. The library record keeps the progress: designSeen is set after
 * the download is saved, designStatus when the design is installed.
 */
#include "studio/design_service.h"

#include <filesystem>

#include "atomicfile/atomicfile.h"
#include "core/json_fields.h"
#include "projects/projects.h"
#include "studio/answers.h"
#include "studio/edit/design_file.h"
#include "studio/library.h"
#include "studio/routes.h"
#include "studio/studio.h"

namespace studio {

namespace fs = std::filesystem;

namespace {

// Set on the album's record here once its design is installed, whereas kReview is a status looked
// for in the service's history.
inline constexpr const char* kOpened = "opened";
inline constexpr const char* kReview = "review";

// The service's job list: keys are matched without letter case.
#define STUDIO_DESIGN_EVENT_FIELDS(F) \
  F(std::string, Status, kept)        \
  F(core::Time, At, kept)
struct designEvent {
  TV_DECLARE_FIELDS(STUDIO_DESIGN_EVENT_FIELDS)
};
TV_WALK_FIELDS(designEvent, STUDIO_DESIGN_EVENT_FIELDS)

#define STUDIO_DESIGN_JOB_FIELDS(F) \
  F(std::string, ID, kept)          \
  F(std::string, Status, kept)      \
  F(std::vector<designEvent>, History, kept)
struct designJob {
  TV_DECLARE_FIELDS(STUDIO_DESIGN_JOB_FIELDS)
};
TV_WALK_FIELDS(designJob, STUDIO_DESIGN_JOB_FIELDS)

std::string designPath(const std::string& job) { return "/v1/designs/" + escapeSegment(job); }

void handleSendProgress(Studio& s, Response& w, const Request&) { sendJSON(w, s.sending.progress().json()); }

void handleRefreshDesigns(Studio& s, Response& w, const Request& r) {
  const appState st = s.loadAppState();
  // Without a connection or a sign-in the library answers as it stands.
  if (!s.online.empty() && !st.token.empty()) {
    // A failed request for the jobs is passed over, and the library is still listed with the
    // statuses it already had.
    if (auto steps = orderSteps(s, st.token)) {
      for (const orderStep& step : *steps) s.orders.noteDesignStatus(step.ID, step.Status, step.DesignSent);
    }
  }
  handleProjects(s, w, r);
}

void handleUseDesign(Studio& s, Response& w, const Request& r) {
  auto id = projectIDOf(w, r);
  if (!id) return;
  auto record = s.library->Get(*id);
  const appState st = s.loadAppState();
  // A missing record, an album with no job, no service address and no sign-in all get the same
  // 409, before any request goes out. The record is tested first because the next condition reads
  // through it.
  if (!record || record->designJob.empty() || s.online.empty() || st.token.empty()) {
    sendError(w, 409, "There's no design for this album.");
    return;
  }
  const std::string job = record->designJob;
  // The review time is asked for before the design is fetched. If a newer review arrives between
  // the two requests, the older time is recorded, so the next refresh can still tell that review
  // is new.
  const core::Time sent = designSentAt(s, job, st.token);
  core::json::Value design;
  if (auto got = s.callOnlineVia(s.ordinaryClient, "GET", designPath(job) + "/design", st.token, nullptr, &design);
      !got) {
    sendError(w, 502, got.error().message());
    return;
  }
  // The data folder holds the photographer's sign-in and library: private, whoever makes it first.
  auto saved = atomicfile::MakeFolders(s.data, 0700);
  // The file is written only if the folder was made, so the single check below reports whichever
  // step failed.
  if (saved) saved = saveIncoming(incomingDesignPath(s, *id), core::json::dump(design));
  if (!saved) {
    sendError(w, 500, "The design couldn't be saved on this device: " + saved.error().message());
    return;
  }
  (void)s.library->Update(*id, [&](projects::Project& p) { p.designSeen = sent; });
  // The record is read again so that the opened project has the new designSeen; the earlier copy
  // serves if it can't be read.
  openProject(s, w, s.library->Get(*id).value_or(*record));
}

}  // namespace

std::string incomingDesignPath(const Studio& s, const std::string& albumID) {
  // The id becomes a file name, so it has to pass validID first. Callers rely on the empty result:
  // saveIncoming fails on it and useIncomingDesign returns.
  if (!projects::validID(albumID) || s.data.empty()) return {};
  return (fs::path(s.data) / "incoming" / (albumID + std::string(kDesignExtension))).string();
}

core::Result<std::vector<orderStep>> orderSteps(Studio& s, const std::string& token) {
  core::json::Value reply;
  if (auto got = s.callOnlineVia(s.ordinaryClient, "GET", "/v1/designs", token, nullptr, &reply); !got) {
    return core::fail(got.error().err);
  }
  if (!reply.is_array()) return core::fail(core::json::wrong_kind("a list of design jobs", reply));
  std::vector<orderStep> out;
  out.reserve(reply.size());
  for (const core::json::Value& item : reply) {
    designJob j;
    // One entry that can't be read fails the whole list, so callers don't act on part of it.
    if (auto read = core::json::read_value(item, j); !read) return core::fail(read.error());
    orderStep step{.ID = j.ID, .Status = j.Status, .DesignSent = {}};
    for (const designEvent& e : j.History) {
      // Each review overwrites the one before, so the last in listed order wins. With review on 1
      // January, changes on 5 January and review on 1 February, DesignSent is 1 February.
      if (e.Status == kReview) step.DesignSent = e.At;
    }
    out.push_back(std::move(step));
  }
  return out;
}

core::Time designSentAt(Studio& s, const std::string& job, const std::string& token) {
  auto steps = orderSteps(s, token);
  if (!steps) return {};
  for (const orderStep& step : *steps) {
    if (step.ID == job) return step.DesignSent;
  }
  return {};
}

// incoming/ is in the data folder, which stays private to the user whichever writer makes it.
core::Status saveIncoming(const std::string& path, std::string_view bytes) {
  if (path.empty()) return core::fail(core::Error("this album has no place for a design"));
  if (auto made = atomicfile::MakeFolders(fs::path(path).parent_path().string(), 0700); !made) return made;
  return atomicfile::Write(path, bytes, 0644, 0700);
}

// Each check returns before the session is touched, so a design that can't be read or doesn't fit
// leaves both the open album and the download as they were.
void useIncomingDesign(Studio& s) {
  const std::string path = incomingDesignPath(s, s.sess.projectID);
  if (path.empty()) return;
  auto bytes = atomicfile::ReadWhole(path);
  if (!bytes) return;
  auto file = readDesignFile(*bytes);
  if (!file) return;
  auto a = albumFrom(s.sess.shoot, *file);
  if (!a) return;
  if (!checkOutsideDesign(*a)) return;
  s.sess.startAlbum(*a);
  // The design replaces the album outright: undo must not lead back into the one it replaced.
  s.sess.history.clear();
  // The design is in the album's own file before its download goes, so that a crash now loses
  // nothing.
  if (s.writeOpenAlbum()) {
    // The download is removed only after the album was written. If that write fails, the file
    // stays and is read again at the next opening. The error code keeps a failed removal from
    // throwing.
    std::error_code ec;
    fs::remove(path, ec);
  }
  (void)s.library->Update(s.sess.projectID, [](projects::Project& p) { p.designStatus = kOpened; });
}

void addDesignServiceRoutes(Studio& s, Router& routes) {
  routes.add("GET /api/send-for-design", withStudio(s, handleSendProgress));
  routes.add("POST /api/designs/refresh", withStudio(s, handleRefreshDesigns));
  routes.add("POST /api/projects/{id}/use-design", withStudio(s, handleUseDesign));
  routes.add("POST /api/album/design-file", withAlbum(s, handleSaveDesignFile));
}

}  // namespace studio

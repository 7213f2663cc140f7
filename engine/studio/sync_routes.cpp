// The routes of keeping albums online: the status, the mode and the two nudges. The work is the
// syncer's (cloudsync); these only read and store app.json and answer the status.
#include <string>

#include "core/json_fields.h"
#include "studio/answers.h"
#include "studio/routes.h"
#include "studio/studio.h"

namespace studio {
namespace {

#define STUDIO_SYNC_MODE_BODY_FIELDS(F) \
  F(std::string, mode, kept)
struct syncModeBody {
  TV_DECLARE_FIELDS(STUDIO_SYNC_MODE_BODY_FIELDS)
};
TV_WALK_FIELDS(syncModeBody, STUDIO_SYNC_MODE_BODY_FIELDS)

void answerStatus(Studio& s, Response& w) { sendJSON(w, cloudsync::toJSON(s.syncing.syncNow())); }

void handleSyncStatus(Studio& s, Response& w, const Request&) { answerStatus(s, w); }

void handleSyncMode(Studio& s, Response& w, const Request& r) {
  syncModeBody body;
  if (!readJSON(w, r, body)) return;
  if (body.mode != cloudsync::ModeOff && body.mode != cloudsync::ModeAuto && body.mode != cloudsync::ModeManual) {
    sendError(w, 400, "Choose Off, Automatic or Manual.");
    return;
  }
  // The save wakes the loop.
  if (auto saved = s.changeAppState([&](appState& st) { st.sync = body.mode; }); !saved) {
    sendError(w, 500, "That couldn't be saved: " + saved.error().message());
    return;
  }
  answerStatus(s, w);
}

void handleSyncNow(Studio& s, Response& w, const Request&) {
  s.syncing.wake();
  answerStatus(s, w);
}

void handleKeptSeen(Studio& s, Response& w, const Request&) {
  s.syncing.set([](cloudsync::syncStatus& st) { st.kept.clear(); });
  answerStatus(s, w);
}

}  // namespace

void addSyncRoutes(Studio& s, Router& routes) {
  routes.add("GET /api/sync", withStudio(s, handleSyncStatus));
  routes.add("POST /api/sync", withStudio(s, handleSyncMode));
  routes.add("POST /api/sync/now", withStudio(s, handleSyncNow));
  routes.add("POST /api/sync/kept-seen", withStudio(s, handleKeptSeen));
}

}  // namespace studio

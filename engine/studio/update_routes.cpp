// The update routes: the status, the two nudges of the loop, the mode and installing now. The
// work is the updater's (updates); these only store app.json's mode and answer the status.
#include <string>

#include "core/json_fields.h"
#include "core/log.h"
#include "studio/answers.h"
#include "studio/reports.h"
#include "studio/routes.h"
#include "studio/studio.h"

namespace studio {
namespace {

#define STUDIO_UPDATE_MODE_BODY_FIELDS(F) F(std::string, mode, kept)
struct updateModeBody {
  TV_DECLARE_FIELDS(STUDIO_UPDATE_MODE_BODY_FIELDS)
};
TV_WALK_FIELDS(updateModeBody, STUDIO_UPDATE_MODE_BODY_FIELDS)

void answerUpdate(Response& w, const updates::updateStatus& st) { sendJSON(w, updates::toJSON(st)); }

void handleUpdateStatus(Studio& s, Response& w, const Request&) { answerUpdate(w, s.updates.updateNow()); }

// Answers the state as it stood: the check's outcome shows in a later status.
void handleUpdateCheck(Studio& s, Response& w, const Request&) {
  updates::updateStatus before = s.updates.updateNow();
  s.updates.wake();
  answerUpdate(w, before);
}

void handleUpdateGet(Studio& s, Response& w, const Request&) {
  s.updates.wake();
  answerUpdate(w, s.updates.updateNow());
}

void handleUpdateMode(Studio& s, Response& w, const Request& r) {
  updateModeBody body;
  if (!readJSON(w, r, body)) return;
  if (body.mode != "" && body.mode != "auto") return sendError(w, 400, "Choose Ask me or Automatic.");
  if (auto saved = s.changeAppState([&](appState& st) { st.updates = body.mode; }); !saved) {
    return sendError(w, 500, "That couldn't be saved: " + saved.error().message());
  }
  s.updates.wake();
  answerUpdate(w, s.updates.updateNow());
}

void handleInstallUpdate(Studio& s, Response& w, const Request&) {
  if (!s.updates.canInstallNow()) return sendError(w, 409, updates::kNothingReady);
  if (auto saved = s.autosaveNow(); !saved) core::logf("the open album couldn't be saved: {}", saved.error().message());
  if (auto put = s.updates.installNow(); !put) return sendError(w, 500, put.error().message());
  answerUpdate(w, s.updates.updateNow());
}

}  // namespace

void addUpdateStatusRoutes(Studio& s, Router& routes) {
  routes.add("GET /api/update", withStudio(s, handleUpdateStatus));
  routes.add("POST /api/update/check", withStudio(s, handleUpdateCheck));
  routes.add("POST /api/update/get", withStudio(s, handleUpdateGet));
  routes.add("POST /api/update/mode", withStudio(s, handleUpdateMode));
  routes.add("POST /api/update/install", withStudio(s, handleInstallUpdate));
}

}  // namespace studio

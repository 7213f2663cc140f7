// The routes that read and change the application-wide settings in app.json. They belong to
// the account group, which the sign-in routes share.
#include <string>

#include "studio/answers.h"
#include "studio/app_state.h"
#include "studio/studio.h"

namespace studio {
namespace {

struct themeBody {
  std::string theme;
};
core::Status readInto(const core::json::Value& v, themeBody& b) { return core::json::get(v, "theme", b.theme); }

struct secondsBody {
  int64_t seconds = 0;
};
core::Status readInto(const core::json::Value& v, secondsBody& b) { return core::json::get(v, "seconds", b.seconds); }

bool knownTheme(const std::string& t) { return t.empty() || t == "midnight" || t == "warm" || t == "light"; }

bool listedInterval(int64_t s) { return s == 3 || s == 10 || s == 30 || s == 60 || s == 300; }

}  // namespace

void Studio::addAccountRoutes(Router& routes) {
  routes.add("POST /api/app/onboarded", [this](Response& w, const Request& r) { handleOnboarded(w, r); });
  routes.add("POST /api/app/theme", [this](Response& w, const Request& r) { handleTheme(w, r); });
  routes.add("POST /api/app/autosave", [this](Response& w, const Request& r) { handleAutosave(w, r); });
  routes.add("POST /api/app/choose-photo-app", [this](Response& w, const Request& r) { handleChoosePhotoApp(w, r); });
}

void Studio::handleOnboarded(Response& w, const Request&) {
  // A failed save is not reported: the introduction simply shows again at the next start.
  (void)changeAppState([](appState& s) { s.onboarded = true; });
  w.status = 204;
}

void Studio::handleTheme(Response& w, const Request& r) {
  themeBody b;
  if (!readJSON(w, r, b)) return;
  if (!knownTheme(b.theme)) {
    sendError(w, 400, "This appearance isn't available.");
    return;
  }
  (void)changeAppState([&](appState& s) { s.theme = b.theme; });
  w.status = 204;
}

void Studio::handleAutosave(Response& w, const Request& r) {
  secondsBody b;
  if (!readJSON(w, r, b)) return;
  if (!listedInterval(b.seconds)) {
    sendError(w, 400, "Choose one of the auto-save times.");
    return;
  }
  int seconds = static_cast<int>(b.seconds);
  (void)changeAppState([&](appState& s) { s.autosaveSeconds = seconds; });
  autosaveSeconds.store(seconds);
  w.status = 204;
}

void Studio::handleChoosePhotoApp(Response& w, const Request&) {
  std::string path = pickProgram ? pickProgram() : std::string();
  if (!path.empty()) (void)changeAppState([&](appState& s) { s.editor = path; });
  core::json::Value v = core::json::Value::object();
  v["path"] = path;
  sendJSON(w, v);
}

}  // namespace studio

// The routes that read and change the application-wide settings in app.json. They belong to
// the account group, which the sign-in routes share.
#include <functional>
#include <string>

#include "core/log.h"
#include "core/json_fields.h"
#include "studio/answers.h"
#include "studio/app_state.h"
#include "studio/routes.h"
#include "studio/studio.h"

namespace studio {
namespace {

#define STUDIO_THEME_BODY_FIELDS(F) \
  F(std::string, theme, kept)
struct themeBody {
  TV_DECLARE_FIELDS(STUDIO_THEME_BODY_FIELDS)
};
TV_WALK_FIELDS(themeBody, STUDIO_THEME_BODY_FIELDS)
#define STUDIO_SECONDS_BODY_FIELDS(F) \
  F(int64_t, seconds, kept)
struct secondsBody {
  TV_DECLARE_FIELDS(STUDIO_SECONDS_BODY_FIELDS)
};
TV_WALK_FIELDS(secondsBody, STUDIO_SECONDS_BODY_FIELDS)
bool knownTheme(const std::string& t) { return t.empty() || t == "midnight" || t == "warm" || t == "light"; }

// Keep this list equal to the one in autosaveInterval: a time accepted here but missing there
// would be stored and then count as 3.
bool listedInterval(int64_t s) { return s == 3 || s == 10 || s == 30 || s == 60 || s == 300; }

// A setting whose save failed still answers as saved: the page goes on, and the log tells why
// the setting came back at the next start.
void keepSetting(Studio& s, const char* what, const std::function<void(appState&)>& edit) {
  if (auto saved = s.changeAppState(edit); !saved) core::logf("the {} couldn't be saved: {}", what, saved.error().message());
}

void handleOnboarded(Studio& s, Response& w, const Request&) {
  keepSetting(s, "end of the introduction", [](appState& st) { st.onboarded = true; });
  w.status = 204;
}

void handleTheme(Studio& s, Response& w, const Request& r) {
  themeBody b;
  if (!readJSON(w, r, b)) return;
  // The empty theme passes on purpose of the check and clears the stored choice. A body without
  // the member leaves b.theme empty too, so it has the same effect.
  if (!knownTheme(b.theme)) {
    sendError(w, 400, "This appearance isn't available.");
    return;
  }
  keepSetting(s, "appearance", [&](appState& st) { st.theme = b.theme; });
  w.status = 204;
}

void handleAutosave(Studio& s, Response& w, const Request& r) {
  secondsBody b;
  if (!readJSON(w, r, b)) return;
  if (!listedInterval(b.seconds)) {
    sendError(w, 400, "Choose one of the auto-save times.");
    return;
  }
  // The list was checked on the 64-bit value, so nothing is lost here: seconds is at most 300.
  // Narrowing before the check would let 4294967299 through as 3.
  int seconds = static_cast<int>(b.seconds);
  (void)s.changeAppState([&](appState& st) { st.autosaveSeconds = seconds; });
  // The running service holds the interval in this atomic, apart from the file, so a change has to
  // reach both.
  s.autosaveSeconds.store(seconds);
  w.status = 204;
}

void handleChoosePhotoApp(Studio& s, Response& w, const Request&) {
  // pickProgram may be unset, and calling an empty std::function throws. An empty path stands for
  // no choice: the stored editor stays as it was, and the page still gets a 200 with an empty
  // path.
  std::string path = s.pickProgram ? s.pickProgram() : std::string();
  if (!path.empty()) (void)s.changeAppState([&](appState& st) { st.editor = path; });
  core::json::Value v = core::json::Value::object();
  v["path"] = path;
  sendJSON(w, v);
}

}  // namespace

// The handlers above share one shape, Studio, Response and Request, and withStudio binds the
// Studio so that the router can call them.
void addAccountRoutes(Studio& s, Router& routes) {
  addAppViewRoute(s, routes);
  routes.add("POST /api/app/onboarded", withStudio(s, handleOnboarded));
  addSignInRoutes(s, routes);
  addPictureRoutes(s, routes);
  routes.add("POST /api/app/theme", withStudio(s, handleTheme));
  routes.add("POST /api/app/autosave", withStudio(s, handleAutosave));
  routes.add("POST /api/app/choose-photo-app", withStudio(s, handleChoosePhotoApp));
}

}  // namespace studio

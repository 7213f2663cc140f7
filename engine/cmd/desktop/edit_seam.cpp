// The program with a seam for tests: the shipped program's own start-up and run, and once the
// service is up it signs up, builds an album from a folder and edits it through the service's
// handler, as the window would (the browser door refuses edits). A test can then stop it and find
// the edit on disk. Test-only: it is never installed.
// Environment: TV_SEAM_PHOTOS, a folder of photos; TV_SEAM_WORDS, the words put on a spread.
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "core/error.h"
#include "core/json.h"
#include "core/log.h"
#include "desktop/start.h"
#include "studio/saving.h"
#include "studio/studio.h"

namespace {

core::Result<std::string> editAnAlbum(studio::Studio& s) {
  const char* photos = std::getenv("TV_SEAM_PHOTOS");
  const char* words = std::getenv("TV_SEAM_WORDS");
  if (photos == nullptr || words == nullptr) return core::fail("TV_SEAM_PHOTOS and TV_SEAM_WORDS must be set");
  studio::HTTPHandler handler = s.Handler();
  auto call = [&](const char* method, const std::string& target, const core::json::Value& body) {
    return handler(studio::NewRequest(method, target, body.is_null() ? std::string() : body.dump()));
  };
  auto refused = [](const char* what, const studio::Response& r) {
    return core::fail(core::errorf("{} answered {}: {}", what, r.status, r.body));
  };

  core::json::Value account = core::json::Value::object();
  account["name"] = "Ana Reyes";
  account["studio"] = "Reyes Photography";
  account["email"] = "ana@example.com";
  account["password"] = "Lantern-Fields-42";
  account["country"] = "GB";
  account["phone"] = "07700 900123";
  if (auto r = call("POST", "/api/account/signup", account); r.status != 200) return refused("sign-up", r);
  // Auto-save far away: only the stop can save what follows.
  core::json::Value autosave = core::json::Value::object();
  autosave["seconds"] = 300;
  if (auto r = call("POST", "/api/app/autosave", autosave); r.status != 204) return refused("auto-save", r);
  core::json::Value folder = core::json::Value::object();
  folder["folder"] = photos;
  if (auto r = call("POST", "/api/folder/open", folder); r.status != 202) return refused("opening the folder", r);
  core::json::Value state;
  for (auto end = std::chrono::steady_clock::now() + std::chrono::minutes(5);;) {
    auto polled = core::json::parse(call("GET", "/api/state", {}).body);
    if (!polled) return core::fail("the state could not be read");
    state = *polled;
    if (!state["scan"]["running"].get<bool>()) break;
    if (std::chrono::steady_clock::now() > end) return core::fail("the scan did not end");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (state["scan"]["error"] != "") return core::fail(core::errorf("the scan failed: {}", state["scan"]["error"].dump()));
  core::json::Value build = core::json::Value::object();
  build["guidelines"] = state["recommended"]["guidelines"];
  auto built = call("POST", "/api/build", build);
  if (built.status != 200) return refused("building", built);
  const size_t spreads = (*core::json::parse(built.body))["spreads"].size();
  core::json::Value text = core::json::Value::object();
  text["text"] = words;
  for (size_t i = 0; i < spreads; i++) {
    if (call("POST", "/api/spreads/" + std::to_string(i) + "/texts", text).status != 200) continue;
    if (auto saved = call("GET", "/api/album/saved", {}); saved.body != "{\"saved\":false}\n") return refused("the saved check", saved);
    return studio::autosavePath(s.data, studio::shortHash(photos));
  }
  return core::fail("no spread took the words");
}

}  // namespace

int main(int argc, char** argv) {
  return desktop::run(argc, argv, [](studio::Studio& s) {
    if (auto edited = editAnAlbum(s)) {
      core::logf("test seam: the album was edited and saves to {}", *edited);
    } else {
      core::logf("test seam: the album couldn't be edited: {}", edited.error().message());
    }
  });
}

// Earlier looks of one spread, found by the spread's key in the undo history's copies, and
// putting one of them back without undoing anything else.
#include "album/json.h"
#include "studio/answers.h"
#include "studio/routes.h"
#include "studio/session.h"
#include "studio/spread_tools.h"
#include "studio/studio.h"

namespace studio {

namespace {

// Bounds how many looks one answer lists; older ones are left out.
constexpr size_t kMostLooks = 8;

// The spread's whole content, its place and key left out: equal texts are the same look.
std::string lookText(album::Spread s) {
  // s is a copy, so clearing its place and key leaves the album alone. Without this a spread that
  // had only moved would seem to have a new look.
  s.index = 0;
  s.key.clear();
  return core::json::to_text(s);
}

// The pointer leads into the album passed in and holds only while its spreads stay put; it is null
// if no spread has the key.
const album::Spread* spreadWithKey(const album::Album& a, const std::string& key) {
  for (const auto& s : a.spreads) {
    if (s.key == key) return &s;
  }
  return nullptr;
}

}  // namespace

// Walks the undo copies from the newest back and lists a look where it differs from the one listed
// before it, starting from the live spread. The spread must exist; keys are ensured first because
// the search goes by them.
core::json::Value session::pastLooks(int64_t spread) {
  ensureKeys(*design);
  const album::Spread& live = design->spreads[spread];
  std::string lastSeen = lookText(live);
  core::json::Value out = core::json::Value::array();
  for (int64_t i = static_cast<int64_t>(history.earlier.size()) - 1; i >= 0 && out.size() < kMostLooks; --i) {
    const album::Spread* s = spreadWithKey(history.earlier[i].doc, live.key);
    if (!s) continue;
    std::string text = lookText(*s);
    // Only neighbours are compared: a look that was left and later returned to is listed again.
    if (text == lastSeen) continue;
    // Copy i was taken just before change i, so the label names the change that ended this look.
    const historyStep& st = history.earlierSteps[i];
    core::json::Value v = core::json::Value::object();
    // The place in the history is what lookAt takes back, so it is good only until the history
    // changes.
    v["step"] = i;
    v["at"] = core::format_rfc3339(st.at);
    v["label"] = st.label;
    v["photos"] = static_cast<int64_t>(s->boxes.size());
    out.push_back(std::move(v));
    lastSeen = std::move(text);
  }
  return out;
}

// Returns a copy and not a pointer, since the caller adds to the history before using it. A step
// outside the history and a copy without this spread both give nothing.
std::optional<album::Spread> session::lookAt(int64_t spread, int64_t stepAt) {
  ensureKeys(*design);
  if (stepAt < 0 || stepAt >= static_cast<int64_t>(history.earlier.size())) return std::nullopt;
  const album::Spread* s = spreadWithKey(history.earlier[stepAt].doc, design->spreads[spread].key);
  if (!s) return std::nullopt;
  return *s;
}

void session::putLook(int64_t spread, const album::Spread& earlier) {
  album::Spread& live = design->spreads[spread];
  album::Spread put = earlier;
  // The spread may have moved since, so it keeps its present place, and its key keeps linking it
  // to its older looks.
  put.index = live.index;
  put.key = live.key;
  live = std::move(put);
  resetLayoutOptions(spread);
}

namespace {

void handlePastLooks(Studio& s, Response& w, const Request&, int64_t index) { sendJSON(w, s.sess.pastLooks(index)); }

struct restoreBody {
  int64_t step = 0;
};

core::Status readInto(const core::json::Value& v, restoreBody& b) { return core::json::get(v, "step", b.step); }

void handleRestoreLook(Studio& s, Response& w, const Request& r, int64_t index) {
  restoreBody body;
  if (!readJSON(w, r, body)) return;
  auto earlier = s.sess.lookAt(index, body.step);
  if (!earlier) {
    sendError(w, 404, "This earlier version of the spread is no longer available.");
    return;
  }
  // Remembered after the look was found, so a refused request adds no step, and before it is put
  // in, so undo returns to the present look.
  s.sess.remember(r.changeLabel);
  s.sess.putLook(index, *earlier);
  sendJSON(w, s.sess.albumView());
}

}  // namespace

// The past looks of a spread go with the spread tools.
void addSpreadToolRoutes(Studio& s, Router& routes) {
  routes.add("POST /api/spreads/{index}/duplicate", withSpread(s, handleDuplicateSpread), spreadLabel("Copied %s"));
  routes.add("POST /api/spreads/{index}/flip", withSpread(s, handleFlipSpread),
             spreadLabel("Swapped the left and right pages of %s"));
  routes.add("POST /api/spreads/{index}/flip-page", withSpread(s, handleFlipPage));
  routes.add("POST /api/spreads/{index}/shuffle-photos", withSpread(s, handleShufflePhotos),
             spreadLabel("Mixed up which photo goes where on %s"));
  routes.add("POST /api/spreads/{index}/layer", withSpread(s, handleLayer), spreadLabel("Changed what's in front on %s"));
  routes.add("POST /api/spreads/{index}/photo-look", withSpread(s, handlePhotoLook),
             photosLabel("Photo look on %s", "Look on {} photos on {}"));
  routes.add("GET /api/spreads/{index}/past", withSpread(s, handlePastLooks));
  routes.add("POST /api/spreads/{index}/restore", withSpread(s, handleRestoreLook), spreadLabel("Put %s back as it was"));
  addSavedLayoutRoutes(s, routes);
}

}  // namespace studio

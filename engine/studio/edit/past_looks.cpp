/*
 * Walks the undo history backwards for states of one spread that differ from the state listed
 * after them, newest first. The step number in each entry is an index into history.earlier, which
 * lookAt takes to hand out a copy of the spread, and putLook writes such a copy over the live one.
 * Spreads are matched by key, so one that has changed place is still found.
 */
#include "studio/edit/past_looks.h"

#include "album/json.h"
#include "studio/edit/layout_choice.h"
#include "studio/edit/spread_tools.h"

namespace studio {

namespace {

constexpr size_t kMostLooks = 8;

// The spread's whole content, its place and key left out: equal texts are the same look.
std::string lookText(album::Spread s) {
  s.index = 0;
  s.key.clear();
  return core::json::to_text(s);
}

}  // namespace

core::json::Value pastLooks(session& sess, int64_t spread) {
  ensureKeys(*sess.design);
  const album::Spread& live = sess.design->spreads[spread];
  std::string lastSeen = lookText(live);
  core::json::Value out = core::json::Value::array();
  for (int64_t i = static_cast<int64_t>(sess.history.earlier.size()) - 1; i >= 0 && out.size() < kMostLooks; --i) {
    const album::Spread* s = sess.history.earlier[i].spreadWithKey(live.key);
    if (!s) continue;
    std::string text = lookText(*s);
    // Only neighbouring states are compared: with a live A and earlier states A, B, A, newest
    // first, B and the last A are listed.
    if (text == lastSeen) continue;
    const historyStep& st = sess.history.earlierSteps[i];
    core::json::Value v = core::json::Value::object();
    v["step"] = i;
    v["at"] = core::format_rfc3339(st.at);
    v["label"] = st.label;
    v["photos"] = static_cast<int64_t>(s->boxes.size());
    out.push_back(std::move(v));
    lastSeen = std::move(text);
  }
  return out;
}

std::optional<album::Spread> lookAt(session& sess, int64_t spread, int64_t stepAt) {
  ensureKeys(*sess.design);
  if (stepAt < 0 || stepAt >= static_cast<int64_t>(sess.history.earlier.size())) return std::nullopt;
  const album::Spread* s = sess.history.earlier[stepAt].spreadWithKey(sess.design->spreads[spread].key);
  if (!s) return std::nullopt;
  return *s;
}

void putLook(session& sess, int64_t spread, const album::Spread& earlier) {
  album::Spread& live = sess.design->spreads[spread];
  album::Spread put = earlier;
  // The live place and key replace the copied ones, so the spread stays where it is and later
  // lookups by key still find it.
  put.index = live.index;
  put.key = live.key;
  live = std::move(put);
  resetLayoutOptions(sess, spread);
}

}  // namespace studio

// Resets: one part of one spread back to a known state while everything else stays — its layout,
// its paper and decorations, its ornaments, or one photo's crop centre.
#include "studio/answers.h"
#include "studio/edit/box_edits.h"
#include "studio/edit/layout_choice.h"
#include "studio/edit/print_finishes.h"
#include "studio/routes.h"
#include "studio/studio.h"

namespace studio {

void resetLayout(session& sess, int64_t spread) {
  sess.setSpreadSpacing(spread, std::nullopt);
  tidySpread(sess, spread);
  const album::Spread& s = spreadAt(sess, spread);
  if (s.design == s.madeDesign || !(isFinish(s.design) || isFinish(s.madeDesign))) return;
  const std::string finish = isFinish(s.madeDesign) ? s.madeDesign : "";
  // A finish that cannot go back on (an opening page, say) leaves the new layout standing.
  (void)setPrints(sess, spread, finish);
}

void resetBackground(session& sess, int64_t spread) {
  album::Spread& s = spreadAt(sess, spread);
  const album::Look made = s.made.value_or(album::Look{});
  std::vector<album::Block> blocks;
  for (const auto& b : s.blocks)
    if (b.held) blocks.push_back(b);
  for (const auto& b : made.blocks)
    if (!b.held) blocks.push_back(b);
  s.background = made.background;
  s.rightPaper = made.rightPaper;
  s.pattern = made.pattern;
  s.backdrop = made.backdrop;
  s.texture = made.texture;
  s.ornaments = made.ornaments;
  s.blocks = std::move(blocks);
}

void restoreOrnaments(session& sess, int64_t spread) {
  album::Spread& s = spreadAt(sess, spread);
  if (s.made) s.ornaments = s.made->ornaments;
}

core::Status recentre(session& sess, int64_t spread, int64_t photo) {
  album::PhotoBox* box = firstBoxOf(spreadAt(sess, spread), photo);
  if (!box) return core::fail("that photo isn't on this spread");
  refocus(sess, *box);
  box->zoom = 0;
  box->tilt = 0;
  return {};
}

std::vector<std::pair<int64_t, std::pair<double, double>>> centres(const session& sess, int64_t spread) {
  std::vector<std::pair<int64_t, std::pair<double, double>>> out;
  for (album::PhotoBox box : sess.design->spreads[static_cast<size_t>(spread)].boxes) {
    refocus(sess, box);
    out.push_back({box.photoId, {box.focusX, box.focusY}});
  }
  return out;
}

namespace {

void handleResetLayout(Studio& s, Response& w, const Request& r, int64_t index) {
  s.sess.remember(r.changeLabel);
  resetLayout(s.sess, index);
  answer(s, w, {});
}

void handleResetBackground(Studio& s, Response& w, const Request& r, int64_t index) {
  s.sess.remember(r.changeLabel);
  resetBackground(s.sess, index);
  answer(s, w, {});
}

void handleRestoreOrnaments(Studio& s, Response& w, const Request& r, int64_t index) {
  s.sess.remember(r.changeLabel);
  restoreOrnaments(s.sess, index);
  answer(s, w, {});
}

struct recentreBody {
  int64_t photoId = 0;
};

core::Status readInto(const core::json::Value& v, recentreBody& b) { return core::json::get(v, "photoId", b.photoId); }

void handleRecentre(Studio& s, Response& w, const Request& r, int64_t index) {
  recentreBody b;
  if (!readJSON(w, r, b)) return;
  s.sess.remember(r.changeLabel);
  answer(s, w, recentre(s.sess, index, b.photoId));
}

void handleCentres(Studio& s, Response& w, const Request&, int64_t index) {
  core::json::Value out = core::json::Value::object();
  for (const auto& [id, focus] : centres(s.sess, index))
    out[std::to_string(id)] = core::json::Value::array({focus.first, focus.second});
  sendJSON(w, out);
}

}  // namespace

void addResetRoutes(Studio& s, Router& routes) {
  routes.add("POST /api/spreads/{index}/reset-layout", withSpread(s, handleResetLayout));
  routes.add("POST /api/spreads/{index}/background/reset", withSpread(s, handleResetBackground),
             spreadLabel("Background put back on %s"));
  routes.add("POST /api/spreads/{index}/ornaments/restore", withSpread(s, handleRestoreOrnaments),
             spreadLabel("Put the flowers and drawings back on %s"));
  routes.add("POST /api/spreads/{index}/recentre", withSpread(s, handleRecentre), spreadLabel("Centred a photo on %s"));
  routes.add("GET /api/spreads/{index}/centres", withSpread(s, handleCentres));
}

}  // namespace studio

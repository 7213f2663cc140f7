// Resets: one part of one spread back to a known state while everything else stays — its layout,
// its paper and decorations, its ornaments, or one photo's crop centre.
#include "studio/edit/arrangement.h"
#include "studio/edit/box_edits.h"
#include "studio/edit/layout_choice.h"
#include "studio/edit/print_finishes.h"

namespace studio {

void resetLayout(session& sess, int64_t spread) {
  setSpreadSpacing(sess, spread, std::nullopt);
  tidySpread(sess, spread);
  const album::Spread& s = spreadAt(sess, spread);
  if (s.design == s.madeDesign || !(covers::isFinish(s.design) || covers::isFinish(s.madeDesign))) return;
  const std::string finish = covers::isFinish(s.madeDesign) ? s.madeDesign : "";
  // A finish that cannot go back on (an opening page, say) leaves the new layout standing.
  (void)setPrints(sess, spread, finish);
}

void resetBackground(session& sess, int64_t spread) {
  album::Spread& s = spreadAt(sess, spread);
  album::Look made = s.made.value_or(album::Look{});
  // Panels that hold prints stay with their prints; the made look's free panels come back.
  std::vector<album::Block> blocks;
  for (const auto& b : s.blocks)
    if (b.held) blocks.push_back(b);
  for (const auto& b : made.blocks)
    if (!b.held) blocks.push_back(b);
  made.blocks = std::move(blocks);
  s.PutLook(made);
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

}  // namespace studio

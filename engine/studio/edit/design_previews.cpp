#include "studio/edit/design_previews.h"

#include <exception>
#include <string_view>
#include <vector>

#include "core/cleanup.h"
#include "core/log.h"
#include "covers/designs.h"
#include "studio/edit/album_aside.h"
#include "studio/edit/joining.h"
#include "studio/edit/keep_tweaks.h"
#include "studio/edit/layout_choice.h"
#include "studio/edit/own_colour.h"
#include "studio/edit/spread_designs.h"
#include "studio/edit/typed_cover_words.h"

namespace studio {

// The cover package's names this file uses.
using covers::featuredDesigns;
using covers::finishes;
using covers::isCoverDesign;
using covers::measurer;
using covers::paperLooks;

namespace {

constexpr std::string_view kCoverPrefix = "cover: ";

const orderedDesigns& orderedOf(const session& s) {
  static const orderedDesigns none;
  return s.ordered ? *s.ordered : none;
}

// Designs the cover with the name; whether it was made. A designer that throws counts as one that
// failed: one broken design must not take every other preview with it.
bool designed(session& sess, const editContext& ctx, int64_t index, std::string_view name, bool fresh,
              const measurer& m) {
  try {
    return designSpreadWith(sess, ctx, index, name, fresh, m).has_value();
  } catch (const std::exception& e) {
    core::logf("design previews: {} failed: {}", name, e.what());
    return false;
  }
}

std::map<std::string, album::Spread> coverPreviews(session& sess, const editContext& ctx, int64_t index,
                                                   const measurer& m) {
  const size_t at = static_cast<size_t>(index);
  fillWrote(sess, ctx, index, m);
  std::map<std::string, album::Spread> out;
  const std::string layoutName = sess.design->spreads[at].layoutName;
  albumAside aside(sess, index);
  core::Cleanup back{[&] { aside.putBack(); }};
  for (std::string_view id : featuredDesigns()) {
    if (designed(sess, ctx, index, id, false, m)) out.emplace(std::string(id), sess.design->spreads[at]);
    aside.again();
  }
  if (!layoutName.starts_with(kCoverPrefix)) return out;
  const std::string current = layoutName.substr(kCoverPrefix.size());
  if (designed(sess, ctx, index, current, true, m)) out.emplace("made", sess.design->spreads[at]);
  aside.again();
  if (isCoverDesign(current)) {
    album::Spread own;
    own.boxes.MarkArray();
    own.madeColour = ownCoverColour(sess, index, current);
    out.emplace("own", std::move(own));
  }
  return out;
}

std::map<std::string, album::Spread> lookPreviews(const session& sess, int64_t index) {
  const album::Spread& s = sess.design->spreads[static_cast<size_t>(index)];
  std::vector<int64_t> ids;
  for (const album::PhotoBox& b : s.boxes) ids.push_back(b.photoId);
  std::map<std::string, album::Spread> out;
  if (ids.empty()) return out;
  const album::Spec spec = specFor(sess, index);
  const orderedDesigns& designs = orderedOf(sess);
  const int64_t seed = seeded(sess.seed, index);
  std::vector<std::string_view> looks = finishes();
  looks.insert(looks.end(), paperLooks().begin(), paperLooks().end());
  for (std::string_view look : looks) {
    auto option = designs.designedLayout(spec, sess.design->photos, ids, look, seed);
    if (!option) continue;
    // The look as it would lie on this very spread: its boxes, paper, panels, grain and art; the
    // spread's own words stay, the words a design wrote give way to the look's.
    album::Spread preview = s;
    preview.boxes = album::List<album::PhotoBox>(std::move(option->Boxes));
    album::Look worn = lookOf(*option);
    worn.pattern = s.pattern;  // the spread's own pattern stays
    preview.PutLook(worn);
    std::erase_if(preview.texts, [](const album::TextBox& t) { return t.role == "design"; });
    for (album::TextBox& t : option->Texts) preview.texts.push_back(std::move(t));
    out.emplace(std::string(look), std::move(preview));
  }
  return out;
}

}  // namespace

std::map<std::string, album::Spread> designPreviews(session& sess, const editContext& ctx, int64_t index,
                                                    const measurer& m) {
  const std::string& kind = sess.design->spreads[static_cast<size_t>(index)].kind;
  if (kind == "opening" || kind == "closing") return {};
  if (kind == "cover") return coverPreviews(sess, ctx, index, m);
  return lookPreviews(sess, index);
}

}  // namespace studio

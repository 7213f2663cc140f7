#include "studio/edit/design_previews.h"

#include <algorithm>
#include <exception>
#include <string_view>
#include <vector>

#include "core/cleanup.h"
#include "core/format.h"
#include "core/log.h"
#include "covers/designs.h"
#include "studio/edit/album_aside.h"
#include "studio/edit/own_colour.h"
#include "studio/edit/spread_designs.h"
#include "studio/edit/typed_cover_words.h"

namespace studio {

// The cover package's names this file uses.
using covers::featuredDesigns;
using covers::finishes;
using covers::isCoverDesign;
using covers::madeLooks;
using covers::measurer;
using covers::paperLooks;

namespace {

constexpr std::string_view kCoverPrefix = "cover: ";

// Designs the spread with the name; whether it was made. A designer that throws counts as one that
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

// Each design tried on the spread as choosing it would leave it, the album put back after each.
template <class Ids>
void tryEach(session& sess, const editContext& ctx, int64_t index, const Ids& ids, albumAside& aside,
             const measurer& m, std::map<std::string, album::Spread>& out) {
  const size_t at = static_cast<size_t>(index);
  for (std::string_view id : ids) {
    if (designed(sess, ctx, index, id, false, m)) out.emplace(std::string(id), sess.design->spreads[at]);
    aside.again();
  }
}

bool isLook(std::string_view id) {
  const std::vector<std::string_view> looks = madeLooks();
  return std::find(looks.begin(), looks.end(), id) != looks.end();
}

std::map<std::string, album::Spread> coverPreviews(session& sess, const editContext& ctx, int64_t index,
                                                   const measurer& m) {
  const size_t at = static_cast<size_t>(index);
  fillWrote(sess, ctx, index, m);
  std::map<std::string, album::Spread> out;
  const std::string layoutName = sess.design->spreads[at].layoutName;
  albumAside aside(sess, index);
  core::Cleanup back{[&] { aside.putBack(); }};
  tryEach(sess, ctx, index, featuredDesigns(), aside, m, out);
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

// Each look as applying it leaves the spread: laid on the spread's own arrangement, over its own
// paper where a finish keeps it, every try taken back before the next.
std::map<std::string, album::Spread> lookPreviews(session& sess, const editContext& ctx, int64_t index,
                                                  const measurer& m) {
  const size_t at = static_cast<size_t>(index);
  std::map<std::string, album::Spread> out;
  if (sess.design->spreads[at].boxes.empty()) return out;
  albumAside aside(sess, index);
  core::Cleanup back{[&] { aside.putBack(); }};
  std::vector<std::string_view> looks = finishes();
  looks.insert(looks.end(), paperLooks().begin(), paperLooks().end());
  tryEach(sess, ctx, index, looks, aside, m, out);
  return out;
}

}  // namespace

std::map<std::string, album::Spread> designPreviews(session& sess, const editContext& ctx, int64_t index,
                                                    const measurer& m) {
  const std::string& kind = sess.design->spreads[static_cast<size_t>(index)].kind;
  if (kind == "opening" || kind == "closing") return {};
  if (kind == "cover") return coverPreviews(sess, ctx, index, m);
  return lookPreviews(sess, ctx, index, m);
}

core::Result<std::map<std::string, album::Spread>> designPreviews(session& sess, const editContext& ctx, int64_t index,
                                                                  const std::vector<std::string>& only,
                                                                  const measurer& m) {
  for (const std::string& id : only) {
    if (!covers::isCoverName(id) && !isLook(id)) return core::fail(core::errorf("unknown design {}", core::quote(id)));
  }
  const album::Spread& spread = sess.design->spreads[static_cast<size_t>(index)];
  if (spread.kind == "opening" || spread.kind == "closing") return std::map<std::string, album::Spread>{};
  const bool cover = spread.kind == "cover";
  if (!cover && spread.boxes.empty()) return std::map<std::string, album::Spread>{};
  std::vector<std::string_view> ids;
  for (const std::string& id : only) {
    if ((cover ? covers::isCoverName(id) : isLook(id)) && std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
  }
  std::map<std::string, album::Spread> out;
  if (ids.empty()) return out;
  // As for the featured designs: the words typed over the cover stay on every design tried.
  if (cover) fillWrote(sess, ctx, index, m);
  albumAside aside(sess, index);
  core::Cleanup back{[&] { aside.putBack(); }};
  tryEach(sess, ctx, index, ids, aside, m, out);
  return out;
}

}  // namespace studio

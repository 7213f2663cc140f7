/*
 * Puts a named design on a spread. designSpreadWith first settles the photos, names, date and
 * occasion, then routes by name: finishes and paper looks are applied at once, while a cover name
 * goes on through clearing, title, photo choice, drawing and the return of typed words. The
 * drawing itself sits behind the virtual methods of spreadDesigners, which pass straight on to the
 * design functions unless the session brings its own designers. From the first clearing until the
 * drawing succeeds, a failure must leave through putBack, which restores the spread and the cover
 * title.
 */
#include "studio/edit/spread_designs.h"

#include <algorithm>
#include <utility>

#include "core/format.h"
#include "covers/cover_designs.h"
#include "covers/designs.h"
#include "studio/edit/build.h"
#include "studio/edit/cover_words.h"
#include "studio/edit/designed_covers.h"
#include "studio/edit/layout_choice.h"
#include "studio/edit/print_finishes.h"
#include "studio/edit/spread_paper.h"
#include "studio/edit/typed_cover_words.h"

namespace studio {

// The cover package's names this file uses.
using covers::allUsed;
using covers::finishes;
using covers::flatWords;
using covers::isCoverDesign;
using covers::isCoverName;
using covers::measurer;
using covers::paperLooks;
using covers::quietLooks;
using covers::strongestUsed;

namespace {

bool among(const std::vector<std::string_view>& list, std::string_view name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

// The fallback object has no fields, so a single one can serve every session.
const spreadDesigners& designersOf(const session& sess) {
  static const spreadDesigners own;
  return sess.designers ? *sess.designers : own;
}

// The ids that are photos of the list, in their order.
std::vector<int64_t> photosOfList(const std::vector<photo::Photo>& photos, std::vector<int64_t> ids) {
  // Photo ids are also positions in the list: with 5 photos, 0 to 4 stay.
  std::erase_if(ids, [&](int64_t id) { return id < 0 || static_cast<size_t>(id) >= photos.size(); });
  return ids;
}

constexpr std::string_view kNoPhoto = "put a photo on this spread first";

}  // namespace

core::Status spreadDesigners::catalogue(session& sess, int64_t index, std::string_view id,
                                        const std::vector<int64_t>& picks, std::string_view title,
                                        std::string_view date, const measurer& m) const {
  return designNeutralCover(sess, index, id, picks, title, date, m);
}

core::Status spreadDesigners::quiet(session& sess, int64_t index, std::string_view id,
                                    const std::vector<int64_t>& picks, std::string_view title,
                                    std::string_view date) const {
  return designQuietCover(sess, index, id, picks, title, date);
}

core::Status spreadDesigners::classic(session& sess, int64_t index, std::string_view id,
                                      const std::vector<int64_t>& picks, std::string_view title,
                                      std::string_view date) const {
  return designCover(sess, index, id, picks, title, date);
}

core::Status spreadDesigners::finish(session& sess, int64_t index, std::string_view id) const {
  return setPrints(sess, index, id);
}

// A false result makes designSpreadWith answer that the design is unknown.
bool spreadDesigners::paperLook(session& sess, int64_t index, std::string_view id) const {
  return useBackgroundLook(sess, index, id);
}

std::vector<int64_t> coverPhotosNow(double pageWidth, const album::Spread& spread) {
  std::vector<album::PhotoBox> boxes(spread.boxes.begin(), spread.boxes.end());
  // The centre decides the page: with pages 10 wide, a box at x 8 and 6 wide has its centre at 11
  // and counts as front.
  auto front = [&](const album::PhotoBox& b) { return b.area.x + b.area.width / 2 >= pageWidth; };
  std::stable_sort(boxes.begin(), boxes.end(), [&](const album::PhotoBox& a, const album::PhotoBox& b) {
    if (front(a) != front(b)) return front(a);
    return a.area.width * a.area.height > b.area.width * b.area.height;
  });
  std::vector<int64_t> ids;
  for (const album::PhotoBox& b : boxes) {
    // A photo in several boxes keeps the place of its first box in the sorted order.
    if (std::find(ids.begin(), ids.end(), b.photoId) == ids.end()) ids.push_back(b.photoId);
  }
  return ids;
}

std::vector<int64_t> topUp(const std::vector<photo::Photo>& photos, const std::vector<int64_t>& pool,
                           std::vector<int64_t> picks, size_t n) {
  // Longer picks are returned whole, not cut down to n.
  if (picks.size() >= n) return picks;
  std::vector<int64_t> rest;
  for (int64_t id : pool) {
    if (std::find(picks.begin(), picks.end(), id) == picks.end()) rest.push_back(id);
  }
  // The strongest first, the pool's order among equals; only the few taken are put in order, and
  // each photo's strength is worked out once.
  std::vector<std::pair<double, size_t>> ranked;
  ranked.reserve(rest.size());
  for (size_t k = 0; k < rest.size(); ++k) {
    const int64_t id = rest[k];
    ranked.emplace_back(
        id >= 0 && static_cast<size_t>(id) < photos.size() ? photos[static_cast<size_t>(id)].Strength() : 0.0, k);
  }
  const size_t take = std::min(n - picks.size(), rest.size());
  // partial_sort does not keep equals in order, so the position k breaks ties. With n at 14, 12
  // picks and 5 left in rest, just 2 are sorted out and taken.
  std::partial_sort(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(take), ranked.end(),
                    [](const auto& a, const auto& b) { return a.first > b.first || (!(b.first > a.first) && a.second < b.second); });
  for (size_t k = 0; k < take; ++k) picks.push_back(rest[ranked[k].second]);
  return picks;
}

std::vector<int64_t> keptFirst(const std::vector<int64_t>& kept, const std::vector<int64_t>& picks) {
  std::vector<int64_t> out;
  for (const auto* list : {&kept, &picks}) {
    for (int64_t id : *list) {
      // Kept {5, 2} with picks {2, 9, 5} gives {5, 2, 9}.
      if (std::find(out.begin(), out.end(), id) == out.end()) out.push_back(id);
    }
  }
  return out;
}

core::Status designSpreadWith(session& sess, const editContext& ctx, int64_t index, std::string_view name,
                              bool fresh, const measurer& m) {
  album::Album& a = *sess.design;
  const size_t at = static_cast<size_t>(index);
  std::vector<int64_t> photos = photosOfList(a.photos, photoIDsOn(sess, index));
  // An empty spread borrows the album's strongest used photos; the call is refused here, before
  // any change, when those are missing too.
  if (photos.empty()) photos = photosOfList(a.photos, strongestUsed(a));
  if (photos.empty()) return core::fail(std::string(kNoPhoto));

  // Without a record's names, the names typed for the album are the only ones it has.
  if (std::string names = coupleNames(sess, ctx); !names.empty()) sess.designNames = std::move(names);
  // These session fields are set before the name is examined, and putBack does not restore them.
  sess.designDate = albumDate(sess);
  sess.designOccasion = occasionNow(sess, ctx);
  const spreadDesigners& designers = designersOf(sess);

  // Finishes and paper looks leave inside this branch, before anything is cleared for a cover.
  if (!isCoverName(name)) {
    if (among(finishes(), name)) return designers.finish(sess, index, name);
    if (among(paperLooks(), name) && designers.paperLook(sess, index, name)) return {};
    return core::fail(core::errorf("unknown design {}", core::quote(name)));
  }

  // A cover that cannot be drawn is put back whole: a cleared or half-drawn cover is no cover.
  const album::Spread before = a.spreads[at];
  const std::string titleBefore = a.coverTitle;
  auto putBack = [&](const core::Error& e) {
    a.spreads[at] = before;
    a.coverTitle = titleBefore;
    return core::fail(e);
  };

  std::vector<int64_t> kept;
  // Read while the old cover's boxes still stand, since the designer runs later.
  if (!fresh) kept = coverPhotosNow(a.spec.pageWidth, a.spreads[at]);
  {
    // Boxes and texts are left out of this clearing: the typed lines are still to be read from the
    // texts below.
    album::Spread& s = a.spreads[at];
    s.backdrop.reset();
    s.blocks.clear();
    s.rightPaper.clear();
    s.texture.reset();
    s.ornaments.clear();
  }
  std::vector<typedLine> lines;
  if (!fresh) {
    fillWrote(sess, ctx, index, m);
    lines = typedLines(a.spreads[at].texts);
  }
  titleAndLines title = coverTitle(sess, lines, fresh);
  // This must follow typedLines, or words typed into design texts would be gone before they were
  // read. Texts with other roles stay.
  std::erase_if(a.spreads[at].texts, [](const album::TextBox& t) { return t.role == "design"; });

  std::vector<int64_t> pool = allUsed(a);
  if (pool.empty()) pool = photos;
  const std::vector<int64_t> picked = coverPicks(a.photos, pool, 10, people(sess, ctx));
  // Photos of the old cover lead, then the new picks, then the strongest of the pool. With 3 kept
  // and 10 picked, 2 of them the same, there are 11, and topUp adds up to 3 more to reach 14.
  const std::vector<int64_t> picks =
      photosOfList(a.photos, topUp(a.photos, pool, keptFirst(kept, picked), 14));
  // The spread is already cleared here, so a plain failure would leave it stripped.
  if (picks.empty()) return putBack(core::Error(std::string(kNoPhoto)));

  core::Status drawn;
  // Catalogue designs get the title as coverTitle gave it, while the other two kinds get it
  // through flatWords. A cover name in neither list falls to classic.
  if (isCoverDesign(name)) {
    drawn = designers.catalogue(sess, index, name, picks, title.title, sess.designDate, m);
  } else if (among(quietLooks(), name)) {
    drawn = designers.quiet(sess, index, name, picks, flatWords(title.title), sess.designDate);
  } else {
    drawn = designers.classic(sess, index, name, picks, flatWords(title.title), sess.designDate);
  }
  if (!drawn) return putBack(drawn.error());

  album::Spread& s = a.spreads[at];
  // markWrote runs on the cover as drawn, before keepTyped is handed the remaining typed lines, so
  // it does not see what keepTyped adds.
  markWrote(s);
  keepTyped(s, title.rest, sess.designNames, sess.designDate, m);
  return {};
}

}  // namespace studio

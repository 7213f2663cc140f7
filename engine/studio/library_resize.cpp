// A copy of the open album at another book size, as a new library album.
#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_map>

#include "core/json_fields.h"
#include "core/text.h"
#include "covers/cover_photos.h"
#include "safego/safego.h"
#include "studio/answers.h"
#include "studio/edit/resized_copy.h"
#include "studio/library.h"
#include "studio/routes.h"
#include "studio/saving.h"
#include "studio/shoot.h"
#include "studio/studio.h"

namespace studio {

namespace {

#define STUDIO_RESIZE_BODY_FIELDS(F) \
  F(std::string, sizeName, kept)
struct resizeBody {
  TV_DECLARE_FIELDS(STUDIO_RESIZE_BODY_FIELDS)
};
TV_WALK_FIELDS(resizeBody, STUDIO_RESIZE_BODY_FIELDS)

double aspectOf(const album::Spec& spec) { return spec.pageHeight > 0 ? spec.pageWidth / spec.pageHeight : 0; }

}  // namespace

// The copy is built from the open session under the lock, then recorded and written after the lock
// is released. The library record comes first because its new id names the file that writeAlbum
// fills. The open album itself is read, not changed.
void handleResizeCopy(Studio& s, Response& w, const Request& r) {
  resizeBody body;
  if (!readJSON(w, r, body)) return;
  // A copy of another shape draws its cover again, which picks photos by who is in them.
  warmAICache(s);
  (void)s.autosaveNow();
  album::Album copy;
  int64_t relaid = 0;
  projects::Project from;
  {
    std::lock_guard lock(s.mu);
    if (!s.sess.design || s.sess.projectID.empty()) {
      sendError(w, 400, "Open an album first.");
      return;
    }
    const album::Album& open = *s.sess.design;
    auto size = album::SpecFromSizeName(body.sizeName, open.spec.spreads);
    if (!size) {
      sendError(w, 400, size.error().message());
      return;
    }
    // Starting from the open album's spec and replacing just the page width and height keeps its
    // other settings in the copy.
    album::Spec spec = open.spec;
    spec.pageWidth = size->pageWidth;
    spec.pageHeight = size->pageHeight;
    std::tie(copy, relaid) = resizedCopy(spec, s.sess);
    // A square 12x12 album copied to 15x15 has aspect 1 both times, so its scaled cover stays.
    // Pages 12 wide and 8 high give 1.5, a difference of 0.5, and the cover is redrawn. The 0.01
    // margin absorbs small rounding differences.
    if (std::abs(aspectOf(spec) - aspectOf(open.spec)) > 0.01) redrawCoverOf(s.sess, editContextOf(s), copy);
    // A record gone from the library fails below with the store's own words.
    if (auto rec = s.library->Get(s.sess.projectID)) from = *rec;
  }
  auto [made, created] = s.library->Create(core::trim_space(from.name) + " (copy)", from.client, from.folder, body.sizeName);
  if (!created) {
    sendError(w, 400, created.error().message());
    return;
  }
  if (auto st = writeAlbum(autosavePath(s.data, made.id), copy); !st) {
    sendError(w, 500, "The copy could not be saved: " + st.error().message());
    return;
  }
  // Counted on the copy itself, so the shelf figures match the file just written.
  const progressCounts counts = countProgress(copy);
  (void)s.library->Update(made.id, [&](projects::Project& p) {
    p.kind = from.kind;
    p.borders = from.borders;
    p.frames = from.frames;
    p.perSpread = from.perSpread;
    p.use = from.use;
    p.choosing = from.choosing;
    p.story = from.story;
    p.coverPath = from.coverPath;
    p.coverId = from.coverId;
    p.spreads = counts.spreads;
    p.photos = counts.photos;
    // A copy of a copy points at the first album of the chain, not at the copy it was made from.
    p.copyOf = from.copyOf.empty() ? from.id : from.copyOf;
  });
  core::json::Value v = core::json::Value::object();
  v["id"] = made.id;
  v["relaid"] = relaid;
  v["projects"] = liveViews(s);
  sendJSON(w, v);
}

}  // namespace studio

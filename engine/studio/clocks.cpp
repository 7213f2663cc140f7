// New photo numbers for the open shoot: the camera clocks aligned again, and the album and its
// undo history following every photo to its new id.
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "photo/camera_clocks.h"
#include "studio/passes.h"
#include "studio/plan_build.h"
#include "studio/edit/added_photos.h"
#include "studio/edit/saved_album.h"
#include "studio/saving.h"
#include "studio/studio.h"

namespace studio {

std::string newShootKey(const std::string& folder) {
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch());
  return shortHash(folder + std::to_string(ns.count()));
}

void takeNewNumbers(Studio& s, std::vector<photo::Photo> photos) {
  takeNewNumbers(s.sess, std::move(photos), newShootKey(s.sess.folder));
}

bool rebuildUntouched(Studio& s) {
  session& sess = s.sess;
  if (!sess.design || !sess.autoBuilt || sess.edits != sess.autoBuiltEdits) return false;
  const guide::Guidelines g = *sess.autoBuilt;
  if (!buildAndWarm(s, g)) return false;
  sess.history.clear();
  sess.autoBuiltEdits = sess.edits;
  return true;
}

namespace {

// The new order for the album; a cache made beforehand from exactly that order is put in place
// first, so that an album built again does not make it under the lock.
void useNewOrderWith(Studio& s, std::vector<photo::Photo> photos, std::optional<peopleCache> made) {
  takeNewNumbers(s, std::move(photos));
  if (made) {
    made->shootKey = s.sess.shootKey;
    putAICache(s.sess, editContextOf(s), std::move(*made));
  }
  if (!s.sess.design) return;
  if (rebuildUntouched(s)) return;
  renumberAlbum(s, s.sess.shoot);
}

// Nobody touched the automatically built album since: a new order builds it again.
bool untouched(const session& sess) { return sess.design && sess.autoBuilt && sess.edits == sess.autoBuiltEdits; }

}  // namespace

void useNewOrder(Studio& s, std::vector<photo::Photo> photos) { useNewOrderWith(s, std::move(photos), std::nullopt); }

void remapHistory(history& h, const std::function<album::Album(const album::Album&)>& remap) {
  using list = album::List<photo::Photo>;
  // The last new list made from each old one: copies that shared a list share its new form when
  // they come out the same, so the history does not grow a list per step.
  // Keyed by the old list itself, which stays alive meanwhile, so no address is reused.
  std::map<std::shared_ptr<const list>, std::shared_ptr<const list>> made;
  spreadsRemade remade;
  auto redo = [&](albumCopy& c) {
    album::Album a = remap(c.whole());
    list photos = std::move(a.photos);
    putBack(c, std::move(a), remade);
    auto& same = made[c.photos];
    if (!same || *same != photos || same->IsNull() != photos.IsNull()) {
      same = std::make_shared<const list>(std::move(photos));
    }
    c.photos = same;
  };
  for (albumCopy& c : h.earlier) redo(c);
  for (albumCopy& c : h.later) redo(c);
  // The next step compares against the newest earlier copy's list, which is now a new one.
  h.lastPhotos = h.earlier.empty() ? nullptr : h.earlier.back().photos;
  if (!h.earlier.empty()) h.lastSpreads = h.earlier.back().spreads;
  h.lastPhotosOf.reset();
}

void renumberAlbum(Studio& s, const std::vector<photo::Photo>& photos) {
  session& sess = s.sess;
  if (sess.design) sess.design = std::make_shared<album::Album>(matchToShoot(photos, *sess.design));
  remapHistory(sess.history, [&photos](const album::Album& a) { return matchToShoot(photos, a); });
  sess.resetShuffle();
  ++sess.edits;
}

std::string realignClocks(Studio& s, const std::string& key) {
  // Building an untouched album again reads the shoot's AI cache, which new numbers empty: the
  // cache for the new order is made first, while the album is free for other requests.
  std::optional<aiCacheSource> from;
  editContext ctx;
  {
    std::lock_guard lock(s.mu);
    if (key != s.sess.shootKey) return key;
    auto realigned = photo::RealignClocks(s.sess.shoot);
    if (!realigned) return s.sess.shootKey;
    if (!untouched(s.sess)) {
      useNewOrder(s, std::move(*realigned));
      return s.sess.shootKey;
    }
    ctx = editContextOf(s);
    from = aiCacheSource{std::move(*realigned), shootKind(s.sess, ctx), {}, s.sess.photoAI.looked};
  }
  peopleCache made = makeAICache(*from, ctx);
  std::lock_guard lock(s.mu);
  if (key != s.sess.shootKey) return key;
  auto realigned = photo::RealignClocks(s.sess.shoot);
  if (!realigned) return s.sess.shootKey;
  // The shoot may have changed meanwhile under the same key (faces found, say): the cache is
  // then the next reader's to make.
  std::optional<peopleCache> fits;
  if (*realigned == from->shoot) fits = std::move(made);
  useNewOrderWith(s, std::move(*realigned), std::move(fits));
  return s.sess.shootKey;
}

}  // namespace studio

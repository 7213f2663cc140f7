// The faces-later pass: without a fast face finder the reading only keeps gray copies, so the
// shoot opens sooner; the faces are found on them afterwards and reach the shoot memory, the open
// shoot and the album.
#include <mutex>

#include "album/focus.h"
#include "studio/jobs.h"
#include "studio/passes.h"
#include "studio/studio.h"

namespace studio {

namespace {

album::List<photo::Photo> withFaces(const album::List<photo::Photo>& photos, const foundFaces& found) {
  album::List<photo::Photo> out = photo::WithFaces(photos, found);
  out.MarkArray(!photos.IsNull());
  return out;
}

}  // namespace

void findFacesLater(Studio& s, const std::string& folder, const std::string& key, const fileStamps& stamps,
                    std::vector<photo::Photo> photos, std::vector<photo::FaceCopy> copies) {
  const foundFaces found = s.afterShoot.findFaces ? s.afterShoot.findFaces(copies) : photo::FindFaces(copies);
  copies.clear();
  // The folder's memory gets the faces even when another shoot is open by now.
  rememberShoot(s, folder, stamps, photo::WithFaces(photos, found));
  {
    std::lock_guard lock(s.mu);
    if (key == s.sess.shootKey) useFaces(s, found);
  }
  handBackMemory();
}

void useFaces(Studio& s, const foundFaces& found) {
  session& sess = s.sess;
  sess.shoot = photo::WithFaces(sess.shoot, found);
  sess.facesPending = false;
  if (!sess.design) return;
  if (rebuildUntouched(s)) return;
  refocusOnFaces(s, found);
}

void refocusOnFaces(Studio& s, const foundFaces& found) {
  session& sess = s.sess;
  if (!sess.design) return;
  // A new album record: copies handed out before (saving, answers) keep the one they hold.
  auto a = std::make_shared<album::Album>(*sess.design);
  a->photos = withFaces(a->photos, found);
  // Undoing must not bring pending faces back.
  remapHistory(sess.history, [&found](const album::Album& old) {
    album::Album out = old;
    out.photos = withFaces(old.photos, found);
    return out;
  });
  const auto n = static_cast<int64_t>(a->photos.size());
  int64_t moved = 0;
  for (album::Spread& spread : a->spreads) {
    for (album::PhotoBox& b : spread.boxes) {
      if (b.photoId < 0 || b.photoId >= n) continue;
      const photo::Photo& p = a->photos[b.photoId];
      // Only a crop nobody touched: centred, no zoom.
      if (p.Faces.empty() || b.focusX != 0.5 || b.focusY != 0.5 || b.zoom != 0) continue;
      const double aspect = b.area.Aspect();
      if (aspect <= 0) continue;
      std::tie(b.focusX, b.focusY) = album::FocusFor(aspect, p);
      b.zoom = 0;
      ++moved;
    }
  }
  sess.design = std::move(a);
  if (moved > 0) ++sess.edits;
}

}  // namespace studio

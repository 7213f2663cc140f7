// An open album follows its photos when the shoot is renumbered: photos added to it, or a new
// order of the whole shoot. Every photo id can change, so the album and its history are
// renumbered by file.
#include "studio/edit/added_photos.h"

#include <algorithm>
#include <map>
#include <unordered_map>

#include "album/photo_refs.h"
#include "photo/photo_ai.h"
#include "studio/edit/saved_album.h"
#include "studio/edit/session.h"

namespace studio {

namespace {

// Where each photo of an old photo list stands in the new one, and the new list.
struct numbering {
  std::vector<int64_t> newID;
  album::List<photo::Photo> photos;
};

numbering renumbering(size_t oldLength, const std::vector<photo::Photo>& shoot,
                      const album::List<photo::Photo>& old) {
  // A file is found by its path first: two files whose names differ only in letter case are two
  // photos. The name alone finds a photo whose folder was read under another path.
  std::unordered_map<std::string, int64_t> byPath, byName;
  for (size_t i = 0; i < shoot.size(); ++i) {
    byPath[shoot[i].Path] = static_cast<int64_t>(i);
    byName[fileName(shoot[i].Path)] = static_cast<int64_t>(i);
  }
  const size_t c = old.size();
  numbering n;
  n.newID.assign(c, -1);
  for (size_t k = 0; k < c; ++k) {
    const photo::Photo& p = old[k];
    if (k >= oldLength && !(p.Missing && p.CopyOf == 0)) continue;
    if (auto it = byPath.find(p.Path); it != byPath.end()) {
      n.newID[k] = it->second;
    } else if (auto named = byName.find(fileName(p.Path)); named != byName.end()) {
      n.newID[k] = named->second;
    }
  }
  n.photos = album::List<photo::Photo>(std::vector<photo::Photo>(shoot.begin(), shoot.end()));
  std::vector<size_t> appended;
  for (size_t k = 0; k < c; ++k) {
    if (n.newID[k] >= 0) continue;
    n.newID[k] = static_cast<int64_t>(n.photos.size());
    appended.push_back(k);
    n.photos.push_back(old[k]);
    n.photos.back().ID = n.newID[k];
  }
  for (size_t k : appended) {
    int64_t v = old[k].CopyOf;
    if (v < 1 || static_cast<size_t>(v) > c) continue;
    int64_t original = n.newID[static_cast<size_t>(v - 1)];
    int64_t at = n.newID[k];
    photo::Photo copy = n.photos[static_cast<size_t>(original)];
    copy.ID = at;
    copy.CopyOf = original + 1;
    copy.Picture = {};
    n.photos[static_cast<size_t>(at)] = std::move(copy);
  }
  return n;
}

}  // namespace

// Every photo reference of the album renumbered in place.
void renumberSpreads(album::Album& a, const std::vector<int64_t>& newID) {
  album::WalkPhotoRefs(a, [&](album::PhotoRef, int64_t& id) {
    if (id >= 0 && static_cast<size_t>(id) < newID.size()) id = newID[static_cast<size_t>(id)];
    return true;
  });
}

void takeNewNumbers(session& sess, std::vector<photo::Photo> photos, std::string key) {
  sess.shoot = std::move(photos);
  sess.shootKey = std::move(key);
  // People, moments and chapters name photos by id; they are worked out afresh at next use.
  sess.aiCache = {};
  sess.layoutsAnswered.reset();
  // Remembered arrangements name their photos by id too.
  sess.layoutMemory.clear();
}

void useAddedPhotos(session& sess, std::vector<photo::Photo> shoot, std::string key) {
  const size_t oldLength = sess.shoot.size();
  takeNewNumbers(sess, std::move(shoot), std::move(key));
  const auto& now = sess.shoot;
  sess.facesPending = std::any_of(now.begin(), now.end(), [](const photo::Photo& p) { return p.FacesPending; });
  sess.photoAI = aiProgress{};
  sess.photoAI.looked = std::count_if(now.begin(), now.end(), [](const photo::Photo& p) { return photo::LookedNow(p); });
  if (!sess.design) return;
  sess.design = std::make_shared<album::Album>(renumbered(oldLength, now, *sess.design));

  // History copies share photo lists; each shared list is renumbered once and stays shared by
  // the same copies, and no list another holder may see is changed.
  std::map<const album::List<photo::Photo>*, std::pair<std::shared_ptr<const album::List<photo::Photo>>,
                                                       std::vector<int64_t>>>
      done;
  spreadsRemade remade;
  auto renumberCopy = [&](albumCopy& c) {
    const album::List<photo::Photo>* old = c.photos.get();
    auto it = done.find(old);
    if (it == done.end()) {
      numbering n = renumbering(oldLength, now, old ? *old : album::List<photo::Photo>{});
      auto list = std::make_shared<const album::List<photo::Photo>>(std::move(n.photos));
      it = done.emplace(old, std::pair{std::move(list), std::move(n.newID)}).first;
    }
    album::Album doc = c.withoutPhotos();
    renumberSpreads(doc, it->second.second);
    putBack(c, std::move(doc), remade);
    c.photos = it->second.first;
  };
  for (auto& c : sess.history.earlier) renumberCopy(c);
  for (auto& c : sess.history.later) renumberCopy(c);
  auto& last = sess.history.lastPhotos;
  if (last) last = done.contains(last.get()) ? done[last.get()].first : nullptr;
  sess.history.lastPhotosOf.reset();
  if (!sess.history.earlier.empty()) sess.history.lastSpreads = sess.history.earlier.back().spreads;
  sess.resetShuffle();
  ++sess.edits;
}

album::Album renumbered(size_t oldLength, const std::vector<photo::Photo>& shoot, const album::Album& a) {
  album::Album out = a;
  numbering n = renumbering(oldLength, shoot, a.photos);
  renumberSpreads(out, n.newID);
  out.photos = std::move(n.photos);
  return out;
}

}  // namespace studio

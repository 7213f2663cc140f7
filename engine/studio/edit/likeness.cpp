/*
 * Compares photos by their unpacked picture embeddings, either to rank a list against one photo or
 * to judge two pages together. Both forms of oneScene end in oneSceneWith, which traces copies
 * back to their originals, wants these in one moment and then averages the likeness across the
 * pages. Moments are worked out over the originals alone, so their indices skip copies. The
 * session form keeps the moments between calls, while the other computes them afresh.
 */
#include "studio/edit/likeness.h"

#include <algorithm>
#include <map>

#include "photo/photo_ai.h"
#include "pick/pick.h"
#include "story/story.h"
#include "studio/edit/analysis.h"

namespace studio {

namespace {

constexpr size_t kMostAlike = 60;
constexpr double kOneScene = 0.84;

}  // namespace

// The argument i is a position in photos, while the result holds ID values, most alike first. A
// position out of range or a photo without an embedding gives an empty list.
std::vector<int64_t> alikeTo(const std::vector<photo::Photo>& photos, int64_t i) {
  if (i < 0 || i >= static_cast<int64_t>(photos.size())) return {};
  const photo::Photo& me = photos[static_cast<size_t>(i)];
  if (me.Picture.empty()) return {};
  const std::vector<float> e = photo::Unsqueeze(me.Picture);
  std::vector<std::pair<double, int64_t>> ranked;
  for (size_t j = 0; j < photos.size(); ++j) {
    if (static_cast<int64_t>(j) == i || photos[j].Picture.empty()) continue;
    // Embeddings of different lengths come from different models: not alike at all.
    ranked.emplace_back(pick::likeness(e, photo::Unsqueeze(photos[j].Picture)), static_cast<int64_t>(j));
  }
  // A stable sort leaves equal scores in list order, so the cut at kMostAlike is repeatable.
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<int64_t> ids;
  for (size_t k = 0; k < ranked.size() && k < kMostAlike; ++k) ids.push_back(photos[static_cast<size_t>(ranked[k].second)].ID);
  return ids;
}

namespace {

std::vector<const photo::Photo*> originalsOf(const std::vector<photo::Photo>& albumPhotos) {
  std::vector<const photo::Photo*> originals;
  originals.reserve(albumPhotos.size());
  for (const photo::Photo& p : albumPhotos) {
    if (p.CopyOf == 0) originals.push_back(&p);
  }
  return originals;
}

// `moment` holds the moment of each original photo, in list order.
bool oneSceneWith(const std::vector<photo::Photo>& albumPhotos, const std::vector<int64_t>& moment,
                  const std::vector<int64_t>& firstPage, const std::vector<album::PhotoBox>& secondPage) {
  const int64_t n = static_cast<int64_t>(albumPhotos.size());
  std::vector<int64_t> placeOf(albumPhotos.size(), -1);
  int64_t place = 0;
  for (size_t i = 0; i < albumPhotos.size(); ++i) {
    // An original, a copy and another original get the places 0, -1 and 1.
    if (albumPhotos[i].CopyOf == 0) placeOf[i] = place++;
  }
  auto originalOf = [&](int64_t id) -> int64_t {
    if (id < 0 || id >= n) return -1;
    const photo::Photo& p = albumPhotos[static_cast<size_t>(id)];
    // CopyOf counts from 1, as 0 marks an original: a value of 3 leads to position 2. A copy of a
    // copy is not followed further and gives -1.
    int64_t o = p.CopyOf > 0 ? p.CopyOf - 1 : id;
    return o >= 0 && o < n && albumPhotos[static_cast<size_t>(o)].CopyOf == 0 ? o : -1;
  };
  std::vector<int64_t> ids = firstPage;
  for (const album::PhotoBox& b : secondPage) ids.push_back(b.photoId);
  std::map<int64_t, std::vector<float>> unit;
  int64_t sharedMoment = -1;
  for (int64_t id : ids) {
    int64_t o = originalOf(id);
    if (o < 0) return false;
    const photo::Photo& p = albumPhotos[static_cast<size_t>(o)];
    if (!p.HasTime || p.Picture.empty()) return false;
    int64_t m = moment[static_cast<size_t>(placeOf[static_cast<size_t>(o)])];
    if (sharedMoment >= 0 && m != sharedMoment) return false;
    sharedMoment = m;
    // Keyed by original, so copies of one photo are unpacked once.
    if (!unit.contains(o)) unit[o] = photo::Unsqueeze(p.Picture);
  }
  double sum = 0;
  int64_t pairs = 0;
  for (const album::PhotoBox& b : secondPage) {
    for (int64_t id : firstPage) {
      // Only pairs across the two pages count. Likenesses of 0.90 and 0.80 average 0.85 and pass;
      // an empty page makes no pairs and the answer is false.
      sum += pick::likeness(unit[originalOf(b.photoId)], unit[originalOf(id)]);
      ++pairs;
    }
  }
  return pairs > 0 && sum / static_cast<double>(pairs) >= kOneScene;
}

}  // namespace

bool oneScene(const std::vector<photo::Photo>& albumPhotos, const std::vector<int64_t>& firstPage,
              const std::vector<album::PhotoBox>& secondPage) {
  return oneSceneWith(albumPhotos, story::Moments(originalsOf(albumPhotos)), firstPage, secondPage);
}

bool oneScene(session& sess, const std::vector<int64_t>& firstPage, const std::vector<album::PhotoBox>& secondPage) {
  if (!sess.design) return false;
  const auto& photos = sess.design->photos;
  momentsMemo& m = sess.sceneMoments;
  // With owner_before false both ways, the two share one control block, which tells a new album
  // from an old one even at the same address. The change count and the size cover edits within one
  // album.
  const bool known = m.at == sess.photoListChanges && m.photos == photos.size() && !m.of.owner_before(sess.design) &&
                     !sess.design.owner_before(m.of) && !m.of.expired();
  if (!known) {
    // The moments come before the keys, so a throw here leaves the old keys and the next call
    // computes again.
    m.moment = story::Moments(originalsOf(photos));
    m.of = sess.design;
    m.at = sess.photoListChanges;
    m.photos = photos.size();
  }
  return oneSceneWith(photos, m.moment, firstPage, secondPage);
}

}  // namespace studio

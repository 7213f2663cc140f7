#include "spread/safe.h"

#include <algorithm>
#include <cstring>

#include "album/focus.h"
#include "album/safezone.h"

namespace spread {

std::unordered_map<int64_t, const photo::Photo*> photosByID(const std::vector<photo::Photo>& photos) {
  std::unordered_map<int64_t, const photo::Photo*> out;
  out.reserve(photos.size());
  for (const auto& p : photos) out[p.ID] = &p;
  return out;
}

namespace {
// The photos of these boxes by ID, as photosByID would find them (a later photo with the same ID
// replaces an earlier one). The list may hold a whole shoot while the boxes show a handful, so
// only those IDs are kept rather than a table of every photo.
template <typename EachBox>
std::unordered_map<int64_t, const photo::Photo*> photosOfBoxes(const std::vector<photo::Photo>& photos,
                                                              EachBox&& eachBox) {
  std::vector<int64_t> wanted;
  eachBox([&wanted](const album::PhotoBox& b) { wanted.push_back(b.photoId); });
  std::sort(wanted.begin(), wanted.end());
  wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
  std::unordered_map<int64_t, const photo::Photo*> out;
  if (wanted.empty()) return out;
  out.reserve(wanted.size());
  const int64_t lo = wanted.front(), hi = wanted.back();
  for (const auto& p : photos) {
    if (p.ID < lo || p.ID > hi || !std::binary_search(wanted.begin(), wanted.end(), p.ID)) continue;
    out[p.ID] = &p;
  }
  return out;
}
}  // namespace

void KeepFacesSafe(const album::Spec& spec, const std::vector<photo::Photo>& photos,
                   std::vector<album::PhotoBox>& boxes, std::string_view page) {
  const auto byID = photosOfBoxes(photos, [&boxes](auto&& take) {
    for (const auto& b : boxes) take(b);
  });
  for (auto& box : boxes) {
    auto it = byID.find(box.photoId);
    if (it != byID.end()) album::KeepFacesSafe(spec, box, page, *it->second);
  }
}

namespace {
// Options of one request repeat the same page arrangement many times (every left page is paired
// with every right page), and the focus search is the costly part of the pass. Its outcome
// depends only on these fields of the box, so it is worked out once per distinct box.
struct BoxKey {
  int64_t photoId;
  double x, y, width, height, focusX, focusY, zoom, rotate;
  bool operator==(const BoxKey& o) const { return std::memcmp(this, &o, sizeof(BoxKey)) == 0; }
};
static_assert(sizeof(BoxKey) == 9 * 8, "BoxKey must have no padding");

struct BoxKeyHash {
  size_t operator()(const BoxKey& k) const {
    uint64_t words[sizeof(BoxKey) / 8];
    std::memcpy(words, &k, sizeof words);
    uint64_t h = 0x9e3779b97f4a7c15ULL;
    for (uint64_t w : words) {
      h ^= w;
      h *= 0xbf58476d1ce4e5b9ULL;
      h ^= h >> 31;
    }
    return size_t(h);
  }
};

struct Outcome {
  double focusX, focusY;
  int past;
};

BoxKey keyOf(const album::PhotoBox& b) {
  BoxKey k;
  std::memset(&k, 0, sizeof k);
  k.photoId = b.photoId;
  k.x = b.area.x;
  k.y = b.area.y;
  k.width = b.area.width;
  k.height = b.area.height;
  k.focusX = b.focusX;
  k.focusY = b.focusY;
  k.zoom = b.zoom;
  k.rotate = b.rotate;
  return k;
}
}  // namespace

void keepSafe(const album::Spec& spec, const std::vector<photo::Photo>& photos, std::vector<Option>& options,
              std::string_view page) {
  const auto byID = photosOfBoxes(photos, [&options](auto&& take) {
    for (const auto& o : options)
      for (const auto& b : o.Boxes) take(b);
  });
  std::unordered_map<BoxKey, Outcome, BoxKeyHash> done;
  for (auto& option : options) {
    for (auto& box : option.Boxes) {
      auto it = byID.find(box.photoId);
      if (it == byID.end()) continue;
      const BoxKey key = keyOf(box);
      auto seen = done.find(key);
      if (seen == done.end()) {
        album::KeepFacesSafe(spec, box, page, *it->second);
        const int past = album::FacesPastSafeZone(spec, page, box, *it->second);
        seen = done.emplace(key, Outcome{box.focusX, box.focusY, past}).first;
      }
      box.focusX = seen->second.focusX;
      box.focusY = seen->second.focusY;
      // The count is taken after the focus moved; the words below never change it.
      option.Score -= 0.5 * seen->second.past;
    }
    for (auto& text : option.Texts) album::KeepWordsSafe(spec, text, page);
  }
}

std::vector<Option> keepFacesOutOfFold(const album::Spec& spec, std::vector<Option> options,
                                       const photo::Photo& photo) {
  std::vector<Option> kept;
  for (auto& o : options) {
    bool atFold = false;
    for (const auto& box : o.Boxes) {
      if (album::FaceNear(spec.pageWidth, spec.gutter + 0.25, box, photo)) {
        atFold = true;
        break;
      }
    }
    if (!atFold) kept.push_back(std::move(o));
  }
  return kept;
}

}  // namespace spread

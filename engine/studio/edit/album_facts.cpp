/*
 * Derives read-only facts from an album: a digest of its content, file lists, labels, an
 * export-blocking message and progress counts. Photo ids are positions in the album's photo list,
 * and ids outside it are skipped when paths are looked up. The path list and the missing-photo
 * message share one rule for picking spreads and count a file once however often it is placed.
 */
#include "studio/edit/album_facts.h"

#include <algorithm>
#include <fmt/format.h>
#include <set>
#include <unordered_map>

#include "album/json.h"
#include "album/photo_refs.h"
#include "core/json_fields.h"
#include "core/ids.h"
#include "core/json.h"
#include "studio/edit/saved_album.h"

namespace studio {

namespace {

// An empty list chooses every spread.
bool chosen(const std::vector<int>& spreads, size_t index) {
  return spreads.empty() || std::find(spreads.begin(), spreads.end(), static_cast<int>(index)) != spreads.end();
}

const photo::Photo* photoOf(const album::Album& a, int64_t id) {
  if (id < 0 || static_cast<size_t>(id) >= a.photos.size()) return nullptr;
  return &a.photos[static_cast<size_t>(id)];
}


}  // namespace

// The photo list and the page rules are not part of the text, so a change to those alone keeps the
// fingerprint.
std::string albumFingerprint(const album::Album& a) {
  std::string text = core::json::to_text(std::vector<album::Spread>(a.spreads.begin(), a.spreads.end())) +
                     core::json::to_text(a.spec) + core::json::to_text(a.style);
  std::string digest = core::sha256(text);
  std::string hex;
  // Eight digest bytes give 16 digits; the cast keeps bytes above 127 from being taken as
  // negative.
  for (size_t i = 0; i < 8 && i < digest.size(); ++i) hex += fmt::format("{:02x}", static_cast<unsigned char>(digest[i]));
  return hex;
}

std::vector<std::string> photosOn(const std::vector<int>& spreads, const album::Album& a) {
  std::vector<std::string> paths;
  std::set<std::string> seen;
  for (size_t i = 0; i < a.spreads.size(); ++i) {
    if (!chosen(spreads, i)) continue;
    auto take = [&](int64_t id) {
      const photo::Photo* p = photoOf(a, id);
      if (p && !p->Path.empty() && seen.insert(p->Path).second) paths.push_back(p->Path);
    };
    for (const auto& box : a.spreads[i].boxes) take(box.photoId);
    // The backdrop comes after the spread's boxes, and is left out if its file was already listed.
    if (const auto& backdrop = a.spreads[i].backdrop) take(backdrop->photoId);
  }
  return paths;
}

// Special pages don't use up a number: a cover, two plain spreads and a closing page give "Cover",
// "Spread 1", "Spread 2", "Closing page".
std::vector<std::string> spreadLabels(const album::Album& a) {
  std::vector<std::string> labels;
  int ordinary = 0;
  for (const auto& s : a.spreads) {
    if (s.kind == "cover")
      labels.push_back("Cover");
    else if (s.kind == "opening")
      labels.push_back("Opening page");
    else if (s.kind == "closing")
      labels.push_back("Closing page");
    else
      labels.push_back(fmt::format("Spread {}", ++ordinary));
  }
  return labels;
}

std::string namesInWords(const std::vector<std::string>& names) {
  size_t k = names.size();
  if (k == 0) return "";
  if (k == 1) return names[0];
  std::string out;
  // Up to four names are all written out, the last one after "and". With seven, the first four are
  // listed and "and 3 more" follows.
  size_t listed = k > 4 ? 4 : k - 1;
  for (size_t i = 0; i < listed; ++i) out += (i ? ", " : "") + names[i];
  if (k > 4) return out + fmt::format(" and {} more", k - 4);
  return out + " and " + names[k - 1];
}

std::string missingProblem(const std::vector<int>& spreads, const album::Album& a) {
  std::vector<std::string> names;
  std::set<std::string> named;
  auto note = [&](int64_t id) {
    const photo::Photo* p = photoOf(a, id);
    // Files are told apart by full path though only the last part is printed, so the same file
    // name in two folders counts as two photos.
    if (p && p->Missing && named.insert(p->Path).second) names.push_back(lastElement(p->Path));
  };
  for (size_t i = 0; i < a.spreads.size(); ++i) {
    if (!chosen(spreads, i)) continue;
    album::WalkPhotoRefs(a.spreads[i], [&](album::PhotoRef ref, int64_t id) {
      if (album::Shown(ref)) note(id);
    });
  }
  if (names.empty()) return "";
  bool one = names.size() == 1;
  std::string count = fmt::format("{} {}", names.size(), one ? "photo is" : "photos are");
  const char* it = one ? "it" : "them";
  return fmt::format(
      "{} missing from the album's folder: {}. Put {} back in the folder and open the album again, or swap or remove "
      "{}, then export.",
      count, namesInWords(names), it, it);
}

progressCounts countProgress(const album::Album& a) {
  progressCounts out;
  out.spreads = static_cast<int>(
      std::count_if(a.spreads.begin(), a.spreads.end(), [](const album::Spread& sp) { return sp.kind.empty(); }));
  std::unordered_map<int64_t, int64_t> copyOf;
  for (const auto& p : a.photos) {
    // CopyOf is the original's id plus one, 0 meaning no copy: a photo with CopyOf 3 repeats photo
    // 2, and placing both counts as one.
    if (p.CopyOf > 0) copyOf.emplace(p.ID, p.CopyOf - 1);
  }
  std::set<int64_t> placed;
  // Only boxes count as placed; a photo used just as a backdrop does not.
  for (const auto& sp : a.spreads) {
    for (const auto& b : sp.boxes) {
      auto it = copyOf.find(b.photoId);
      // A copy of a photo counts as the photo it repeats.
      placed.insert(it != copyOf.end() ? it->second : b.photoId);
    }
  }
  out.photos = static_cast<int>(placed.size());
  return out;
}

}  // namespace studio

#include "studio/edit/saved_album.h"

#include <fstream>
#include <sstream>
#include <unordered_map>

#include "album/json.h"
#include "studio/edit/layout_tiles.h"
#include "studio/plan_build.h"

namespace studio {

std::string fileName(std::string_view path) {
  auto slash = path.find_last_of('/');
  std::string name(slash == std::string_view::npos ? path : path.substr(slash + 1));
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return name;
}

core::Result<album::Album> loadSavedAlbum(const std::string& path, const std::vector<photo::Photo>& shoot) {
  std::ifstream in(path, std::ios::binary);
  if (!in.is_open()) return core::fail("there is no saved album in this folder");
  std::ostringstream text;
  text << in.rdbuf();  // an empty file reads as no text, which the decoder then refuses
  if (in.bad()) return core::fail("there is no saved album in this folder");
  auto a = album::ReadAlbum(text.str());
  if (!a) return core::fail(core::Error("the saved album could not be read: " + a.error().message(), a.error()));
  album::Album out = matchToShoot(shoot, *a);
  // An album saved with cropped free frames (an older build, or a photo whose shape changed
  // since) opens showing its photos whole, as free frames promise.
  showWholePhotos(out);
  markTiles(out);
  return out;
}

album::Album matchToShoot(const std::vector<photo::Photo>& shoot, const album::Album& a) {
  // Spreads are values, so the copy owns every list it holds.
  album::Album out = a;
  std::unordered_map<std::string, int64_t> byPath, byName, added;
  for (const auto& p : shoot) {
    byPath[p.Path] = p.ID;
    byName[fileName(p.Path)] = p.ID;
  }
  album::List<photo::Photo> photos(shoot);
  const auto& saved = a.photos;
  auto valid = [&](int64_t id) { return id >= 0 && id < static_cast<int64_t>(saved.size()); };
  auto find = [&](int64_t id) {
    const photo::Photo& p = saved[id];
    if (auto it = byPath.find(p.Path); it != byPath.end()) return it->second;
    if (auto it = byName.find(fileName(p.Path)); it != byName.end()) return it->second;
    if (auto it = added.find(p.Path); it != added.end()) return it->second;
    photo::Photo m = p;
    m.ID = static_cast<int64_t>(photos.size());
    m.CopyOf = 0;
    m.Missing = true;
    photos.push_back(std::move(m));
    added[p.Path] = photos.back().ID;
    return photos.back().ID;
  };
  for (auto& s : out.spreads) {
    album::List<album::PhotoBox> kept;
    if (!s.boxes.IsNull()) kept.MarkArray();
    for (auto& b : s.boxes) {
      if (!valid(b.photoId)) continue;
      b.photoId = find(b.photoId);
      kept.push_back(std::move(b));
    }
    s.boxes = std::move(kept);
  }
  for (auto& s : out.spreads) {
    if (!s.backdrop) continue;
    if (!valid(s.backdrop->photoId)) {
      s.backdrop.reset();
      continue;
    }
    s.backdrop->photoId = find(s.backdrop->photoId);
  }
  out.photos = std::move(photos);
  return out;
}

}  // namespace studio

#include "studio/edit/saved_album.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <unordered_map>

#include "album/json.h"
#include "album/photo_refs.h"
#include "covers/designs.h"
#include "studio/edit/album_settings.h"
#include "studio/edit/layout_tiles.h"

namespace studio {

std::string fileName(std::string_view path) {
  auto slash = path.find_last_of('/');
  std::string name(slash == std::string_view::npos ? path : path.substr(slash + 1));
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return name;
}

std::string lastElement(const std::string& path) { return path.substr(path.rfind('/') + 1); }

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
  // Every reference follows its photo; one the saved list cannot name goes, as a box does.
  album::WalkPhotoRefs(out, [&](album::PhotoRef, int64_t& id) {
    if (!valid(id)) return false;
    id = find(id);
    return true;
  });
  out.photos = std::move(photos);
  return out;
}

namespace {

bool isWhite(std::string_view colour) {
  if (colour.size() != 7) return false;
  std::string lower(colour);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower == "#ffffff";
}

}  // namespace

bool madeByTessavine(const album::Spread& sp) {
  return !sp.design.empty() || covers::isDesignedLayoutName(sp.layoutName) || sp.layoutName == "Scattered prints" ||
         sp.layoutName == "Photo in photo";
}

void ownLayoutBorder(album::PhotoBox& b) {
  if (!b.frame) return;
  if (b.made && b.made->frame) return;
  const album::BoxFrame& f = *b.frame;
  // The two white borders that the system's own layouts draw.
  if (f.corner != 0 || !isWhite(f.borderColour) || (f.border != 0.08 && f.border != 0.15)) return;
  if (!b.made) b.made = album::BoxLook{};
  b.made->frame = f;
}

void rememberMadeLooks(album::Album& a) {
  for (auto& sp : a.spreads) {
    if (!sp.made && covers::isDesignedLayoutName(sp.layoutName)) sp.made = sp.LookNow();
    for (auto& b : sp.boxes) ownLayoutBorder(b);
    if (!madeByTessavine(sp)) continue;
    for (auto& b : sp.boxes) {
      if (b.made) continue;
      if (b.mask.empty() && !b.frame && b.shadow == 0 && b.rotate == 0) continue;
      album::BoxLook look;
      look.mask = b.mask;
      look.frame = b.frame;
      look.shadow = b.shadow;
      look.rotate = b.rotate;
      b.made = std::move(look);
    }
  }
}

}  // namespace studio

/*
 * Finds or renders the small front-cover picture of a saved album. shelfCover gets the look of the
 * saved cover, which is part of the picture's file name, so a picture that exists under that name
 * is current and is returned at once. Otherwise the first spread is rendered into a work folder,
 * its right half is renamed into place, and the album's older pictures are removed. The mutex mu_
 * guards the two maps for short moments only, while a second lock for each album id is held
 * through the whole render.
 */
#include "studio/shelf_cover.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

#include "album/json.h"
#include "atomicfile/atomicfile.h"
#include "core/cleanup.h"
#include "printfile/render.h"
#include "studio/saving.h"
#include "studio/spread_pictures.h"

namespace studio {

namespace fs = std::filesystem;

namespace {

// A page 12 inches wide becomes 12 × 40 = 480 pixels wide.
constexpr int kShelfDotsPerInch = 40;

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// Exactly "<id>-" + 16 lower-case hexadecimal digits + ".jpg": an id that begins another album's
// id never matches its pictures.
bool isShelfPictureOf(const std::string& name, const std::string& id) {
  constexpr size_t kLook = 16;
  constexpr std::string_view kEnd = ".jpg";
  if (name.size() != id.size() + 1 + kLook + kEnd.size()) return false;
  // The length was compared first, so name[id.size()] is within the name.
  if (!name.starts_with(id) || name[id.size()] != '-' || !name.ends_with(kEnd)) return false;
  for (size_t i = id.size() + 1; i < id.size() + 1 + kLook; ++i) {
    if (!isHexDigit(name[i])) return false;
  }
  return true;
}

// Clearing up is best effort: a folder that cannot be listed ends the loop, and a file that cannot
// be removed is passed over.
void removeOlder(const fs::path& shelf, const std::string& id, const fs::path& keep) {
  std::error_code ec;
  for (fs::directory_iterator it(shelf, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name == keep.filename().string() || !isShelfPictureOf(name, id)) continue;
    std::error_code gone;
    fs::remove(it->path(), gone);
  }
}

// The pixels each boxed photo of the cover needs at the shelf's size: its box at its zoom, on
// both sides, so that the photo covers the box without being enlarged.
neededSizes neededOnCover(const album::Album& a) {
  neededSizes out;
  // Rounded up, so a part of a pixel counts as a whole one: 5.01 inches need 200.4 pixels, which
  // gives 201.
  const auto pixels = [](double inches) { return static_cast<int>(std::ceil(inches * kShelfDotsPerInch)); };
  for (const album::PhotoBox& b : a.spreads.front().boxes) {
    const double zoom = b.ZoomLevel();
    auto& need = out[b.photoId];
    // A photo may be in several boxes, and each side keeps its own largest need: boxes of 200 ×
    // 100 and 120 × 180 pixels ask for 200 × 180.
    need.first = std::max(need.first, pixels(b.area.width * zoom));
    need.second = std::max(need.second, pixels(b.area.height * zoom));
  }
  return out;
}

std::optional<std::string> rendered(const fs::path& shelf, const album::Album& a, const fs::path& target,
                                    const printfile::Loader& load) {
  if (!atomicfile::MakeFolders(shelf.string(), 0700)) return std::nullopt;
  // The work folder lies inside the shelf folder, so the rename at the end stays on one file
  // system and puts the picture in place whole. mkdtemp writes the final name over the X's in tmpl
  // itself.
  std::string tmpl = (shelf / "work-XXXXXX").string();
  if (::mkdtemp(tmpl.data()) == nullptr) return std::nullopt;
  // Runs on every return below, so failed renders leave no work folder, and after a good one it
  // takes away whatever was not renamed out.
  core::Cleanup gone{[&] {
    std::error_code ec;
    fs::remove_all(tmpl, ec);
  }};
  printfile::Options o = printfile::ForScreens();
  o.DotsPerInch = kShelfDotsPerInch;
  o.Workers = 1;
  o.Only = std::vector<int>{0};
  o.Splits = true;
  o.Load = load;
  o.Background = false;
  auto [files, err] = printfile::Render(tmpl, a, o);
  // err is true on success here, so !err is the failed render.
  if (!err || files.empty()) return std::nullopt;
  // The right half is the front of the cover.
  fs::path front = files.front();
  // Drops the extension before the suffix is added: "name.jpg" becomes "name-right.jpg".
  front.replace_extension();
  front += "-right.jpg";
  std::error_code ec;
  fs::rename(front, target, ec);
  if (ec) return std::nullopt;
  return target.string();
}

}  // namespace

std::string coverLookOf(const std::string& folder, const album::Album& a) {
  if (a.spreads.empty() || a.spreads.front().kind != "cover") return {};
  return previewKey(a, 0, folder);
}

// One lock per album id, made on first use and kept: there are only as many as library albums.
std::mutex& shelfPictures::rendersOf(const std::string& id) {
  // mu_ is held only for the lookup. The caller waits on the returned lock without it, so a long
  // render of one album does not hold up the others.
  std::lock_guard lock(mu_);
  auto& m = renders_[id];
  if (!m) m = std::make_unique<std::mutex>();
  return *m;
}

std::pair<std::string, std::optional<album::Album>> shelfPictures::lookOfSaved(const std::string& path,
                                                                               const std::string& folder) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return {};
  // The size and time are taken before the file is read. If a save falls between the two, the
  // remembered stamp is the older one, and the next call sees a difference and reads again.
  const savedLook now{.size = st.st_size, .seconds = st.st_mtim.tv_sec, .nanoseconds = st.st_mtim.tv_nsec, .folder = folder};
  {
    std::lock_guard lock(mu_);
    auto it = looks_.find(path);
    if (it != looks_.end() && it->second.size == now.size && it->second.seconds == now.seconds &&
        it->second.nanoseconds == now.nanoseconds && it->second.folder == folder) {
      return {it->second.look, std::nullopt};
    }
  }
  // The look stays empty when the file cannot be read or its pages have no size. That is
  // remembered too, so a bad file is not parsed again until it changes.
  savedLook l = now;
  std::optional<album::Album> read;
  if (auto text = atomicfile::ReadWhole(path)) {
    if (auto a = album::ReadAlbum(*text); a && a->spec.pageWidth > 0 && a->spec.pageHeight > 0) {
      l.look = coverLookOf(folder, *a);
      read = std::move(*a);
    }
  }
  std::string look = l.look;
  std::lock_guard lock(mu_);
  looks_[path] = std::move(l);
  return {look, std::move(read)};
}

std::optional<std::string> shelfPictures::shelfCover(const std::string& data, const std::string& cacheRoot,
                                                     const projects::Project& record) {
  // The id becomes part of two file paths below, so it is checked before either is built.
  if (!projects::validID(record.id)) return std::nullopt;
  const std::string saved = autosavePath(data, record.id);
  auto [look, a] = lookOfSaved(saved, record.folder);
  if (look.empty()) return std::nullopt;
  const fs::path shelf = fs::path(data) / "shelf";
  const fs::path target = shelf / (record.id + "-" + look + ".jpg");
  std::error_code ec;
  if (fs::exists(target, ec)) return target.string();
  std::lock_guard turn(rendersOf(record.id));
  // Another request may have rendered this look while this one waited its turn.
  if (fs::exists(target, ec)) return target.string();
  if (!a) {
    // The look was remembered but its picture is gone: read the album for the render.
    auto text = atomicfile::ReadWhole(saved);
    if (!text) return std::nullopt;
    auto read = album::ReadAlbum(*text);
    // The album may have been saved anew since its look was taken. Rendering it now would store
    // the new cover under the old look's name, so this request gives none.
    if (!read || coverLookOf(record.folder, *read) != look) return std::nullopt;
    a = std::move(*read);
  }
  auto made = rendered(shelf, *a, target, fromSpreadCopies(cacheRoot, record.folder, neededOnCover(*a)));
  // Only after a successful render, and still under this album's lock: a failed one leaves the
  // older pictures where they are.
  if (made) removeOlder(shelf, record.id, target);
  return made;
}

}  // namespace studio

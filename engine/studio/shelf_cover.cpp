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

constexpr int kShelfDotsPerInch = 40;

// One lock per album id, made on first use and kept: there are only as many as library albums.
std::mutex& rendersOf(const std::string& id) {
  static std::mutex mu;
  static std::map<std::string, std::unique_ptr<std::mutex>> locks;
  std::lock_guard lock(mu);
  auto& m = locks[id];
  if (!m) m = std::make_unique<std::mutex>();
  return *m;
}

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// Exactly "<id>-" + 16 lower-case hexadecimal digits + ".jpg": an id that begins another album's
// id never matches its pictures.
bool isShelfPictureOf(const std::string& name, const std::string& id) {
  constexpr size_t kLook = 16;
  constexpr std::string_view kEnd = ".jpg";
  if (name.size() != id.size() + 1 + kLook + kEnd.size()) return false;
  if (!name.starts_with(id) || name[id.size()] != '-' || !name.ends_with(kEnd)) return false;
  for (size_t i = id.size() + 1; i < id.size() + 1 + kLook; ++i) {
    if (!isHexDigit(name[i])) return false;
  }
  return true;
}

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
  const auto pixels = [](double inches) { return static_cast<int>(std::ceil(inches * kShelfDotsPerInch)); };
  for (const album::PhotoBox& b : a.spreads.front().boxes) {
    const double zoom = b.ZoomLevel();
    auto& need = out[b.photoId];
    need.first = std::max(need.first, pixels(b.area.width * zoom));
    need.second = std::max(need.second, pixels(b.area.height * zoom));
  }
  return out;
}

std::optional<std::string> rendered(const fs::path& shelf, const album::Album& a, const fs::path& target,
                                    const printfile::Loader& load) {
  if (!atomicfile::MakeFolders(shelf.string(), 0700)) return std::nullopt;
  std::string tmpl = (shelf / "work-XXXXXX").string();
  if (::mkdtemp(tmpl.data()) == nullptr) return std::nullopt;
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
  if (!err || files.empty()) return std::nullopt;
  // The right half is the front of the cover.
  fs::path front = files.front();
  front.replace_extension();
  front += "-right.jpg";
  std::error_code ec;
  fs::rename(front, target, ec);
  if (ec) return std::nullopt;
  return target.string();
}

// The cover look of a saved album file, remembered while the file keeps its size and time, so a
// shelf picture already made is answered without reading the album again.
struct savedLook {
  struct timespec modified{};
  off_t size = 0;
  std::string folder;
  std::string look;
  bool ok = false;  // the album could be read, its pages have a size and it has a cover
};

std::mutex looksMu;
std::map<std::string, savedLook> looks;  // by album file; guarded by looksMu

bool sameFile(const struct stat& st, const savedLook& l) {
  return st.st_size == l.size && st.st_mtim.tv_sec == l.modified.tv_sec && st.st_mtim.tv_nsec == l.modified.tv_nsec;
}

// The saved album's look, and the album itself when it had to be read.
std::pair<std::string, std::optional<album::Album>> lookOfSaved(const std::string& path, const std::string& folder) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return {};
  {
    std::lock_guard lock(looksMu);
    auto it = looks.find(path);
    if (it != looks.end() && it->second.folder == folder && sameFile(st, it->second)) {
      return {it->second.ok ? it->second.look : std::string(), std::nullopt};
    }
  }
  savedLook l{.modified = st.st_mtim, .size = st.st_size, .folder = folder};
  std::optional<album::Album> read;
  if (auto text = atomicfile::ReadWhole(path)) {
    if (auto a = album::ReadAlbum(*text); a && a->spec.pageWidth > 0 && a->spec.pageHeight > 0) {
      l.look = coverLookOf(folder, *a);
      l.ok = !l.look.empty();
      read = std::move(*a);
    }
  }
  std::string look = l.ok ? l.look : std::string();
  std::lock_guard lock(looksMu);
  looks[path] = std::move(l);
  return {look, std::move(read)};
}

}  // namespace

std::string coverLookOf(const std::string& folder, const album::Album& a) {
  if (a.spreads.empty() || a.spreads.front().kind != "cover") return {};
  return previewKey(a, 0, folder);
}

std::optional<std::string> shelfCover(const std::string& data, const std::string& cacheRoot,
                                      const projects::Project& record) {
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
    if (!read || coverLookOf(record.folder, *read) != look) return std::nullopt;
    a = std::move(*read);
  }
  auto made = rendered(shelf, *a, target, fromSpreadCopies(cacheRoot, record.folder, neededOnCover(*a)));
  if (made) removeOlder(shelf, record.id, target);
  return made;
}

}  // namespace studio

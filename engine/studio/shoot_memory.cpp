// The shoot memory: a folder's analysed photos kept with the stamps of its photo files, so that
// the folder opens again at once while none of those files changed.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "atomicfile/atomicfile.h"
#include "core/json_fields.h"
#include "photo/scan.h"
#include "studio/saving.h"
#include "studio/shoot.h"
#include "studio/studio.h"

namespace studio {

namespace fs = std::filesystem;

namespace {

// Keeps one JSON file per folder with a format version, the stamps of its photo files and the
// analysed photos. rememberShoot writes it; readShootMemoryFile decodes it without judging whether
// it still fits, and validShootMemory adds that check against the version and fresh stamps from
// folderStamps. A file that cannot be used counts as no memory. Names, sizes and modification
// times are the only signs of change looked at, never the photos' content.
core::json::Value stampJSON(const fileStamp& st) {
  core::json::Value v = core::json::Value::object();
  v["size"] = st.size;
  v["modified"] = core::format_rfc3339(st.modified);
  return v;
}

// One bad entry fails the whole map, so a partly read list is never compared with a folder.
core::Result<fileStamps> stampsFromJSON(const core::json::Value& v) {
  if (!v.is_object()) return core::fail(core::Error("\"files\" is not an object"));
  fileStamps out;
  for (const auto& [name, entry] : v.items()) {
    if (!entry.is_object()) return core::fail(core::Error("a file stamp is not an object"));
    fileStamp st;
    if (auto g = core::json::get(entry, "size", st.size); !g) return core::fail(g.error());
    std::string modified;
    if (auto g = core::json::get(entry, "modified", modified); !g) return core::fail(g.error());
    auto t = core::parse_rfc3339(modified);
    if (!t) return core::fail(t.error());
    st.modified = *t;
    out[name] = st;
  }
  return out;
}

}  // namespace

std::string shootMemoryPath(const Studio& s, const std::string& folder) {
  // The name depends on the folder alone, so remembering a folder again replaces its earlier
  // memory.
  return (fs::path(s.data) / "shoots" / (shortHash(folder) + ".json")).string();
}

core::Result<fileStamps> folderStamps(const std::string& folder) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  // A folder that cannot be opened is an error, while one without photos gives an empty map.
  if (ec) return core::fail(core::Error(ec.message()));
  fileStamps out;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return core::fail(core::Error(ec.message()));
    std::string name = it->path().filename().string();
    // Other files get no stamp, so adding a text file to the folder does not spoil its memory.
    if (!photo::IsPhotoFile(name)) continue;
    struct stat st{};
    // stat follows links, so a linked photo carries its target's size and time. An entry that
    // cannot be looked at, or a folder named like a photo, is passed over.
    if (::stat(it->path().c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
    out[name] = fileStamp{static_cast<int64_t>(st.st_size),
                          core::Time{st.st_mtim.tv_sec, static_cast<int32_t>(st.st_mtim.tv_nsec), 0}};
  }
  return out;
}

bool sameStamps(const fileStamps& a, const fileStamps& b) {
  // With equal counts, finding every name of one map in the other proves that the names are the
  // same, so no second pass is needed.
  if (a.size() != b.size()) return false;
  for (const auto& [name, st] : a) {
    auto it = b.find(name);
    if (it == b.end() || it->second.size != st.size || !it->second.modified.same_instant(st.modified)) return false;
  }
  return true;
}

void rememberShoot(const Studio& s, const std::string& folder, const fileStamps& stamps,
                   const std::vector<photo::Photo>& photos) {
  core::json::Value files = core::json::Value::object();
  // The stamps come from the caller and are not taken again here. When they date from before the
  // reading, a file changed during it fails the next comparison.
  for (const auto& [name, st] : stamps) files[name] = stampJSON(st);
  core::json::Writer w;
  w.begin_object();
  w.key("version");
  w.value(static_cast<int64_t>(kShootMemoryVersion));
  w.key("files");
  w.value(files);
  w.key("shoot");
  // The photos are written straight to the output, without first building a JSON tree of the whole
  // shoot.
  core::json::write_value(w, photos);
  w.end_object();
  // Each writer goes through a temporary file of its own, so two writers of one folder's memory
  // never share one; the last rename wins whole. A failure only costs a slower next opening.
  (void)atomicfile::Write(shootMemoryPath(s, folder), w.take(), 0644, 0700);
}

shootMemory readShootMemory(const Studio& s, const std::string& folder) {
  return readShootMemoryFile(shootMemoryPath(s, folder));
}

shootMemory readShootMemoryFile(const std::string& file) {
  auto text = atomicfile::ReadWhole(file);
  if (!text) return {};
  auto v = core::json::parse(*text);
  if (!v || !v->is_object()) return {};
  shootMemory m;
  if (!core::json::get(*v, "version", m.version)) return {};
  const core::json::Value* shoot = core::json::find(*v, "shoot");
  // A missing or null "shoot" still reads as ok with no photos; validShootMemory turns such a
  // memory down.
  if (shoot && !shoot->is_null()) {
    if (!shoot->is_array()) return {};
    for (const auto& p : *shoot) {
      auto photo = core::json::from_value<photo::Photo>(p);
      // One photo that cannot be decoded drops the whole memory, photos already read included,
      // because the caller gets a fresh empty result.
      if (!photo) return {};
      m.photos.push_back(std::move(*photo));
    }
  }
  const core::json::Value* files = core::json::find(*v, "files");
  if (files && !files->is_null()) {
    auto st = stampsFromJSON(*files);
    if (!st) return {};
    m.files = std::move(*st);
  }
  // Set last, so ok is true only when every part has been decoded.
  m.ok = true;
  return m;
}

std::optional<shootMemory> validShootMemory(const Studio& s, const std::string& folder) {
  shootMemory m = readShootMemory(s, folder);
  // These checks need only the memory itself, so they come before the folder is listed. A file
  // with version 10 is refused while kShootMemoryVersion is 11, even if its stamps match.
  if (!m.ok || m.photos.empty() || m.version != kShootMemoryVersion) return std::nullopt;
  auto now = folderStamps(folder);
  // A folder that cannot be listed now counts as changed.
  if (!now || !sameStamps(*now, m.files)) return std::nullopt;
  return m;
}

std::optional<std::vector<photo::Photo>> rememberedShootFor(const Studio& s, const std::string& folder) {
  auto m = validShootMemory(s, folder);
  if (!m) return std::nullopt;
  return std::move(m->photos);
}

std::vector<std::string> leftOutOf(const fileStamps& files, const std::vector<photo::Photo>& shoot) {
  std::set<std::string> read;
  // Photos hold full paths but stamps are keyed by bare name, so the paths are cut down to names
  // first.
  for (const photo::Photo& p : shoot) read.insert(fs::path(p.Path).filename().string());
  std::vector<std::string> out;
  // With stamps for a.jpg, b.jpg and c.jpg and photos read from a.jpg and c.jpg, the result is
  // b.jpg. The map's own order gives the name order.
  for (const auto& [name, stamp] : files) {
    if (!read.contains(name)) out.push_back(name);
  }
  return out;
}

}  // namespace studio

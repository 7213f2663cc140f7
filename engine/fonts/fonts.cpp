/*
 * Turns a family name into a drawable face by finding, reading, parsing and caching font files. A
 * request for a family looks in the face cache, then the fixed catalogue, then the user's
 * families. Bytes come from the embedded files, from an absolute path, or through an index of the
 * system's font folders. The index and the cache of parsed fonts each have their own mutex. The
 * cache's lock is taken first and the index's inside it, so code holding the index's lock must not
 * load a font.
 */
#include "fonts/fonts.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sys/stat.h>

#include <fontconfig/fontconfig.h>

#include "core/json.h"
#include "fonts/font.h"
#include "fonts/fontfiles.h"

namespace fonts {
namespace fs = std::filesystem;

namespace {

// Embedded paths lack this prefix, so it is cut off before the lookup:
// "bundled/Allura-Regular.ttf" is searched for as "Allura-Regular.ttf".
constexpr std::string_view kBundled = "bundled/";

struct styleFiles {
  std::string_view family, bold, italic, boldItalic;
};
// Families must be spelled as in the catalogue, since Variant compares them exactly. An empty file
// name means that the family has no such style, as with Garamond's bold italic.
const styleFiles kVariantFiles[] = {
    {"Garamond", "GARABD.TTF", "GARAIT.TTF", ""},
    {"Georgia", "georgiab.ttf", "georgiai.ttf", "georgiaz.ttf"},
    {"Palatino Linotype", "palab.ttf", "palai.ttf", "palabi.ttf"},
    {"Bodoni MT", "BOD_B.TTF", "BOD_I.TTF", "BOD_BI.TTF"},
    {"Century Gothic", "GOTHICB.TTF", "GOTHICI.TTF", "GOTHICBI.TTF"},
    {"Perpetua", "PERB____.TTF", "PERI____.TTF", "PERBI___.TTF"},
};

// The match is exact, case included. The pointer stays valid for the whole run because the
// catalogue is a static list that is never changed.
const Family* inCatalogue(std::string_view family) {
  for (const auto& f : catalogue())
    if (f.name == family) return &f;
  return nullptr;
}

std::optional<std::string_view> embedded(std::string_view path) {
  for (const auto& f : fontFiles())
    if (f.path == path) return f.data;
  return std::nullopt;
}

core::Result<std::string> readDisk(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return core::fail(core::os_error("open", path, errno));
  // The extra parentheses around the first iterator make this a variable; without them the line
  // would declare a function.
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return core::fail(core::os_error("read", path, EIO));
  return bytes;
}

// ---- the system's font folders, walked once and walked again when one of their folders changes ----

struct folderIndex {
  // Guards the other fields, and is held through the check, the walk and the search in find.
  std::mutex mu;
  bool made = false;
  std::vector<std::pair<std::string, timespec>> folders;  // every folder walked, with its time
  // Kept in walk order because the first match wins when two folders hold a file of the same name.
  std::vector<std::pair<std::string, std::string>> files;  // lower-cased name, path; walk order
};
folderIndex& systemIndex() {
  static folderIndex index;
  return index;
}

// Compares folder times only. Adding, removing or renaming an entry changes its folder's time, and
// the index holds nothing but names and paths, so rewriting a file in place needs no new walk. A
// folder that can no longer be read counts as a change.
bool stillTheSame(const folderIndex& x) {
  for (const auto& [path, when] : x.folders) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return false;
    if (st.st_mtim.tv_sec != when.tv_sec || st.st_mtim.tv_nsec != when.tv_nsec) return false;
  }
  return true;
}

void walk(const std::string& folder, folderIndex& x, int depth) {
  struct stat st;
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
  // The time is taken before the folder is listed, so an entry added during the listing leaves a
  // newer time on disk and leads to another walk.
  x.folders.emplace_back(folder, st.st_mtim);
  std::error_code ec;
  std::vector<std::pair<std::string, bool>> entries;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code e2;
    entries.emplace_back(it->path().filename().string(), it->is_directory(e2));
  }
  // Directory order is unspecified; sorting by name makes the choice between equal file names
  // repeatable.
  std::sort(entries.begin(), entries.end());
  for (const auto& [name, isFolder] : entries) {
    std::string path = (fs::path(folder) / name).string();
    if (isFolder) {
      // Folder checks follow symbolic links, so a link to a parent would recurse without end. The
      // roots are depth 0 and the deepest folder walked is depth 16.
      if (depth < 16) walk(path, x, depth + 1);
    } else {
      x.files.emplace_back(lowerCase(name), path);
    }
  }
}

}  // namespace

// Available lists the families in this order. The last-resort face is left out, so it is never
// offered by its own name.
const std::vector<Family>& catalogue() {
  static const std::vector<Family> list = {
      {"Garamond", "serif", "GARA.TTF"},
      {"Baskerville Old Face", "serif", "BASKVILL.TTF"},
      {"Bodoni MT", "serif", "BOD_R.TTF"},
      {"Georgia", "serif", "georgia.ttf"},
      {"Palatino Linotype", "serif", "pala.ttf"},
      {"Perpetua", "serif", "PER_____.TTF"},
      {"Centaur", "serif", "CENTAUR.TTF"},
      {"Century Gothic", "sans", "GOTHIC.TTF"},
      {"Segoe UI Light", "sans", "segoeuil.ttf"},
      {"Calibri Light", "sans", "calibril.ttf"},
      {"Bahnschrift", "sans", "bahnschrift.ttf"},
      {"Edwardian Script ITC", "script", "ITCEDSCR.TTF"},
      {"Kunstler Script", "script", "KUNSTLER.TTF"},
      {"Palace Script MT", "script", "PALSCRI.TTF"},
      {"French Script MT", "script", "FRSCRIPT.TTF"},
      {"Vivaldi", "script", "VIVALDII.TTF"},
      {"Monotype Corsiva", "script", "MTCORSVA.TTF"},
      {"Gabriola", "script", "Gabriola.ttf"},
      {"Great Vibes", "script", "bundled/GreatVibes-Regular.ttf"},
      {"Allura", "script", "bundled/Allura-Regular.ttf"},
      {"Pinyon Script", "script", "bundled/PinyonScript-Regular.ttf"},
      {"Parisienne", "script", "bundled/Parisienne-Regular.ttf"},
      {"Alex Brush", "script", "bundled/AlexBrush-Regular.ttf"},
      {"Cormorant Garamond", "serif", "bundled/CormorantGaramond.ttf"},
      {"Poppins Light", "sans", "bundled/Poppins-Light.ttf"},
      {"Poppins", "sans", "bundled/Poppins-Regular.ttf"},
      {"Outfit", "sans", "bundled/Outfit-SemiBold.ttf"},
      {"Nothing You Could Do", "script", "bundled/NothingYouCouldDo.ttf"},
  };
  return list;
}

// One shared object, so that callers can recognise this case with is() instead of comparing
// messages.
const core::Error& fileDoesNotExist() {
  static const core::Error e("file does not exist");
  return e;
}

const std::vector<std::string>& systemFolders() {
  // The folders the font configuration names (its user folders included), read once.
  static const std::vector<std::string> list = [] {
    std::vector<std::string> out;
    // Loads the configuration without scanning for fonts. The caller owns the result, so it is
    // destroyed below, after the folder names have been copied into strings.
    FcConfig* config = FcInitLoadConfig();
    if (config == nullptr) return out;
    FcStrList* dirs = FcConfigGetFontDirs(config);
    if (dirs != nullptr) {
      while (FcChar8* d = FcStrListNext(dirs)) out.emplace_back(reinterpret_cast<const char*>(d));
      FcStrListDone(dirs);
    }
    FcConfigDestroy(config);
    return out;
  }();
  return list;
}

// Carried names must match exactly and come back unchanged. Other names are compared in lower
// case, so "GARA.TTF" also finds "gara.ttf", and the answer is a full path.
std::optional<std::string> find(std::string_view file) {
  if (file.starts_with(kBundled)) {
    if (embedded(file.substr(kBundled.size()))) return std::string(file);
    return std::nullopt;
  }
  folderIndex& x = systemIndex();
  std::lock_guard lock(x.mu);
  if (!x.made || !stillTheSame(x)) {
    // Both lists are emptied together, or a new walk would add duplicates and keep the old folder
    // times, which would force a walk at every call.
    x.folders.clear();
    x.files.clear();
    for (const auto& folder : systemFolders()) walk(folder, x, 0);
    x.made = true;
  }
  std::string want = lowerCase(file);
  for (const auto& [name, path] : x.files)
    if (name == want) return path;
  return std::nullopt;
}

// Takes three kinds of name: a carried one, an absolute path as used for the user's fonts, and a
// bare file name that find looks up in the system's folders.
core::Result<std::string> readFont(std::string_view name) {
  if (name.starts_with(kBundled)) {
    if (auto data = embedded(name.substr(kBundled.size()))) return std::string(*data);
    return core::fail(core::errorf("font file {} missing", name));
  }
  if (name.starts_with("/")) return readDisk(std::string(name));
  auto path = find(name);
  if (!path) return core::fail(core::errorf("font file {} missing", name));
  return readDisk(*path);
}

// ---- the face cache ----

namespace {

std::mutex faceMu;
// Holds plain family names as well as the longer keys built for single files. The transparent
// comparison lets load search with a string_view without making a string.
std::map<std::string, std::shared_ptr<const Font>, std::less<>>& faceCache() {
  static std::map<std::string, std::shared_ptr<const Font>, std::less<>> cache;
  return cache;
}

// Ignores letter case, unlike the catalogue lookup. It returns a copy because the list it searches
// is a temporary.
std::optional<yourFamily> yourFamilyNamed(std::string_view family) {
  for (auto& f : yourFamilies())
    if (sameLetters(f.name, family)) return f;
  return std::nullopt;
}

core::Result<std::shared_ptr<const Font>> readAndParse(std::string_view family, std::string_view file) {
  auto bytes = readFont(file);
  if (!bytes) return core::fail(core::errorf("the font {} isn't installed on this device", family));
  auto font = Font::parse(std::move(*bytes));
  if (!font) return core::fail(core::wrapf(font.error(), "the font {} could not be read", family));
  return font;
}

// The lock is held through reading and parsing, so two tasks asking for the same family parse it
// once. The catalogue comes before the user's families, so a user's font cannot replace a
// catalogue name.
core::Result<std::shared_ptr<const Font>> load(std::string_view family) {
  std::lock_guard lock(faceMu);
  auto& cache = faceCache();
  if (auto it = cache.find(family); it != cache.end()) return it->second;
  // Only a starting value: the two branches that go on replace it and the third returns.
  core::Result<std::shared_ptr<const Font>> font = core::fail("");
  if (const Family* f = inCatalogue(family)) {
    font = readAndParse(family, f->file);
    // No Linux system has the default family; the carried face of the same measure stands in,
    // so that words always draw.
    if (!font && family == kDefaultFamily) font = readAndParse(family, kLastResort);
  } else if (auto yours = yourFamilyNamed(family)) {
    font = readAndParse(family, yours->files[0]);
  } else {
    return core::fail(core::errorf("unknown font {}", family));
  }
  if (font) cache.emplace(std::string(family), *font);
  return font;
}

core::Result<std::shared_ptr<const Font>> loadFile(const std::string& key, std::string_view file) {
  std::lock_guard lock(faceMu);
  auto& cache = faceCache();
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  auto bytes = readFont(file);
  if (!bytes) return core::fail(bytes.error());
  auto font = Font::parse(std::move(*bytes));
  if (!font) return font;
  cache.emplace(key, *font);
  return font;
}

}  // namespace

// Fails only when the default family cannot be loaded either. Each call makes a new face, while
// the parsed font behind it is shared.
core::Result<FacePtr> Face(std::string_view family, double pixels) {
  auto font = load(family);
  if (!font) font = load(kDefaultFamily);
  if (!font) return core::fail(font.error());
  return std::make_unique<FontFace>(*font, pixels);
}

core::Result<Styled> StyledFace(std::string_view family, bool bold, bool italic, double pixels) {
  VariantFile v = Variant(family, bold, italic);
  if (v.found) {
    // The key joins family and file, as in "GaramondGARABD.TTF", which keeps the style apart from
    // the plain family. If the file is found but cannot be loaded, the plain face is used.
    if (auto font = loadFile(std::string(family) + v.file, v.file)) {
      return Styled{std::make_unique<FontFace>(*font, pixels), true};
    }
  }
  auto face = Face(family, pixels);
  if (!face) return core::fail(face.error());
  return Styled{std::move(*face), false};
}

core::Result<FacePtr> Own(std::string_view file, double pixels) {
  auto font = loadFile("own " + std::string(file), std::string(kBundled) + std::string(file));
  if (!font) return core::fail(font.error());
  return std::make_unique<FontFace>(*font, pixels);
}

// With neither style asked for there is no variant. The file name may be filled in while found is
// false, as for a Georgia style that is not installed.
VariantFile Variant(std::string_view family, bool bold, bool italic) {
  if (!bold && !italic) return {};
  for (const auto& v : kVariantFiles) {
    if (v.family != family) continue;
    std::string_view file = bold && italic ? v.boldItalic : bold ? v.bold : v.italic;
    if (file.empty()) return {};
    return {std::string(file), find(file).has_value()};
  }
  // A catalogue family without a row has no style files, and the user's families are not asked
  // about it.
  if (inCatalogue(family)) return {};
  if (auto yours = yourFamilyNamed(family)) {
    // The slots are regular 0, bold 1, italic 2 and bold italic 3; regular cannot occur here
    // because of the first check.
    const std::string& path = yours->files[bold && italic ? 3 : bold ? 1 : 2];
    return {path, !path.empty()};
  }
  return {};
}

bool HasItalic(std::string_view family) { return Variant(family, false, true).found; }

std::vector<Choice> Available() {
  std::vector<Choice> out;
  for (const auto& f : catalogue()) {
    if (!find(f.file)) continue;
    Choice c{std::string(f.name), std::string(f.style), HasItalic(f.name), "", {}};
    // Only carried files get a URL; an installed family is listed without one, and toJSON then
    // leaves the key out.
    if (f.file.starts_with(kBundled)) c.url = "/api/fonts/file/" + std::string(f.file.substr(kBundled.size()));
    out.push_back(std::move(c));
  }
  for (const auto& y : yourFamilies()) {
    Choice c{y.name, "yours", !y.files[2].empty(), "/api/fonts/yours/" + fileKey(y.files[0]), {}};
    const char* names[] = {"", "bold", "italic", "bold italic"};
    for (int i = 1; i < 4; ++i)
      if (!y.files[static_cast<size_t>(i)].empty())
        c.variants[names[i]] = "/api/fonts/yours/" + fileKey(y.files[static_cast<size_t>(i)]);
    out.push_back(std::move(c));
  }
  return out;
}

std::string toJSON(const std::vector<Choice>& choices) {
  core::json::Writer w;
  w.begin_array();
  for (const auto& c : choices) {
    w.begin_object();
    w.key("name");
    w.value(c.name);
    w.key("style");
    w.value(c.style);
    w.key("italic");
    w.value(c.italic);
    if (!c.url.empty()) {
      w.key("url");
      w.value(c.url);
    }
    if (!c.variants.empty()) {
      w.key("variants");
      w.begin_object();
      // In the order of the styles, not of their names.
      for (const char* name : {"bold", "italic", "bold italic"}) {
        auto it = c.variants.find(name);
        if (it == c.variants.end()) continue;
        w.key(it->first);
        w.value(it->second);
      }
      w.end_object();
    }
    w.end_object();
  }
  w.end_array();
  return w.take();
}

// Names with either kind of slash are refused before the lookup, with a different error from the
// one for a missing file.
core::Result<std::string_view> BundledFile(std::string_view name) {
  if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos)
    return core::fail("no such font file");
  if (auto data = embedded(name)) return *data;
  return core::fail(fileDoesNotExist());
}

core::Result<std::string> YourFile(std::string_view key) {
  // The key is only compared with the keys of files in the current list and never turned into a
  // path, so a file that has left the list is not served.
  for (const auto& y : yourFamilies())
    for (const auto& path : y.files)
      if (!path.empty() && fileKey(path) == key) return readDisk(path);
  return core::fail(fileDoesNotExist());
}

}  // namespace fonts

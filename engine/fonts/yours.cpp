// The user's own fonts: the font files in the user's font folders, grouped into families of up
// to four styles, scanned again whenever a folder's modification time changes.
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "core/ids.h"
#include "folders/folders.h"
#include "fonts/font.h"
#include "fonts/fonts.h"

namespace fonts {
namespace fs = std::filesystem;

namespace {

// Text with nothing but whitespace returns early, because npos as a start would make substr throw.
// " Lato \n" gives "Lato".
std::string trimmed(std::string_view s) {
  size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string_view::npos) return "";
  size_t b = s.find_last_not_of(" \t\r\n");
  return std::string(s.substr(a, b - a + 1));
}

bool inOurList(std::string_view family) {
  for (const auto& f : catalogue())
    if (sameLetters(f.name, family)) return true;
  return false;
}

// The last scan, with mu guarding the other fields. The made flag is needed beside the stamp,
// which is also empty when no folder can be read, and such a scan must still count as done.
struct familiesCache {
  std::mutex mu;
  bool made = false;
  std::string stamp;
  std::vector<yourFamily> families;
};
familiesCache& cached() {
  static familiesCache c;
  return c;
}
// Raised under the cache's mutex but read by generation without it, hence atomic.
std::atomic<uint64_t> scans{0};

}  // namespace

// Order matters: findYourFonts keeps the first file it meets for a style, so the data folder wins
// over .fonts. An empty or relative HOME is ignored.
std::vector<std::string> yourFolders() {
  std::vector<std::string> out;
  if (auto data = folders::userDataFolder()) out.push_back((fs::path(*data) / "fonts").string());
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
    out.push_back((fs::path(home) / ".fonts").string());
  return out;
}

std::string folderStamp(const std::vector<std::string>& list) {
  std::string stamp;
  for (const auto& folder : list) {
    struct stat st;
    // A missing folder adds nothing, so creating or removing one changes the stamp too.
    if (::stat(folder.c_str(), &st) != 0) continue;
    stamp += folder;
    stamp += fmt::format("{}.{:09d}", static_cast<int64_t>(st.st_mtim.tv_sec), st.st_mtim.tv_nsec);
    stamp += "|";
  }
  return stamp;
}

std::vector<yourFamily> yourFamilies() {
  // Taken before the scan, so a change made while the scan runs leaves an older stamp behind and
  // the next call scans again.
  std::string stamp = folderStamp(yourFolders());
  familiesCache& c = cached();
  std::lock_guard lock(c.mu);
  if (c.made && c.stamp == stamp) return c.families;
  auto found = findYourFonts(yourFolders(), inOurList);
  // Compared before found is moved from. A rescan that finds the same families leaves the
  // generation as it was.
  if (!c.made || found != c.families) scans.fetch_add(1);
  c.families = std::move(found);
  c.stamp = std::move(stamp);
  c.made = true;
  return c.families;
}

uint64_t generation() { return scans.load(); }

// Whitespace runs become one space and case is dropped before comparing, so "Bold   Italic" gives
// 3. An empty name counts as regular, 0, and an unlisted one such as "Light" gives -1.
int styleOf(std::string_view subFamily) {
  std::string words;
  size_t i = 0;
  while (i < subFamily.size()) {
    while (i < subFamily.size() && std::isspace(static_cast<unsigned char>(subFamily[i]))) ++i;
    size_t start = i;
    while (i < subFamily.size() && !std::isspace(static_cast<unsigned char>(subFamily[i]))) ++i;
    if (i > start) {
      if (!words.empty()) words += ' ';
      words += subFamily.substr(start, i - start);
    }
  }
  words = lowerCase(words);
  for (std::string_view r : {"", "book", "plain", "roman", "normal", "regular", "standard"})
    if (words == r) return 0;
  if (words == "bold") return 1;
  if (words == "italic" || words == "oblique") return 2;
  if (words == "bolditalic" || words == "bold italic" || words == "bold oblique") return 3;
  return -1;
}

std::string fileKey(std::string_view path) { return core::hex(core::sha1(lowerCase(path)).substr(0, 8)); }

std::optional<yourFont> readYourFont(const std::string& path) {
  auto bytes = readFont(path);
  if (!bytes) return std::nullopt;
  FT_Face face = openFace(*bytes, nullptr);
  if (face == nullptr) return std::nullopt;
  yourFont out{trimmed(nameRecord(face, 1)), styleOf(nameRecord(face, 2))};
  // Decided while the face is still open, so one closeFace serves both outcomes.
  bool usable = !out.family.empty() && !madeForTheComputer(face) && drawsLetters(face);
  closeFace(face);
  if (!usable) return std::nullopt;
  return out;
}

std::vector<yourFamily> findYourFonts(const std::vector<std::string>& list,
                                      const std::function<bool(std::string_view)>& skip) {
  struct gathering {
    yourFamily family;
    std::string spare;
  };
  std::map<std::string, gathering> byName;
  for (const auto& folder : list) {
    std::error_code ec;
    std::vector<std::string> names;
    // The error-code forms report instead of throwing: a missing folder gives no names, and an
    // error part way ends the loop with the names gathered so far.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code e2;
      if (it->is_directory(e2)) continue;
      std::string name = it->path().filename().string();
      size_t dot = name.rfind('.');
      if (dot == std::string::npos) continue;
      std::string ext = lowerCase(name.substr(dot));
      if (ext == ".ttf" || ext == ".otf") names.push_back(name);
    }
    // Directory order is unspecified; sorting settles which of two files for the same style wins.
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
      std::string path = (fs::path(folder) / name).string();
      auto font = readYourFont(path);
      if (!font || skip(font->family)) continue;
      auto [it, fresh] = byName.try_emplace(lowerCase(font->family));
      if (fresh) it->second.family.name = font->family;
      auto& g = it->second;
      if (font->style >= 0) {
        auto& slot = g.family.files[static_cast<size_t>(font->style)];
        if (slot.empty()) slot = path;
      } else if (g.spare.empty()) {
        g.spare = path;
      }
    }
  }
  std::vector<yourFamily> out;
  // The map's order is the lower-cased names' byte order.
  for (auto& [key, g] : byName) {
    // A family with no regular file takes its first file of unlisted style instead, so one with
    // just "Light" is still offered. A family with only bold or italic files has neither and is
    // dropped.
    if (g.family.files[0].empty()) g.family.files[0] = g.spare;
    if (g.family.files[0].empty()) continue;
    out.push_back(std::move(g.family));
  }
  return out;
}

}  // namespace fonts

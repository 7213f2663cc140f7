/*
 * Turns a client's list of photo names into a folder of hard links. Clean tidies the names, Match
 * pairs them with listed files such as filesIn gives, and Build takes the resulting hits and makes
 * or refreshes the selection folder. Where a link is refused, Build copies the photo or only
 * counts it, as the caller allows. Photo names are compared without regard to ASCII letter case.
 * The one piece of shared state is the replaceable linker, which linkerMu guards.
 */
#include "selection/selection.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>

#include "atomicfile/atomicfile.h"
#include "core/text.h"

namespace selection {

namespace fs = std::filesystem;

namespace {

// Only A to Z change. The bytes of a UTF-8 letter such as É pass through as they are, so É and é
// remain different names.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool isAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The two ends are stripped independently, so the quotes need not match or come in pairs.
std::string trimQuotes(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == '"' || s[a] == '\'')) a++;
  while (b > a && (s[b - 1] == '"' || s[b - 1] == '\'')) b--;
  return std::string(s.substr(a, b - a));
}

std::mutex linkerMu;
// The reference leads to the shared function itself, so linkerMu must be held for as long as it is
// used.
Linker& linker() {
  static Linker l;
  return l;
}

// An installed linker runs with linkerMu held, so it must not call setLinker. The lock is released
// before the system's own link call.
int hardLink(const std::string& from, const std::string& to) {
  {
    std::lock_guard lock(linkerMu);
    if (linker()) return linker()(from, to);
  }
  while (::link(from.c_str(), to.c_str()) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

// With lstat a symbolic link under the marker's name does not count; the marker has to be a
// regular file.
bool hasMarker(const std::string& folder) {
  struct stat st{};
  return ::lstat((fs::path(folder) / kMarkerName).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A free name for a file put aside in the folder: "<stem> (edited)<ending>", then " (2)" and on.
std::string asideName(const std::string& folder, const std::string& name) {
  std::string stem = stemOf(name);
  std::string ending = name.substr(stem.size());
  for (int n = 1;; n++) {
    // For "a.jpg" the stem is "a" and the ending ".jpg", which gives "a (edited).jpg", then "a
    // (edited) (2).jpg". Since lstat does not follow links, a dangling link also counts as a taken
    // name.
    std::string candidate = stem + " (edited)" + (n == 1 ? std::string() : " (" + std::to_string(n) + ")") + ending;
    struct stat st{};
    if (::lstat((fs::path(folder) / candidate).c_str(), &st) != 0 && errno == ENOENT) return candidate;
  }
}

}  // namespace

void setLinker(Linker link) {
  std::lock_guard lock(linkerMu);
  linker() = std::move(link);
}

// An ending is two to five ASCII letters or digits after the last dot, at least one of them a
// letter. So "IMG_1.CR2" has one, while "photo.12345" is a whole name without an ending.
bool hasEnding(std::string_view name) {
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  std::string_view ext = name.substr(dot + 1);
  if (ext.size() < 2 || ext.size() > 5) return false;
  bool letter = false;
  for (char c : ext) {
    if (!isAlnum(c)) return false;
    letter = letter || isLetter(c);
  }
  return letter;
}

std::string stemOf(std::string_view name) {
  if (!hasEnding(name)) return std::string(name);
  return std::string(name.substr(0, name.rfind('.')));
}

// The lower rank wins in Match. A name without a dot is compared whole, so a bare "jpg" ranks 0
// here although isPhotoEnding refuses it.
int rank(std::string_view name) {
  size_t dot = name.rfind('.');
  std::string ext = lower(dot == std::string_view::npos ? name : name.substr(dot + 1));
  if (ext == "jpg") return 0;
  if (ext == "jpeg") return 1;
  if (ext == "png") return 2;
  return 3;
}

bool isPhotoEnding(std::string_view name) {
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  std::string_view ext = name.substr(dot);
  if (ext.find('/') != std::string_view::npos) return false;
  std::string e = lower(ext);
  return e == ".jpg" || e == ".jpeg" || e == ".png";
}

std::string safeName(std::string_view text) {
  std::string kept;
  for (char c : text) {
    // The cast keeps UTF-8 bytes, which are negative where char is signed, from being dropped as
    // control characters.
    if (static_cast<unsigned char>(c) < 32) continue;
    if (std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos) continue;
    kept += c;
  }
  auto tidy = [](std::string_view s) {
    std::string t = core::trim_space(s);
    size_t a = 0, b = t.size();
    while (a < b && t[a] == '.') a++;
    while (b > a && t[b - 1] == '.') b--;
    return t.substr(a, b - a);
  };
  std::string out = tidy(kept);
  // Cut at the 61st code point, counted by UTF-8 lead bytes.
  size_t points = 0;
  for (size_t i = 0; i < out.size(); i++) {
    // Continuation bytes are not counted, so the cut falls on the first byte of a character and
    // never splits one. Trimming again removes a space left at the cut: 59 letters, a space and
    // "c" become the 59 letters.
    if ((static_cast<unsigned char>(out[i]) & 0xC0) == 0x80) continue;
    if (++points > 60) {
      out = core::trim_space(std::string_view(out).substr(0, i));
      break;
    }
  }
  return out.empty() ? "selection" : out;
}

std::vector<Entry> Clean(const std::vector<Entry>& entries) {
  std::vector<Entry> out;
  std::set<std::string> seen;
  for (const Entry& e : entries) {
    // Spaces are trimmed on both sides of the quotes, and the path is cut only afterwards. Both
    // slashes separate, so "C:\shoot\IMG_2.jpg" becomes "IMG_2.jpg", and "a/" becomes empty and is
    // dropped.
    std::string name = core::trim_space(trimQuotes(core::trim_space(e.Name)));
    size_t cut = name.find_last_of("/\\");
    if (cut != std::string::npos) name = name.substr(cut + 1);
    if (name.empty() || name == "." || name == "..") continue;
    // The first of several equal names is kept with its own size; the later ones are dropped
    // whole.
    if (!seen.insert(lower(name)).second) continue;
    Entry kept = e;
    kept.Name = std::move(name);
    out.push_back(std::move(kept));
  }
  return out;
}

Matched Match(const std::vector<Entry>& entries, const std::vector<File>& files, const PhotoTest& isPhoto) {
  // The indexes point into `files`, which must stay unchanged while they are in use. The hits hold
  // copies and may outlive it.
  std::map<std::string, std::vector<const File*>> byName, byStem;
  for (const File& f : files) {
    byName[lower(f.Name)].push_back(&f);
    byStem[lower(stemOf(f.Name))].push_back(&f);
  }
  Matched m;
  for (const Entry& e : entries) {
    // A listed name with an ending finds only files of that name, so "raw.CR2" never settles for
    // "raw.jpg". Without an ending it finds the files that share its stem.
    const auto& index = hasEnding(e.Name) ? byName : byStem;
    auto found = index.find(lower(e.Name));
    if (found == index.end() || found->second.empty()) {
      m.missing.push_back(e.Name);
      continue;
    }
    std::vector<const File*> accepted;
    for (const File* f : found->second) {
      if (isPhoto(f->Name)) accepted.push_back(f);
    }
    if (accepted.empty()) {
      m.unreadable.push_back(e.Name);
      continue;
    }
    // Rank goes first and the name second, so the choice between different names does not depend
    // on the order in which the folder was listed.
    std::stable_sort(accepted.begin(), accepted.end(), [](const File* a, const File* b) {
      int ra = rank(a->Name), rb = rank(b->Name);
      if (ra != rb) return ra < rb;
      return a->Name < b->Name;
    });
    const File& chosen = *accepted.front();
    // The size is compared for the chosen file alone. With 1234 listed and 1235 found the entry is
    // a mismatch, and the other accepted files are not tried.
    if (e.Size > 0 && e.Size != chosen.Size) {
      m.mismatches.push_back({e.Name, e.Size, chosen.Size});
      continue;
    }
    Hit h{e, chosen, ""};
    if (accepted.size() > 1) {
      h.Note = "also found ";
      for (size_t i = 1; i < accepted.size(); i++) h.Note += (i > 1 ? ", " : "") + accepted[i]->Name;
      h.Note += "; used " + chosen.Name;
    }
    m.hits.push_back(std::move(h));
  }
  return m;
}

std::vector<File> filesIn(const std::string& folder) {
  std::vector<File> out;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return out;
  // stat follows links, so a link to a file is listed with that file's size and a broken link is
  // passed over.
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    struct stat st{};
    if (::stat(it->path().c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
    out.push_back({it->path().filename().string(), static_cast<int64_t>(st.st_size), it->path().string()});
  }
  return out;
}

// A photo folder is outside input: the copy is made under a name of its own (never through a
// link planted beside the photo) and renamed over the target, and a pipe or a device named like
// a photo is refused rather than read.
core::Status copyFile(const std::string& source, const std::string& target) {
  return atomicfile::Copy(source, target, false, 0666);
}

core::Result<Built> Build(const std::string& photoFolder, std::string_view selectionName, const std::vector<Hit>& hits,
                          bool allowCopy) {
  const std::string base = std::string(kFolderPrefix) + safeName(selectionName);
  std::string folder;
  // The first name that is free, or that belongs to a folder with our marker, is taken. If
  // "Smiths" is an unmarked folder and "Smiths (2)" a plain file, the result is "Smiths (3)".
  for (int n = 1;; n++) {
    std::string candidate = (fs::path(photoFolder) / (n == 1 ? base : base + " (" + std::to_string(n) + ")")).string();
    struct stat st{};
    if (::lstat(candidate.c_str(), &st) != 0) {
      if (errno == ENOENT) {
        folder = candidate;
        break;
      }
      continue;
    }
    if (S_ISDIR(st.st_mode) && hasMarker(candidate)) {
      folder = candidate;
      break;
    }
  }
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec || !fs::is_directory(folder)) {
    return core::fail(core::Error("making the folder for the selection: " + (ec ? ec.message() : std::string("not a folder"))));
  }
  ::chmod(folder.c_str(), 0755);
  // Written beside and renamed over, so that a marker planted as a link to another file never
  // changes that file.
  if (auto st = atomicfile::WriteInFolder((fs::path(folder) / kMarkerName).string(), kMarkerText, 0644); !st) {
    return core::fail(st.error());
  }

  // Refresh: photos no longer chosen go, but only when another link to them remains, so that
  // the only copy of a photo (an edit saved over a link) is never deleted.
  std::set<std::string> chosen;
  for (const Hit& h : hits) chosen.insert(lower(h.file.Name));
  fs::directory_iterator it(folder, ec);
  if (ec) return core::fail(core::Error("listing the folder for the selection: " + ec.message()));
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    std::string name = it->path().filename().string();
    struct stat st{};
    if (::lstat(it->path().c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
    if (name == kMarkerName || chosen.contains(lower(name)) || !isPhotoEnding(name)) continue;
    if (st.st_nlink > 1) ::unlink(it->path().c_str());
  }
  // A failed increment turns the iterator into the end iterator, so only `ec` tells a broken
  // listing from a finished one.
  if (ec) return core::fail(core::Error("listing the folder for the selection: " + ec.message()));

  Built b;
  b.folder = folder;
  for (const Hit& h : hits) {
    std::string target = (fs::path(folder) / h.file.Name).string();
    struct stat have{};
    if (::lstat(target.c_str(), &have) == 0) {
      struct stat src{};
      // The same device and inode mean that the link is already in place. It counts as linked, so
      // a repeated Build reports it again.
      if (::stat(h.file.Path.c_str(), &src) == 0 && src.st_dev == have.st_dev && src.st_ino == have.st_ino) {
        b.linked++;
        continue;
      }
      // Another file under the photo's name: a link to some other file goes, anything that may
      // be the only copy (an edit saved over the link) moves aside.
      if (S_ISREG(have.st_mode) && have.st_nlink > 1) {
        ::unlink(target.c_str());
      } else {
        std::string aside = (fs::path(folder) / asideName(folder, h.file.Name)).string();
        if (::rename(target.c_str(), aside.c_str()) != 0) {
          b.leftOut.push_back({h.entry.Name, h.file.Size, core::os_error("putting aside", target, errno).message()});
          continue;
        }
      }
    }
    // link(2) does not replace an existing file, which is why whatever held the name had to go
    // first.
    if (hardLink(h.file.Path, target) == 0) {
      b.linked++;
      continue;
    }
    if (allowCopy) {
      // One photo that cannot be copied (unreadable, or gone since it was found) costs the
      // selection that photo, not the others.
      if (auto st = copyFile(h.file.Path, target); !st) {
        b.leftOut.push_back({h.entry.Name, h.file.Size, core::wrapf(st.error(), "copying {}", h.file.Name).message()});
        continue;
      }
      b.copied++;
    } else {
      // Nothing is written here. The count and the bytes tell the caller what a second Build with
      // allowCopy would have to copy.
      b.needCopy++;
      b.needCopyBytes += h.file.Size;
    }
  }
  return b;
}

}  // namespace selection

// The saved layouts file. Several requests may change it at once (the list routes run without the
// album lock), so every read-change-write holds the file's own lock, and a write goes through a
// temporary file: a crash or a full disk never leaves half a list behind.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "atomicfile/atomicfile.h"
#include "core/log.h"
#include "studio/studio.h"

namespace studio {

namespace {

// Shared by saving and updating through framesOf, so both refuse an empty spread in the same
// words; the tests compare the text exactly.
constexpr std::string_view kNoFrames = "draw some boxes on the spread first, or put photos on it";

// Moves a file that does not read out of the way, so that the next write cannot destroy what the
// photographer may still want back.
core::Status setAside(const std::string& path, const std::string& fault) {
  // An earlier .bad file is replaced by this rename, so just the latest unreadable file is kept.
  // If the rename fails, the error stops changeDesigns before it writes, and the damaged file
  // stays where it is.
  const std::string bad = path + ".bad";
  std::error_code ec;
  std::filesystem::rename(path, bad, ec);
  if (ec) return core::fail(core::errorf("keeping the unreadable my-designs.json aside: {}", ec.message()));
  core::logf("my-designs.json could not be read ({}); kept it as {} and started a new one", fault, bad);
  return {};
}

}  // namespace

std::string designsPath(const std::string& data) { return (std::filesystem::path(data) / "my-designs.json").string(); }

designsRead readDesignsFile(const std::string& path) {
  designsRead out;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::error_code ec;
    // An absent file is an ordinary empty list. One that exists but will not open, or whose
    // presence cannot be checked (ec is set), counts as damaged, so that changeDesigns moves it
    // aside instead of writing over it.
    if (std::filesystem::exists(path, ec) || ec) {
      out.damaged = true;
      out.fault = "it cannot be opened";
    }
    return out;
  }
  std::ostringstream text;
  text << in.rdbuf();
  auto v = core::json::parse(text.str());
  if (!v) {
    out.damaged = true;
    out.fault = v.error().message();
    return out;
  }
  if (!v->is_array()) {
    out.damaged = true;
    out.fault = "it holds " + core::json::kind_of(*v) + ", not a list";
    return out;
  }
  for (const core::json::Value& item : *v) {
    myDesign d;
    // The first record that does not read ends the loop. Those before it stay in out.list, and
    // changeDesigns carries them into the new file.
    if (auto st = core::json::read_record(item, d); !st) {
      out.damaged = true;
      out.fault = st.error().message();
      return out;
    }
    out.list.push_back(std::move(d));
  }
  return out;
}

std::vector<myDesign> designsFor(std::vector<myDesign> list, int64_t count) {
  std::stable_sort(list.begin(), list.end(), [count](const myDesign& a, const myDesign& b) {
    const bool aFits = count > 0 && static_cast<int64_t>(a.frames.size()) == count;
    const bool bFits = count > 0 && static_cast<int64_t>(b.frames.size()) == count;
    // With count 5, an older layout of five frames goes before a newer one of three; the saved
    // time decides only when both fit or neither does.
    if (aFits != bFits) return aFits;
    return a.savedAt.after(b.savedAt);
  });
  return list;
}

// Identifies one state of the file by device, inode, size and modification time in nanoseconds: 2
// s and 5 ns become 2,000,000,005. No value means that stat failed, for instance because the file
// is absent.
std::optional<designsStamp> stampOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return designsStamp{.device = st.st_dev,
                   .inode = st.st_ino,
                   .size = st.st_size,
                   .changedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

// Parses the file only when its stamp differs from the remembered one. Callers hold designsMu, and
// the returned reference may point into designsSeen, so it must not be used after the lock is
// released or after writeDesigns replaces designsSeen.
const designsRead& Studio::designsNow() {
  static const designsRead none;
  if (data.empty()) return none;
  const std::string path = designsPath(data);
  const std::optional<designsStamp> stamp = stampOf(path);
  if (!stamp) {
    designsSeen.reset();
    return none;
  }
  // The stamp is taken before the reading: a change made meanwhile gives the next call another.
  if (!designsSeen || designsSeen->stamp != *stamp) designsSeen = designsKnown{*stamp, readDesignsFile(path)};
  return designsSeen->read;
}

core::Status Studio::writeDesigns(const std::vector<myDesign>& list) {
  if (data.empty()) return core::fail("there is no data folder to keep your layouts in");
  const std::string path = designsPath(data);
  if (auto st = atomicfile::Write(path, core::json::to_text(list, 2), 0644, 0700); !st) {
    // After a failed write nothing is assumed about the file, so the next call reads it afresh.
    designsSeen.reset();
    return core::fail(core::wrapf(st.error(), "writing my-designs.json"));
  }
  // Remembering the list with the new file's stamp spares the next designsNow a parse.
  if (auto stamp = stampOf(path)) {
    designsSeen = designsKnown{*stamp, designsRead{.list = list}};
  } else {
    designsSeen.reset();
  }
  return {};
}

std::vector<myDesign> Studio::loadDesigns() {
  std::lock_guard lock(designsMu);
  return designsNow().list;
}

// Replaces the whole list without looking at the current one. A change that depends on what is
// stored belongs in changeDesigns, which keeps the lock from reading to writing.
core::Status Studio::saveDesigns(const std::vector<myDesign>& list) {
  std::lock_guard lock(designsMu);
  return writeDesigns(list);
}

core::Status Studio::changeDesigns(const std::function<core::Status(std::vector<myDesign>&)>& edit) {
  std::lock_guard lock(designsMu);
  const designsRead& now = designsNow();
  // The edit works on a copy: if it fails, the remembered list and the file are both untouched,
  // and a damaged file is not moved.
  std::vector<myDesign> list = now.list;
  if (auto st = edit(list); !st) return st;
  if (now.damaged) {
    if (auto st = setAside(designsPath(data), now.fault); !st) return st;
  }
  return writeDesigns(list);
}

// Drawn slots come first, then photo boxes. Neither the index nor sess.design is checked here, so
// the caller must pass a spread that exists in an open album.
core::Result<std::vector<album::Area>> Studio::framesOf(int64_t index) const {
  const album::Spread& s = sess.design->spreads[static_cast<size_t>(index)];
  std::vector<album::Area> inches(s.slots.begin(), s.slots.end());
  for (const auto& b : s.boxes) inches.push_back(b.area);
  if (inches.empty()) return core::fail(std::string(kNoFrames));
  const double spreadWidth = 2 * sess.design->spec.pageWidth;
  const double pageHeight = sess.design->spec.pageHeight;
  std::vector<album::Area> frames;
  frames.reserve(inches.size());
  for (const auto& a : inches) {
    // On 12 × 12 pages the spread is 24 wide, so an area {18, 6, 6, 6} becomes {0.75, 0.5, 0.25,
    // 0.5}.
    frames.push_back({a.x / spreadWidth, a.y / pageHeight, a.width / spreadWidth, a.height / pageHeight});
  }
  return frames;
}

core::Result<myDesign> Studio::saveSpreadAsDesign(int64_t index, std::string_view name) {
  auto frames = framesOf(index);
  if (!frames) return core::fail(frames.error());
  myDesign d;
  d.id = shortID();
  // The default name needs the frame count, so it is made before the frames are moved out on the
  // next line.
  d.name = name.empty() ? fmt::format("{} boxes", frames->size()) : std::string(name);
  d.frames = std::move(*frames);
  d.savedAt = core::Time::now();
  auto st = changeDesigns([&](std::vector<myDesign>& list) -> core::Status {
    list.push_back(d);
    return {};
  });
  if (!st) return core::fail(st.error());
  return d;
}

// Replaces the frames and the saved time of a stored layout; its id and name stay. The frames are
// measured before the list is locked, and an id no longer in the list fails the edit, so nothing
// is written.
core::Result<myDesign> Studio::updateDesign(int64_t index, std::string_view id) {
  auto frames = framesOf(index);
  if (!frames) return core::fail(frames.error());
  myDesign changed;
  auto st = changeDesigns([&](std::vector<myDesign>& list) -> core::Status {
    auto it = std::find_if(list.begin(), list.end(), [&](const myDesign& d) { return d.id == id; });
    if (it == list.end()) return core::fail("that layout has been deleted");
    it->frames = std::move(*frames);
    it->savedAt = core::Time::now();
    changed = *it;
    return {};
  });
  if (!st) return core::fail(st.error());
  return changed;
}

}  // namespace studio

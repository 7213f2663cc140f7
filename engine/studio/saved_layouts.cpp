// The saved layouts file. Several requests may change it at once (the list routes run without the
// album lock), so every read-change-write holds the file's own lock, and a write goes through a
// temporary file: a crash or a full disk never leaves half a list behind.
#include "studio/saved_layouts.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "atomicfile/atomicfile.h"
#include "core/log.h"

namespace studio {

namespace {

// Moves a file that does not read out of the way, so that the next write cannot destroy what the
// photographer may still want back.
core::Status setAside(const std::string& path, const std::string& fault) {
  const std::string bad = path + ".bad";
  std::error_code ec;
  std::filesystem::rename(path, bad, ec);
  if (ec) return core::fail(core::errorf("keeping the unreadable my-designs.json aside: {}", ec.message()));
  core::logf("my-designs.json could not be read ({}); kept it as {} and started a new one", fault, bad);
  return {};
}

}  // namespace

const designsRead& savedLayouts::designsNow() {
  static const designsRead none;
  if (data_.empty()) return none;
  const std::string path = designsPath(data_);
  const std::optional<designsStamp> stamp = stampOf(path);
  if (!stamp) {
    seen_.reset();
    return none;
  }
  // The stamp is taken before the reading: a change made meanwhile gives the next call another.
  if (!seen_ || seen_->stamp != *stamp) seen_ = designsKnown{*stamp, readDesignsFile(path)};
  return seen_->read;
}

core::Status savedLayouts::writeDesigns(const std::vector<myDesign>& list) {
  if (data_.empty()) return core::fail("there is no data folder to keep your layouts in");
  const std::string path = designsPath(data_);
  if (auto st = atomicfile::Write(path, core::json::to_text(list, 2), 0644, 0755); !st) {
    seen_.reset();
    return core::fail(core::wrapf(st.error(), "writing my-designs.json"));
  }
  if (auto stamp = stampOf(path)) {
    seen_ = designsKnown{*stamp, designsRead{.list = list}};
  } else {
    seen_.reset();
  }
  return {};
}

std::vector<myDesign> savedLayouts::loadDesigns() {
  std::lock_guard lock(mu_);
  return designsNow().list;
}

core::Status savedLayouts::saveDesigns(const std::vector<myDesign>& list) {
  std::lock_guard lock(mu_);
  return writeDesigns(list);
}

core::Status savedLayouts::changeDesigns(const std::function<core::Status(std::vector<myDesign>&)>& edit) {
  std::lock_guard lock(mu_);
  const designsRead& now = designsNow();
  std::vector<myDesign> list = now.list;
  if (auto st = edit(list); !st) return st;
  if (now.damaged) {
    if (auto st = setAside(designsPath(data_), now.fault); !st) return st;
  }
  return writeDesigns(list);
}

core::Result<myDesign> savedLayouts::saveSpreadAsDesign(const session& sess, int64_t index, std::string_view name) {
  auto frames = framesOf(sess, index);
  if (!frames) return core::fail(frames.error());
  myDesign d;
  d.id = shortID();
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

core::Result<myDesign> savedLayouts::updateDesign(const session& sess, int64_t index, std::string_view id) {
  auto frames = framesOf(sess, index);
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
